// The page-geometry exports: mirror, quarter turns, resize, seam carving, canvas size and
// crop of every layer, through the layer table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/allocator.h"
#include "geometry/geometry.h"
#include "page/page.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Pixel = std::array<uint16_t, 4>;

// 8-bit values as the layer holds them (value << 8), so that a pass through RGBA32 keeps
// them exactly.
Pixel wide(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)};
}

class PageGeometry : public EngineTest {
 protected:
  // A page with the trace layer, the background and layers 2 and 3, each filled with its
  // own pattern (every pixel partly opaque, so colours survive the RGBA32 pass).
  void makePage(int32_t w, int32_t h) {
    RVL_DeleteImage();
    RVL_CreateImage(nullptr, w, h, 8, 0);
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(RVL_CreateLayer(i, w, h), 1);
    for (int32_t i = 0; i < 4; ++i) RVL_SetLayerOptions(i, 1, 0, 100, "Normal");
    RVL_SetLayer(2);
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) set(i, x, y, patternAt(i, x, y));
  }
  static Pixel patternAt(int32_t index, int32_t x, int32_t y) {
    return wide((x * 13 + index * 50) % 256, (y * 29 + 7) % 256, (x + y * 3 + index) % 256, 1 + (x * 5 + y * 11) % 255);
  }
  static Pixel at(int32_t index, int32_t x, int32_t y) {
    const LayerSlot& s = page.layerTable[index];
    const uint16_t* p = s.pixels + (size_t(y) * size_t(s.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static void set(int32_t index, int32_t x, int32_t y, Pixel v) {
    const LayerSlot& s = page.layerTable[index];
    std::memcpy(s.pixels + (size_t(y) * size_t(s.width) + size_t(x)) * 4, v.data(), 8);
  }
  // Everything a geometry export may change in a slot.
  struct SlotState {
    const uint16_t* pixels;
    int32_t width, height;
    uint8_t lock;
    std::vector<uint16_t> values;
    bool operator==(const SlotState&) const = default;
  };
  static SlotState state(int32_t index) {
    const LayerSlot& s = page.layerTable[index];
    return {s.pixels, s.width, s.height, s.lockTransparency,
            std::vector<uint16_t>(s.pixels.get(), s.pixels.get() + size_t(s.width) * size_t(s.height) * 4)};
  }
  static std::vector<SlotState> allSlots() {
    std::vector<SlotState> slots;
    for (int32_t i = 0; i < 4; ++i) slots.push_back(state(i));
    return slots;
  }
  static void expectSize(int32_t index, int32_t w, int32_t h) {
    EXPECT_EQ(page.layerTable[index].width, w) << "slot " << index;
    EXPECT_EQ(page.layerTable[index].height, h) << "slot " << index;
    EXPECT_EQ(page.layerTable[index].stride, w * 4) << "slot " << index;
  }
};

TEST_F(PageGeometry, CanvasOffsetsFollowTheAnchor) {
  makePage(100, 100);
  struct Case {
    const char* anchor;
    int32_t w, h, x, y;
  };
  const Case cases[] = {
      {"MC", 103, 100, 1, 0}, {"MR", 103, 100, 3, 0},  {"MC", 97, 100, -1, 0}, {"TL", 120, 90, 0, 0},
      {"TC", 120, 90, 10, 0}, {"TR", 120, 90, 20, 0},  {"ML", 97, 103, 0, 1},  {"BL", 97, 103, 0, 3},
      {"BC", 97, 95, -1, -5}, {"BR", 104, 98, 4, -2},  {"MC", 1, 1, -49, -49},
  };
  for (const Case& c : cases) {
    geometry::CanvasOffset at{};
    ASSERT_TRUE(geometry::canvasOffset(c.anchor, c.w, c.h, at)) << c.anchor;
    EXPECT_EQ(at.x, c.x) << c.anchor << " " << c.w << "x" << c.h;
    EXPECT_EQ(at.y, c.y) << c.anchor << " " << c.w << "x" << c.h;
  }
  geometry::CanvasOffset at{};
  for (const char* unknown : {"mc", "", "MC ", "CM", "M"}) EXPECT_FALSE(geometry::canvasOffset(unknown, 5, 5, at)) << unknown;
  EXPECT_FALSE(geometry::canvasOffset(nullptr, 5, 5, at));
}

// Growing: the old pixels sit at the anchor's offset, the background layer gets an opaque
// white border (255 in RGBA32, so 0xFF00 in the layer), the others a transparent one. Shrinking cuts off what falls outside.
TEST_F(PageGeometry, CanvasPlacesTheOldPixels) {
  makePage(4, 3);
  const SlotState trace = state(0);
  RVL_IPLResizePage(7, 5, "BR");
  for (int32_t i = 1; i < 4; ++i) expectSize(i, 7, 5);
  EXPECT_EQ(state(0), trace);
  for (int32_t i = 1; i < 4; ++i)
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        const bool old = x >= 3 && y >= 2;
        const Pixel border = i == 1 ? wide(255, 255, 255, 255) : Pixel{0, 0, 0, 0};
        ASSERT_EQ(at(i, x, y), old ? patternAt(i, x - 3, y - 2) : border) << i << ": " << x << "," << y;
      }

  makePage(4, 3);
  RVL_IPLResizePage(2, 3, "MC");  // x = (2 − 4) / 2 = −1
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(at(2, x, y), patternAt(2, x + 1, y));
}

TEST_F(PageGeometry, CropKeepsTheRectangle) {
  makePage(200, 100);
  RVL_IPLCrop(10, 20, 110, 70);
  for (int32_t i = 1; i < 4; ++i) expectSize(i, 100, 50);
  expectSize(0, 200, 100);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{37, 12}})
    EXPECT_EQ(at(3, x, y), patternAt(3, x + 10, y + 20)) << x << "," << y;
}

