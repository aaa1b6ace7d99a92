// The renderer's tile map: statuses, and views drawn with tiles left out that match the
// views drawn looking at every pixel, also after every kind of export changed the layers.
#include <cstring>
#include <functional>

#include "compose/tile_map.h"
#include "compose/view_support.h"
#include "frame/pixel_generation.h"

namespace rvl::test {
namespace {

TEST(TileMapTest, ScanTellsTransparentOpaqueAndMixed) {
  struct Case {
    const char* what;
    int32_t changedAlpha;  // alpha of pixel (5, 7); -1: none changed
    uint16_t fill;
    bool inside;
    TileStatus want;
  };
  const Case cases[] = {
      {"all 0", -1, 0, true, TileStatus::Transparent},
      {"all 65535", -1, 65535, true, TileStatus::Opaque},
      {"one 65534 among opaque", 65534, 65535, true, TileStatus::Mixed},
      {"one 1 among transparent", 1, 0, true, TileStatus::Mixed},
      {"one opaque among transparent", 65535, 0, true, TileStatus::Mixed},
      {"opaque but cut by the layer edge", -1, 65535, false, TileStatus::Mixed},
      {"transparent and cut by the edge", -1, 0, false, TileStatus::Transparent},
      {"all half", -1, 32768, true, TileStatus::Mixed},
  };
  const int32_t W = 70;
  std::vector<uint16_t> layer(size_t(W) * 70 * 4);
  for (const Case& c : cases) {
    for (size_t i = 0; i < layer.size(); i += 4) layer[i + 3] = c.fill;
    if (c.changedAlpha >= 0) layer[(size_t(7 + 3) * W + 5 + 2) * 4 + 3] = uint16_t(c.changedAlpha);
    EXPECT_EQ(scanTile(layer.data(), W, 2, 3, 64, 64, c.inside), c.want) << c.what;
  }
}

class TileSkippingTest : public ViewFixture {
 protected:
  static constexpr int BW = 300, BH = 200;
  void SetUp() override {
    EngineTest::SetUp();
    RVL_CreateImage(nullptr, BW, BH, 8, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(RVL_CreateLayer(i, BW, BH), 1);
    RVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    RVL_SetLayer(2);
    RVL_SetViewSize(BW, BH);  // (the bitmaps below are no larger at any scale)
  }
  void TearDown() override {
    testing::setTileSkipping(true);
    testing::setPlainMergeOnly(false);
    EngineTest::TearDown();
  }
  // A layer that is transparent, opaque or mixed by regions that do and do not follow the
  // 64-pixel tiles.
  static void regions(int index, uint32_t seed, int opaqueFrom, int transparentFrom) {
    const LayerSlot& s = page.layerTable[index];
    pattern(index, seed);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        uint16_t* p = s.pixels + (size_t(y) * s.width + x) * 4;
        if (x >= transparentFrom) p[3] = 0;
        else if (x >= opaqueFrom || y < 64) p[3] = 65535;
      }
    pixelsMayChange();
  }
  // The view with the tiles and looking at every pixel (the tile-less row walk and the
  // plain per-pixel path); all three must agree.
  void expectSameViews(const char* what) {
    const RenderResult withTiles = renderChecked(BW, BH, 0, 0, BW, BH);
    testing::setTileSkipping(false);
    const RenderResult without = renderChecked(BW, BH, 0, 0, BW, BH);
    testing::setPlainMergeOnly(true);
    const RenderResult plain = renderChecked(BW, BH, 0, 0, BW, BH);
    testing::setPlainMergeOnly(false);
    testing::setTileSkipping(true);
    ASSERT_EQ(withTiles.writtenPixels, without.writtenPixels) << what;
    EXPECT_TRUE(withTiles.bitmap.bytes == without.bitmap.bytes) << what;
    EXPECT_TRUE(without.bitmap.bytes == plain.bitmap.bytes) << what;
  }
};

TEST_F(TileSkippingTest, ViewsMatchTheFullWalkAtEveryScale) {
  for (int i = 3; i <= 6; ++i) ASSERT_EQ(RVL_CreateLayer(i, i == 5 ? 150 : BW, i == 5 ? 100 : BH), 1);
  regions(2, 11, 128, 256);
  regions(3, 12, 64, 200);   // an opaque band of whole tiles and one cut by the edge
  regions(4, 13, 250, 290);
  regions(5, 14, 64, 120);   // smaller than the page
  regions(6, 15, 0, 192);    // opaque left part, transparent right
  const char* modes[] = {"Normal", "Multiply", "Normal", "Alpha Smooth", "Normal"};
  const int opacities[] = {100, 100, 60, 100, 100};
  for (int i = 2; i <= 6; ++i) RVL_SetLayerOptions(i, 1, 0, opacities[i - 2], modes[i - 2]);
  struct Scale {
    int whole;
    float scale;
  };
  for (const Scale s : {Scale{1, 1.0f}, Scale{1, 3.0f}, Scale{0, 0.5f}, Scale{0, 0.37f}}) {
    RVL_SetScale(s.whole, s.scale);
    expectSameViews("scale");
  }
  RVL_SetScale(1, 1.0f);
  // Alpha modes whose transparent pixels still paint (Alpha Filter makes them white) see
  // every tile.
  RVL_SetLayerOptions(6, 0, 0, 100, "Normal");  // (its opaque tiles would hide layer 5's)
  RVL_SetLayerOptions(5, 1, 0, 100, "Alpha Filter");
  expectSameViews("alpha filter");
  RVL_SetLayerOptions(5, 1, 0, 100, "Alpha Smooth");
  RVL_SetLayerOptions(6, 1, 0, 100, "Normal");
  // A Layer Mask over layer 6 stops its opaque tiles from hiding what is under them.
  ASSERT_EQ(RVL_CreateLayer(7, BW, BH), 1);
  regions(7, 16, 0, 100);
  RVL_SetLayerOptions(7, 1, 0, 100, "Layer Mask");
  expectSameViews("layer mask");
  // Nothing but opaque tiles on top.
  RVL_DeleteLayer(7);
  RVL_SetLayerOptions(6, 1, 0, 100, "Normal");
  expectSameViews("opaque top");
}

TEST_F(TileSkippingTest, EveryWayOfChangingLayersIsSeen) {
  regions(2, 21, 64, 128);
  ASSERT_EQ(RVL_CreateLayer(3, BW, BH), 1);
  regions(3, 22, 0, 64);
  RVL_SetLayerOptions(3, 1, 0, 100, "Normal");
  std::vector<uint16_t> picture64(size_t(BW) * BH * 4, 0);
  std::vector<uint8_t> picture32(size_t(BW) * BH * 4, 0);
  for (size_t i = 0; i < picture64.size(); i += 4) {
    picture64[i] = 50000;
    picture64[i + 3] = (i / 4) % 3 == 0 ? 65535 : 0;
    picture32[i + 1] = 200;
    picture32[i + 3] = (i / 4) % 2 ? 255 : 0;
  }
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"RVL_SetRGBA64Layer", [&] { RVL_SetRGBA64Layer(picture64.data(), BW * 8, 3); }},
      {"RVL_Clear", [] { RVL_Clear(100, 200, 50, 255); }},
      {"RVL_Load", [&] { RVL_Load(picture32.data(), BW * 4, BW, BH); }},
      {"RVL_SwapLayers", [] { RVL_SwapLayers(2, 3); }},
      {"RVL_ClearMasked", [] { RVL_ClearMasked(0, 0, 0, 0); }},
      {"RVL_DrawDabGrit", [] { for (int x = 10; x < 290; x += 7) RVL_DrawDabGrit(x, 100, 60000, 0, 0); }},
  };
  RVL_SetSize(20);
  for (const auto& [what, change] : changes) {
    (void)renderChecked(BW, BH, 0, 0, BW, BH);  // the maps are worked out
    change();
    expectSameViews(what);
  }
}

}  // namespace
}  // namespace rvl::test
