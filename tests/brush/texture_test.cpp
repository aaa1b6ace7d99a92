// The paper texture: its bytes from a layer's brightness (4..250), when a Texturize3 layer
// supplies it, and what it does to dabs and filtered loads.
#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "brush/brush.h"
#include "brush/picture_source.h"
#include "support/brush_fixture.h"
#include "support/data_path.h"

namespace rvl::test {
namespace {

class TextureTest : public BrushFixture {
 protected:
  void SetUp() override {
    BrushFixture::SetUp();
    ASSERT_EQ(RVL_CreateLayer(3, W, H), 1);
  }
  static uint8_t textureAt(int x, int y) { return page.textureBuffer[size_t(y) * W + x]; }
  // Layer 3 grey 256 t in three bands: t = 4 left of x = 16, 100 up to x = 32, 250 beyond.
  static int bandTexture(int x) { return x < 16 ? 4 : x < 32 ? 100 : 250; }
  static void paintBands() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint16_t g = uint16_t(256 * bandTexture(x));
        set(3, x, y, {g, g, g, 65535});
      }
  }
  static uint32_t layerCrc(int index) {
    const LayerSlot& s = page.layerTable[index];
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.pixels.get()), uInt(size_t(s.width) * s.height * 8)));
  }
};

TEST_F(TextureTest, BytesFromBrightnessHeldTo4Through250) {
  struct Case {
    Pixel64 pixel;
    uint8_t texture;  // (R + G + B) / 768, held to 4..250
  };
  const Case cases[] = {
      {{0, 0, 0, 65535}, 4},          {{65535, 65535, 65535, 65535}, 250}, {{25600, 25600, 25600, 65535}, 100},
      {{65535, 0, 0, 65535}, 85},     {{1000, 1000, 1000, 65535}, 4},      {{64256, 64256, 64256, 65535}, 250},
      {{63999, 63999, 63999, 0}, 249}, {{25600, 25600, 25600, 0}, 100},    {{1024, 1024, 1024, 9}, 4},
      {{1280, 1280, 1280, 65535}, 5},
  };
  int i = 0;
  for (const Case& c : cases) set(3, i++, 0, c.pixel);
  RVL_CreateTexture(3);
  ASSERT_TRUE(page.textureBuffer);
  i = 0;
  for (const Case& c : cases) EXPECT_EQ(textureAt(i++, 0), c.texture) << "case " << i;
  EXPECT_EQ(textureAt(20, 20), 4) << "transparent black";

  // A layer smaller than the page: what it does not hold reads as black.
  ASSERT_EQ(RVL_CreateLayer(4, 10, 10), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) set(4, x, y, {65535, 65535, 65535, 65535});
  RVL_CreateTexture(4);
  EXPECT_EQ(textureAt(9, 9), 250);
  EXPECT_EQ(textureAt(10, 9), 4);
  EXPECT_EQ(textureAt(9, 10), 4);
  EXPECT_EQ(textureAt(W - 1, H - 1), 4);
}

TEST_F(TextureTest, BadIndexesAndFailedAllocationsMakeNoTexture) {
  for (int index : {-1, 5, 64, 1000}) RVL_CreateTexture(index);
  EXPECT_FALSE(page.textureBuffer);
  rvl::testing::failAllocationsAbove(100);
  RVL_CreateTexture(3);
  EXPECT_FALSE(page.textureBuffer);
  EXPECT_STREQ(RVL_GetLastError(), "CreateTexture Excpt");
  // Through the layer options the layer still gets its mode.
  RVL_SetLastError("");
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  EXPECT_STREQ(RVL_GetLastError(), "CreateTexture Excpt");
  EXPECT_EQ(page.layerTable[3].mergeMode, kMergeModeTexturize3);
  rvl::testing::clearAllocationFaults();
}

TEST_F(TextureTest, AVisibleTexturize3LayerThatIsNotCurrentSuppliesIt) {
  paintBands();
  RVL_SetLayerOptions(3, 0, 0, 100, "Texturize3");
  EXPECT_FALSE(page.textureBuffer) << "invisible";
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  ASSERT_TRUE(page.textureBuffer);
  EXPECT_EQ(textureAt(20, 5), 100);
  RVL_SetLayer(3);
  EXPECT_FALSE(page.textureBuffer) << "the texture layer became current";
  RVL_SetLayer(2);
  ASSERT_TRUE(page.textureBuffer) << "rebuilt from the old current layer";
  EXPECT_EQ(textureAt(40, 5), 250);
  RVL_SetLayerOptions(3, 1, 0, 100, "Normal");
  EXPECT_FALSE(page.textureBuffer);
}