TEST_F(PageGeometry, QuarterTurnsSwapTheSides) {
  makePage(300, 200);
  RVL_IPLRotateLeft();
  for (int32_t i = 1; i < 4; ++i) expectSize(i, 200, 300);
  expectSize(0, 300, 200);

  // Pixel by pixel on a small page: left, new (x, y) = old (w − 1 − y, x); right, new
  // (x, y) = old (y, h − 1 − x).
  for (bool left : {true, false}) {
    makePage(5, 3);
    left ? RVL_IPLRotateLeft() : RVL_IPLRotateRight();
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 3; ++x)
        ASSERT_EQ(at(2, x, y), left ? patternAt(2, 4 - y, x) : patternAt(2, y, 2 - x)) << left << " " << x << "," << y;
  }
}

// The layer is mirrored as a whole, alpha included, even with its transparency locked;
// the lock stays set.
TEST_F(PageGeometry, MirroringMovesAlphaWithColourUnderALock) {
  for (bool horizontal : {true, false}) {
    makePage(5, 4);
    RVL_SetLayerOptions(2, 1, 1, 100, "Normal");
    horizontal ? RVL_IPLFlipHorizontal() : RVL_IPLFlipVertical();
    EXPECT_EQ(page.layerTable[2].lockTransparency, 1);
    for (int32_t i = 1; i < 4; ++i)
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
          ASSERT_EQ(at(i, x, y), horizontal ? patternAt(i, 4 - x, y) : patternAt(i, x, 3 - y))
              << horizontal << " slot " << i << ": " << x << "," << y;
  }
}

