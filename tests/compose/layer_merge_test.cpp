// Merging layers into layers and host buffers, flattening the page, the Layer Mask layer,
// the page-buffer merge, and bad indexes, buffers and rectangles.
#include <cstring>
#include <vector>

#include "compose/compose.h"
#include "frame/allocator.h"
#include "support/layer_fixture.h"

namespace rvl::test {
namespace {

class LayerMergeTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    for (int i = 3; i <= 5; ++i) ASSERT_EQ(RVL_CreateLayer(i, W, H), 1);
  }
  static void fill(int index, Pixel64 v) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) set(index, x, y, v);
  }
  static void options(int index, int visible, int percent, const char* mode) {
    RVL_SetLayerOptions(index, visible, 0, percent, mode);
  }
  static Pixel64 in(const std::vector<uint16_t>& buffer, int width, int x, int y) {
    const uint16_t* p = buffer.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // True when every pixel of the layer but the one at (skipX, skipY) holds v.
  static bool allPixelsBut(int index, int skipX, int skipY, Pixel64 v) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if ((x != skipX || y != skipY) && at(index, x, y) != v) return false;
    return true;
  }
  static std::vector<uint16_t> pixelsOf(int index) {
    const LayerSlot& s = page.layerTable[index];
    return std::vector<uint16_t>(s.pixels.get(), s.pixels + size_t(s.width) * s.height * 4);
  }
};

TEST_F(LayerMergeTest, MergeLayerUsesTheSourceModeOpacityAndSameModeFlag) {
  const Pixel64 destination{20000, 30000, 40000, 50000};
  fill(2, destination);
  fill(3, {60000, 10000, 5000, 30000});
  set(3, 1, 1, {1, 2, 3, 0});
  options(2, 1, 100, "Normal");
  options(3, 1, 60, "Multiply");
  options(4, 0, 100, "Normal");
  options(5, 0, 100, "Normal");
  // Multiply at 60 %: opacity trunc(60 * 2.56) = 153, A = (154 * 30000) >> 8 = 18046;
  // as = 0.27536, ad = 0.76295 (floats); red Sc = 0.25309, Dc = 0.23375, Rc = Sc * iad +
  // Dc * ias + Sc * Dc = 0.28854, ar = iad * as + ad = 0.82823, 65280 * Rc / ar = 22742.
  RVL_MergeLayer(3, 2);
  EXPECT_TRUE(allPixelsBut(2, 1, 1, {22742, 21979, 27872, 54277})) << ::testing::PrintToString(at(2, 0, 0));
  EXPECT_EQ(at(2, 1, 1), destination) << "a transparent source pixel leaves it alone";

  // A visible Layer Mask right above the source scales its alpha by the grey level
  // 32768 / 65536 before the opacity: (30000 * 32768) >> 16 = 15000, then 9023.
  fill(2, destination);
  fill(4, {32768, 32768, 32768, 65535});
  options(4, 1, 100, "Layer Mask");
  RVL_MergeLayer(3, 2);
  EXPECT_TRUE(allPixelsBut(2, 1, 1, {21427, 25825, 33687, 52138})) << ::testing::PrintToString(at(2, 0, 0));

  // A Layer Mask below the source acts on the layer under it, not on the source: layer 4
  // merged with layer 3 as the mask under it gets the unmasked result.
  fill(2, destination);
  fill(3, {32768, 32768, 32768, 65535});
  fill(4, {60000, 10000, 5000, 30000});
  options(3, 1, 100, "Layer Mask");
  options(4, 1, 60, "Multiply");
  RVL_MergeLayer(4, 2);
  EXPECT_TRUE(allPixelsBut(2, -1, -1, {22742, 21979, 27872, 54277})) << ::testing::PrintToString(at(2, 0, 0));

  fill(3, {60000, 10000, 5000, 30000});
  options(4, 0, 100, "Normal");
  // Two layers of the same alpha mode merge by replacement.
  options(2, 1, 100, "Alpha Normal");
  options(3, 1, 100, "Alpha Normal");
  RVL_MergeLayer(3, 2);
  EXPECT_EQ(at(2, 0, 0), (Pixel64{60000, 10000, 5000, 30000}));
  // Different modes: the alpha stage gives alpha K.
  compose.alphaLayerOpacity = 1234;
  options(2, 1, 100, "Normal");
  fill(2, {0, 0, 0, 0});
  RVL_MergeLayer(3, 2);
  EXPECT_EQ(at(2, 0, 0), (Pixel64{60000, 10000, 5000, 1234}));
}