// A texture made from an effect script's picture (or any picture) loaded into the layer.
TEST_F(TextureTest, FromAnEffectScriptPicture) {
  Picture32 paper{};
  bool wasScript = false;
  if (!renderScriptPicture(dataPath("fxscripts/paper_texture.fxs").c_str(), paper, wasScript))
    GTEST_SKIP() << "the paper script does not render here";
  RVL_LoadRGBA32Layer(paper.pixels, paper.width * 4, 3, 0, 0, paper.width, paper.height, 0);
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  ASSERT_TRUE(page.textureBuffer);
  int distinctValues = 0;
  std::array<bool, 256> seen{};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = paper.pixels + (size_t(y) * paper.width + x) * 4;
      const int t = std::clamp((p[0] + p[1] + p[2]) / 3, 4, 250);
      ASSERT_EQ(textureAt(x, y), t) << x << "," << y;
      if (!seen[size_t(t)]) ++distinctValues, seen[size_t(t)] = true;
    }
  EXPECT_GT(distinctValues, 5) << "a paper has tooth";
  releasePicture(paper);
}

// Dabs: coverage Y = (t * Y) >> 8 before the paint rule; the fast and the general dab
// loop and the image-brush dab agree with the hand-worked alphas over transparent.
TEST_F(TextureTest, DabsOverAKnownTexture) {
  paintBands();
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  ASSERT_TRUE(page.textureBuffer);
  struct Case {
    int x;
    uint16_t plain;  // Y = (t * 65535) >> 8, alpha (Y * 65535) >> 16
    uint16_t image;  // then Y = (Y * 65280) >> 16 for a brush alpha of 255
  };
  const Case cases[] = {{8, 1022, 1018}, {24, 25598, 25498}, {40, 63998, 63748}};
  for (bool fast : {true, false}) {
    rvl::testing::setDabFastPath(fast);
    for (const Case& c : cases) {
      set(2, c.x, 20, {0, 0, 0, 0});
      RVL_DrawDabGrit(c.x, 20, 0, 0, 0);
      EXPECT_EQ(at(2, c.x, 20), (Pixel64{0, 0, 0, c.plain})) << c.x << (fast ? " fast" : " general");
    }
  }
  rvl::testing::setDabFastPath(true);
  const std::vector<uint8_t> black = solid(9, 9, {0, 0, 0, 255});
  RVL_LoadImageBrushFromRGBA32(black.data(), 9, 9);
  RVL_SetBlendStrength(128);
  RVL_SetImageBrushMode(1);
  for (const Case& c : cases) {
    set(2, c.x, 20, {0, 0, 0, 0});
    RVL_CopyFromImageBrush(0);
    RVL_DrawDabGrit(c.x, 20, 0, 0, 0);
    EXPECT_EQ(at(2, c.x, 20), (Pixel64{0, 0, 0, c.image})) << c.x << " image brush";
  }
}

// Loads through the texture: f = ((2t + 1) * 65535) >> 8 below 128, full from 128; white
// over opaque black gives ((65280 * f) >> 8) >> 8 and alpha ((65280 f) >> 8 + (65535 (65535 - f)) >> 8) >> 8.
TEST_F(TextureTest, LoadsOverAKnownTexture) {
  paintBands();
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) set(2, x, y, {0, 0, 0, 65535});
  const std::vector<uint8_t> white = solid(W, H, {255, 255, 255, 255});
  RVL_LoadRGBA32(white.data(), W * 4, 1);
  EXPECT_EQ(at(2, 8, 3), (Pixel64{2294, 2294, 2294, 65525}));
  EXPECT_EQ(at(2, 24, 3), (Pixel64{51254, 51254, 51254, 65333}));
  EXPECT_EQ(at(2, 40, 3), (Pixel64{65280, 65280, 65280, 65280}));
}

TEST_F(TextureTest, DeletingItRestoresPlainPainting) {
  auto stroke = [] {
    for (int i = 0; i < 10; ++i) RVL_DrawDabGrit(4 + i * 4, 8 + i * 2, 0x3000, 0x9000, 0x1000);
  };
  stroke();
  const uint32_t plain = layerCrc(2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) set(2, x, y, {0, 0, 0, 0});
  paintBands();
  RVL_SetLayerOptions(3, 1, 0, 100, "Texturize3");
  stroke();
  EXPECT_NE(layerCrc(2), plain);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) set(2, x, y, {0, 0, 0, 0});
  RVL_DeleteTexture();
  EXPECT_FALSE(page.textureBuffer);
  stroke();
  EXPECT_EQ(layerCrc(2), plain);
}

}  // namespace
}  // namespace rvl::test