// Every export: the trace layer stays as it was, a transparency lock is set again
// afterwards, and the visited layers change.
TEST_F(PageGeometry, TraceLayerUntouchedAndLocksRestored) {
  const std::pair<const char*, std::function<void()>> exports[] = {
      {"flip horizontal", [] { RVL_IPLFlipHorizontal(); }},
      {"flip vertical", [] { RVL_IPLFlipVertical(); }},
      {"rotate left", [] { RVL_IPLRotateLeft(); }},
      {"rotate right", [] { RVL_IPLRotateRight(); }},
      {"resize", [] { EXPECT_EQ(RVL_IPLResize(9, 4, "Mitchell"), 0); }},
      {"seam carving", [] { RVL_IPLSeamCarvingRGBA(10, 6, 0); }},
      {"canvas", [] { RVL_IPLResizePage(14, 9, "MC"); }},
      {"crop", [] { RVL_IPLCrop(1, 1, 11, 5); }},
  };
  for (const auto& [name, run] : exports) {
    SCOPED_TRACE(name);
    makePage(12, 6);
    RVL_SetLayerOptions(3, 1, 1, 100, "Normal");
    const SlotState trace = state(0);
    const std::vector<SlotState> before = allSlots();
    run();
    EXPECT_EQ(state(0), trace);
    EXPECT_EQ(page.layerTable[3].lockTransparency, 1);
    for (int32_t i = 1; i < 4; ++i) EXPECT_NE(state(i).values, before[i].values) << "slot " << i;
  }
}

// Each filter name resamples every layer to the new size; the same names in another case,
// or any other name, change nothing.
TEST_F(PageGeometry, ResizeByFilterName) {
  const char* names[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box",      "Triangle",
                         "Hamming",      "Gaussian",         "Bell",     "B-Spline", "Cubic 1", "Cubic 2",
                         "Lanczos3",     "Mitchell",         "Sinc",     "Hermite",  "Hanning", "Catrom"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_GE(geometry::resizeFilterCode(name), 0);
    makePage(10, 8);
    RVL_SetLayerOptions(2, 1, 1, 100, "Normal");
    RVL_IPLResize(23, 5, name);
    for (int32_t i = 1; i < 4; ++i) expectSize(i, 23, 5);
    expectSize(0, 10, 8);
    EXPECT_EQ(page.layerTable[2].lockTransparency, 1);
  }
  for (const char* other : {"bilinear", "Lanczos", "Cubic1", "Nearest Neighbour", " Box", ""})
    EXPECT_EQ(geometry::resizeFilterCode(other), -1) << other;
  EXPECT_EQ(geometry::resizeFilterCode(nullptr), -1);
}

// The same size still re-creates every layer from its RGBA32 copy: the colours come back
// (the bilinear weights are then exact) and only the low bytes are gone.
TEST_F(PageGeometry, ResizeToTheSameSizeResamplesTheCopy) {
  makePage(6, 5);
  set(2, 1, 1, Pixel{0x12ff, 0x3401, 0x5680, 0xff7f});
  RVL_IPLResize(6, 5, "Bilinear");
  EXPECT_EQ(at(2, 1, 1), (Pixel{0x1200, 0x3400, 0x5600, 0xff00}));
  for (int32_t i = 1; i < 4; ++i)
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x)
        if (i != 2 || x != 1 || y != 1) {
          ASSERT_EQ(at(i, x, y), patternAt(i, x, y)) << i << ": " << x << "," << y;
        }
}

TEST_F(PageGeometry, BadArgumentsChangeNothing) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"resize width 0", [] { RVL_IPLResize(0, 5, "Box"); }},
      {"resize height -1", [] { RVL_IPLResize(5, -1, "Box"); }},
      {"resize 10001", [] { RVL_IPLResize(10001, 5, "Box"); }},
      {"resize lower case", [] { RVL_IPLResize(5, 5, "bilinear"); }},
      {"resize no name", [] { RVL_IPLResize(5, 5, nullptr); }},
      {"canvas width 0", [] { RVL_IPLResizePage(0, 5, "MC"); }},
      {"canvas 10001", [] { RVL_IPLResizePage(5, 10001, "TL"); }},
      {"canvas anchor", [] { RVL_IPLResizePage(5, 5, "CC"); }},
      {"canvas no anchor", [] { RVL_IPLResizePage(5, 5, nullptr); }},
      {"crop outside", [] { RVL_IPLCrop(2, 2, 13, 5); }},
      {"crop below", [] { RVL_IPLCrop(0, 4, 3, 7); }},
      {"crop negative", [] { RVL_IPLCrop(-1, 0, 3, 3); }},
      {"crop reversed", [] { RVL_IPLCrop(5, 1, 2, 4); }},
      {"crop empty", [] { RVL_IPLCrop(3, 1, 3, 4); }},
      {"carve width 0", [] { RVL_IPLSeamCarvingRGBA(0, 6, 0); }},
      {"carve other height", [] { RVL_IPLSeamCarvingRGBA(8, 5, 0); }},
      {"carve 10001", [] { RVL_IPLSeamCarvingRGBA(10001, 6, 0); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    makePage(12, 6);
    const std::vector<SlotState> before = allSlots();
    run();
    EXPECT_EQ(allSlots(), before);
  }
}