// The whole layer into a page-sized host buffer: the layer's mode and opacity, the mask
// layer above it, the same-mode flag never set.
TEST_F(LayerMergeTest, MergeLayerIntoAHostBufferCoversThePage) {
  fill(3, {60000, 10000, 5000, 30000});
  set(3, W - 1, H - 1, {1, 2, 3, 0});
  options(3, 1, 60, "Multiply");
  options(4, 0, 100, "Normal");
  const std::vector<uint16_t> layer3 = pixelsOf(3);
  const Pixel64 destination{20000, 30000, 40000, 50000};
  auto buffer = [&] {
    std::vector<uint16_t> b(size_t(W) * H * 4);
    for (size_t i = 0; i < b.size(); ++i) b[i] = destination[i % 4];
    return b;
  };
  auto expectAll = [&](const std::vector<uint16_t>& b, Pixel64 want, Pixel64 lastPixel) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(in(b, W, x, y), x == W - 1 && y == H - 1 ? lastPixel : want) << x << "," << y;
  };
  std::vector<uint16_t> out = buffer();
  RVL_MergeLayerInto(3, out.data());
  expectAll(out, {22742, 21979, 27872, 54277}, destination);
  EXPECT_EQ(pixelsOf(3), layer3) << "the source stays as it is";

  // The Layer Mask above halves the source alpha first.
  fill(4, {32768, 32768, 32768, 65535});
  options(4, 1, 100, "Layer Mask");
  out = buffer();
  RVL_MergeLayerInto(3, out.data());
  expectAll(out, {21427, 25825, 33687, 52138}, destination);

  // Two Alpha Normal layers: no replacement here (that would copy the pixel whole); the
  // alpha stage gives A = K = 1234, blended as Normal over the destination.
  options(4, 0, 100, "Normal");
  options(2, 1, 100, "Alpha Normal");
  options(3, 1, 100, "Alpha Normal");
  compose.alphaLayerOpacity = 1234;
  out = buffer();
  RVL_MergeLayerInto(3, out.data());
  expectAll(out, {20981, 29509, 39141, 50292}, destination);
}

TEST_F(LayerMergeTest, LayerMaskAboveHalvesTheLayerBelow) {
  fill(3, {1000, 2000, 3000, 65535});
  fill(4, {32768, 32768, 32768, 65535});
  options(1, 0, 100, "Normal");
  options(2, 0, 100, "Normal");
  options(3, 1, 100, "Normal");
  options(4, 1, 100, "Layer Mask");
  EXPECT_EQ(findMaskLayerAbove(3), 4);
  EXPECT_EQ(findMaskLayerAbove(2), 0) << "layer 3 is the first visible one above 2";
  EXPECT_EQ(findMaskLayerAbove(4), 0);

  std::vector<uint16_t> flat(size_t(W) * H * 4, 0xEEEE);
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, W, 5, 5), (Pixel64{1000, 2000, 3000, 32767}));

  // The mask layer scales the layer when it is merged into another layer, too.
  RVL_MergeLayer(3, 2);
  EXPECT_EQ(at(2, 0, 0), (Pixel64{1000, 2000, 3000, 32767}));

  // A hidden layer in between is passed over; a visible one of another mode ends the walk.
  options(4, 0, 100, "Layer Mask");
  options(5, 1, 100, "Layer Mask");
  EXPECT_EQ(findMaskLayerAbove(3), 5);
  options(4, 1, 100, "Normal");
  EXPECT_EQ(findMaskLayerAbove(3), 0);
  EXPECT_EQ(findMaskLayerAbove(-1), 0);
  EXPECT_EQ(findMaskLayerAbove(63), 0);
  EXPECT_EQ(findMaskLayerAbove(1000), 0);
}

// Slot 0 is no Layer Mask: "no mask layer above" must not make the trace layer the mask.
// A green trace layer (grey level 21760) would otherwise cut every layer's alpha to a third.
TEST_F(LayerMergeTest, TheTraceLayerIsNeverTheMaskLayer) {
  fill(0, {0, 65280, 0, 65535});
  fill(3, {1000, 2000, 3000, 65535});
  options(1, 0, 100, "Normal");
  options(2, 0, 100, "Normal");
  options(3, 1, 100, "Normal");
  options(4, 0, 100, "Normal");
  options(5, 0, 100, "Normal");
  std::vector<uint16_t> flat(size_t(W) * H * 4, 0xEEEE);
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, W, 5, 5), (Pixel64{1000, 2000, 3000, 65535}));
  std::vector<uint16_t> into(size_t(W) * H * 4, 0);
  RVL_MergeLayerInto(3, into.data());
  EXPECT_EQ(in(into, W, 5, 5), (Pixel64{1000, 2000, 3000, 65535}));
  fill(2, {65535, 65535, 65535, 65535});
  options(3, 1, 50, "Normal");
  RVL_MergeLayer(3, 2);
  // Normal at 50 % (A = 33023) over opaque white, not at a third of that.
  EXPECT_EQ(at(2, 5, 5), (Pixel64{33015, 33519, 34023, 65535}));
}

// The premultiplied source channel is a float: Alpha Normal (alpha K = 65535, effective
// mode 21, so the floating-point path) of red 60000 over a partly transparent pixel gives
// Sc = float(60000 / 65280) = 0.91911763, ar = 1, and 0.91911763 * 65280 = 59999.998,
// truncated 59999 (the unrounded quotient would give exactly 60000).
TEST_F(LayerMergeTest, PremultipliedSourceChannelsAreFloats) {
  fill(2, {20000, 30000, 40000, 50000});
  fill(3, {60000, 10000, 5000, 30000});
  options(2, 1, 100, "Normal");
  options(3, 1, 100, "Alpha Normal");
  options(4, 0, 100, "Normal");
  RVL_MergeLayer(3, 2);
  EXPECT_EQ(at(2, 0, 0), (Pixel64{59999, 10000, 5000, 65535}));
}

TEST_F(LayerMergeTest, FlatteningStartsFromTheBackgroundOrTransparentBlack) {
  fill(1, {10, 20, 30, 40});
  options(1, 1, 50, "Multiply");  // the background's mode and opacity do not apply
  options(2, 1, 100, "Normal");
  set(0, 0, 0, {65535, 0, 0, 65535});  // the trace layer never takes part
  set(2, 2, 0, {7, 8, 9, 65535});
  std::vector<uint16_t> flat(size_t(W) * H * 4, 0xEEEE);
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, W, 0, 0), (Pixel64{10, 20, 30, 40}));
  EXPECT_EQ(in(flat, W, 2, 0), (Pixel64{7, 8, 9, 65535}));

  options(1, 0, 100, "Normal");
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, W, 0, 0), (Pixel64{0, 0, 0, 0}));
  EXPECT_EQ(in(flat, W, 2, 0), (Pixel64{7, 8, 9, 65535}));
  options(1, 2, 100, "Normal");  // only a visible byte of exactly 1 copies the background
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, W, 0, 0), (Pixel64{0, 0, 0, 0}));
}