// When the pixels of the new size cannot be had, each layer keeps its old ones; so does
// everything when the working copy cannot be had.
TEST_F(PageGeometry, FailedAllocationLeavesTheLayers) {
  // Page 8 × 8 to 16 × 16: copy 256 bytes, result 1024, new layer 2048. The export
  // fails with its text.
  struct Export {
    const char* name;
    const char* failure;
    std::function<void()> run;
  };
  const Export exports[] = {
      {"resize", "IPLResize Excpt", [] { RVL_IPLResize(16, 16, "Lanczos3"); }},
      {"canvas", "IPLResizePage Excpt", [] { RVL_IPLResizePage(16, 16, "TL"); }},
  };
  for (const Export& e : exports)
    for (size_t limit : {size_t(1500), size_t(200)}) {
      SCOPED_TRACE(::testing::Message() << e.name << " limit " << limit);
      makePage(8, 8);
      const std::vector<SlotState> before = allSlots();
      RVL_SetLastError("");
      rvl::testing::failAllocationsAbove(limit);
      e.run();
      rvl::testing::clearAllocationFaults();
      EXPECT_EQ(allSlots(), before);
      EXPECT_STREQ(RVL_GetLastError(), e.failure);
    }
  // A quarter turn of a non-square page needs new pixels too.
  makePage(4, 2);
  const std::vector<SlotState> before = allSlots();
  rvl::testing::failAllocationsAbove(40);  // copy and result 32 bytes, layer 64
  RVL_IPLRotateRight();
  rvl::testing::clearAllocationFaults();
  EXPECT_EQ(allSlots(), before);
}

// The page mask protects the selected area while the mask is enabled: flat columns,
// where the seams would otherwise go, all stay.
TEST_F(PageGeometry, SeamCarvingSparesTheSelection) {
  constexpr int32_t kW = 36, kH = 10, kFlatFrom = 12, kFlatTo = 22;
  const Pixel flat = wide(90, 150, 210, 255);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    makePage(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint32_t n = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 2246822519u);
        set(2, x, y, x >= kFlatFrom && x < kFlatTo ? flat : wide(n >> 24, (n >> 16) & 255, (n >> 8) & 255, 255));
        page.mask[size_t(y) * kW + size_t(x)] = x >= kFlatFrom && x < kFlatTo ? 65535 : 0;
      }
    page.maskEnabled = enabled ? 1 : 0;
    RVL_IPLSeamCarvingRGBA(kW - 8, kH, 12345);
    expectSize(2, kW - 8, kH);
    for (int32_t y = 0; y < kH; ++y) {
      int32_t count = 0;
      for (int32_t x = 0; x < kW - 8; ++x) count += at(2, x, y) == flat;
      if (enabled) {
        EXPECT_EQ(count, kFlatTo - kFlatFrom) << "row " << y;
      } else {
        EXPECT_LT(count, kFlatTo - kFlatFrom) << "row " << y;
      }
    }
  }
}

// A resize of the page keeps an opaque picture's colour up to its transparent edge.
TEST_F(PageGeometry, ResizeLendsNoColourFromTransparentPixels) {
  makePage(12, 10);
  const Pixel colour = wide(200, 120, 40, 255);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) set(2, x, y, x >= 3 && x < 9 && y >= 3 && y < 7 ? colour : Pixel{});
  RVL_IPLResize(31, 17, "Lanczos3");
  int32_t seen = 0;
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 31; ++x) {
      const Pixel p = at(2, x, y);
      if (p[3] == 0) continue;
      ++seen;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c] >> 8, colour[c] >> 8, 1) << x << "," << y;
    }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace rvl::test