TEST_F(LayerMergeTest, RectanglesLandAtTheBufferOrigin) {
  fill(3, {100, 200, 300, 65535});
  set(3, 4, 3, {1, 2, 3, 65535});
  options(3, 1, 100, "Normal");
  std::vector<uint16_t> buffer(5 * 4 * 4, 0);
  RVL_MergeLayerIntoRect(3, buffer.data(), 4, 3, 5, 4);
  EXPECT_EQ(in(buffer, 5, 0, 0), (Pixel64{1, 2, 3, 65535}));
  EXPECT_EQ(in(buffer, 5, 4, 3), (Pixel64{100, 200, 300, 65535}));

  // Partly outside the page: only the inside is merged, at its place in the buffer.
  std::vector<uint16_t> wide(size_t(8) * 6 * 4, 0);
  RVL_MergeLayerIntoRect(3, wide.data(), -3, -2, 8, 6);
  EXPECT_EQ(in(wide, 8, 2, 1), (Pixel64{0, 0, 0, 0}));
  EXPECT_EQ(in(wide, 8, 3, 2), (Pixel64{100, 200, 300, 65535}));
  std::vector<uint16_t> corner(size_t(6) * 6 * 4, 0xEEEE);
  RVL_MergeRect(corner.data(), W - 2, H - 2, 6, 6);
  EXPECT_EQ(in(corner, 6, 1, 1), (Pixel64{100, 200, 300, 65535}));
  EXPECT_EQ(in(corner, 6, 2, 1), (Pixel64{0, 0, 0, 0})) << "outside the page: zeroed only";
  EXPECT_EQ(in(corner, 6, 5, 5), (Pixel64{0, 0, 0, 0}));
}

TEST_F(LayerMergeTest, PictureMergeWidensAndMerges) {
  options(2, 1, 100, "Normal");
  fill(2, {1000, 1000, 1000, 65535});
  std::vector<uint8_t> picture = solid(W, H, {255, 128, 0, 255});
  picture[3] = 0;  // pixel (0, 0) transparent
  mergeRGBA32IntoLayer(picture.data(), 2, 0, 0, 255, false);
  EXPECT_EQ(at(2, 1, 0), (Pixel64{65280, 32768, 0, 65280}));
  EXPECT_EQ(at(2, 0, 0), (Pixel64{1000, 1000, 1000, 65535}));

  fill(2, {1000, 1000, 1000, 20000});
  mergeRGBA32IntoLayer(picture.data(), 2, 0, 0, 256, true);
  EXPECT_EQ(at(2, 1, 0)[3], 20000) << "keep-alpha leaves the alpha alone";

  rvl::testing::failNextAllocations(1);
  fill(2, {0, 0, 0, 0});
  mergeRGBA32IntoLayer(picture.data(), 2, 0, 0, 256, false);
  EXPECT_EQ(at(2, 1, 0), (Pixel64{0, 0, 0, 0})) << "no buffer, nothing happens";
  // No picture, an empty slot, a slot outside the table: nothing anywhere changes.
  fill(2, {1, 2, 3, 4});
  const std::vector<uint16_t> layer2 = pixelsOf(2), layer3 = pixelsOf(3);
  mergeRGBA32IntoLayer(nullptr, 2, 0, 0, 256, false);
  mergeRGBA32IntoLayer(picture.data(), 9, 0, 0, 256, false);
  mergeRGBA32IntoLayer(picture.data(), 64, 0, 0, 256, false);
  mergeRGBA32IntoLayer(picture.data(), -1, 0, 0, 256, false);
  EXPECT_EQ(pixelsOf(2), layer2);
  EXPECT_EQ(pixelsOf(3), layer3);
  EXPECT_EQ(page.layerTable[9].pixels, nullptr);
}

TEST_F(LayerMergeTest, BadIndexesAndBuffersDoNothing) {
  fill(2, {1, 2, 3, 4});
  const std::vector<uint16_t> before = pixelsOf(2);
  for (int bad : {-1, 64, 1000, 9, INT32_MIN}) {
    RVL_MergeLayer(bad, 2);
    RVL_MergeLayer(3, bad);
    RVL_MergeLayerInto(bad, nullptr);
  }
  EXPECT_EQ(pixelsOf(2), before);
  std::vector<uint16_t> buffer(4 * 4, 0x1111);
  RVL_MergeLayerIntoRect(9, buffer.data(), 0, 0, 2, 2);
  RVL_MergeLayerIntoRect(-1, buffer.data(), 0, 0, 2, 2);
  EXPECT_EQ(buffer, std::vector<uint16_t>(4 * 4, 0x1111));
  for (auto [x, y, w, h] : std::vector<std::array<int32_t, 4>>{
           {0, 0, 0, 2}, {0, 0, 2, -1}, {INT32_MAX, 0, 2, 2}, {0, INT32_MIN, 2, 2},
           {W, H, 2, 2}, {-100, -100, 2, 2}, {INT32_MIN, INT32_MIN, 2, 2}}) {
    RVL_MergeLayerIntoRect(2, buffer.data(), x, y, w, h);
    RVL_MergeLayerIntoRect(2, nullptr, x, y, w, h);
  }
  EXPECT_EQ(buffer, std::vector<uint16_t>(4 * 4, 0x1111));
  RVL_MergeRect(nullptr, 0, 0, W, H);
  RVL_Merge(nullptr);
  RVL_MergeRect(buffer.data(), 0, 0, -2, 2);
  RVL_MergeRect(buffer.data(), 0, 0, INT32_MAX, 0);
  EXPECT_EQ(buffer, std::vector<uint16_t>(4 * 4, 0x1111));
}

TEST_F(LayerMergeTest, LayersOfAnotherSizeThanThePageAreClipped) {
  fill(3, {100, 200, 300, 65535});
  options(3, 1, 100, "Normal");
  options(4, 1, 100, "Layer Mask");
  RVL_NewSize(nullptr, 20, 20, 8, 0);  // the layers stay 16 x 12
  ASSERT_EQ(RVL_CreateLayer(5, 30, 30), 1);
  RVL_SetLayerOptions(5, 1, 0, 100, "Normal");
  ASSERT_EQ(RVL_CreateLayer(4, 30, 30), 1);  // a mask of another size than layer 3 is left out
  std::vector<uint16_t> flat(size_t(20) * 20 * 4, 0xEEEE);
  RVL_Merge(flat.data());
  EXPECT_EQ(in(flat, 20, 15, 11), (Pixel64{100, 200, 300, 65535}));
  EXPECT_EQ(in(flat, 20, 16, 11), (Pixel64{0, 0, 0, 0}));
  EXPECT_EQ(in(flat, 20, 15, 12), (Pixel64{0, 0, 0, 0}));
  RVL_MergeLayer(3, 5);
  RVL_MergeLayer(5, 3);
  RVL_MergeLayer(3, 3);
  EXPECT_EQ(page.layerTable[5].pixels[(size_t(11) * 30 + 15) * 4 + 3], 65535);
  EXPECT_EQ(page.layerTable[5].pixels[(size_t(12) * 30 + 15) * 4 + 3], 0);
  mergeRGBA32IntoLayer(solid(20, 20, {1, 2, 3, 255}).data(), 3, 0, 0, 256, false);
  EXPECT_EQ(at(3, 15, 11), (Pixel64{256, 512, 768, 65280}));
  RVL_SetLayerOptions(5, 0, 0, 100, "Normal");
  std::vector<uint16_t> tail(size_t(8) * 8 * 4, 0);
  RVL_MergeRect(tail.data(), 14, 10, 8, 8);
  EXPECT_EQ(in(tail, 8, 1, 1), (Pixel64{256, 512, 768, 65280}));
  EXPECT_EQ(in(tail, 8, 2, 1), (Pixel64{0, 0, 0, 0}));
}

TEST(LayerMergeNoPage, NothingHappensWithoutAPage) {
  rvl::resetEngine();
  std::vector<uint16_t> buffer(16, 0x2222);
  RVL_MergeLayer(1, 2);
  RVL_MergeLayerIntoRect(2, buffer.data(), 0, 0, 2, 2);
  RVL_MergeRect(buffer.data(), 0, 0, 2, 2);
  EXPECT_EQ(buffer, std::vector<uint16_t>(16, 0));
  RVL_Merge(buffer.data());  // a page of 0 x 0 pixels
  rvl::resetEngine();
}

}  // namespace
}  // namespace rvl::test
