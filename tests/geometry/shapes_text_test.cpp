// The drawn shapes, gradients, pans and text, through the exports, and the font dialog.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/ipl.h"
#include "external/imaging/text_glue.h"
#include "frame/allocator.h"
#include "geometry/geometry.h"
#include "geometry/shape_steps.h"
#include "page/page.h"
#include "platform/font_dialog.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Pixel = std::array<uint16_t, 4>;

// Puts each 8-bit channel in the high byte, as the layer stores it, so wide(200, 100, 50, 255) is
// {0xC800, 0x6400, 0x3200, 0xFF00}; the rectangle test passes 300 & 255, which is 44, because only
// the low byte of a channel is drawn.
Pixel wide(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return {uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8), uint16_t(a << 8)};
}

// True only when the font lookup for DejaVu Sans at 16 and weight 400, upright, succeeds and the
// file found is DejaVuSans.ttf; the text tests skip otherwise, since their ink counts depend on
// that face.
bool haveDejaVu() {
  imaging::text::FontFile file{};
  return imaging::text::findFont({"DejaVu Sans", 16, 400, false}, file) && std::strstr(file.path, "DejaVuSans.ttf");
}

// Each test starts on a kW × kH page with slots 0 to 2, slot 2 current and cleared to transparent
// black; every helper below reads or writes slot 2 only.
class ShapesText : public EngineTest {
 protected:
  static constexpr int32_t kW = 120, kH = 40;
  void SetUp() override {
    EngineTest::SetUp();
    // The image must exist before its layers are created; a failed RVL_CreateLayer stops the test
    // here rather than letting it run on a missing slot.
    RVL_CreateImage(nullptr, kW, kH, 8, 0);
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(RVL_CreateLayer(i, kW, kH), 1);
    for (int32_t i = 0; i < 3; ++i) RVL_SetLayerOptions(i, 1, 0, 100, "Normal");
    RVL_SetLayer(2);
    RVL_Clear(0, 0, 0, 0);
  }
  void TearDown() override {
    // Both font hooks are cleared before the base teardown, so a scripted dialog or configured
    // font set by one test cannot reach the next one.
    platform::testing::setFontDialogHook(nullptr);
    platform::testing::setConfiguredFont(nullptr);
    EngineTest::TearDown();
  }
  static Pixel at(int32_t x, int32_t y) {
    const LayerSlot& s = page.layerTable[2];
    // The index is (y · width + x) · 4 with the slot's own width, not kW, and nothing checks
    // bounds, so callers keep x and y inside the layer.
    const uint16_t* p = s.pixels + (size_t(y) * size_t(s.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static void set(int32_t x, int32_t y, Pixel v) {
    const LayerSlot& s = page.layerTable[2];
    // 8 bytes is the four uint16 channels of one pixel.
    std::memcpy(s.pixels + (size_t(y) * size_t(s.width) + size_t(x)) * 4, v.data(), 8);
  }
  static std::vector<uint16_t> layer() {
    const LayerSlot& s = page.layerTable[2];
    // A snapshot of all width · height · 4 channel values, used to compare the whole layer before
    // and after a call.
    const uint16_t* p = s.pixels;
    return std::vector<uint16_t>(p, p + size_t(s.width) * size_t(s.height) * 4);
  }
  // Always opaque, with colour varying by column and row; for example (3, 1) gives wide(39, 36, 6,
  // 255).
  static Pixel patternAt(int32_t x, int32_t y) { return wide((x * 13) % 256, (y * 29 + 7) % 256, (x + y * 3) % 256, 255); }
  static void fillPattern() {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) set(x, y, patternAt(x, y));
  }
  // Selects the columns left of x (65535), protects the rest.
  static void maskLeftOf(int32_t x) {
    // One uint16 per pixel, row-major with kW columns: 65535 selects, 0 protects, so
    // maskLeftOf(60) leaves columns 0 to 59 drawable.
    std::vector<uint16_t> mask(size_t(kW) * kH);
    for (int32_t yy = 0; yy < kH; ++yy)
      for (int32_t xx = 0; xx < kW; ++xx) mask[size_t(yy) * kW + xx] = xx < x ? 65535 : 0;
    // The data is loaded before the mask is switched on, so no call sees an enabled mask holding
    // stale values.
    RVL_SetMaskData16(mask.data());
    RVL_EnableMask(1);
  }
};

// ---- rectangles and ellipses --------------------------------------------------------------

TEST_F(ShapesText, OpacityFromPercent) {
  struct Case {
    int32_t percent, opacity;
  };
  // The percent is clamped to 0 to 100 and scaled to 255 with truncation: 50 gives 127 and 1 gives
  // 2 (2.55 cut down), while INT_MAX and INT_MIN clamp without overflow.
  for (const Case& c : {Case{100, 255}, Case{50, 127}, Case{0, 0}, Case{1, 2}, Case{-5, 0}, Case{101, 255},
                        Case{INT_MAX, 255}, Case{INT_MIN, 0}})
    EXPECT_EQ(geometry::opacityOfPercent(c.percent), c.opacity) << c.percent;
}

TEST_F(ShapesText, RectangleCorners) {
  struct Case {
    int32_t x0, y0, x1, y1;
    int32_t left, top, right, bottom;  // inclusive; right < left: nothing
  };
  // Rows run inclusive from the smaller to the larger y, but the column of x1 is always dropped,
  // from whichever side it lies: 10 to 20 fills 10 to 19, and 20 to 10 fills 11 to 20. Extreme
  // corners clip to the page, and a rectangle wholly off the page draws nothing.
  const Case cases[] = {
      {10, 10, 20, 20, 10, 10, 19, 20},   // the column of x1 is left out
      {20, 20, 10, 10, 11, 10, 20, 20},   // reversed: the column of x1 again
      {20, 10, 10, 20, 11, 10, 20, 20},
      {10, 10, 10, 20, 11, 10, 10, 20},   // equal columns: empty
      {5, 7, 9, 7, 5, 7, 8, 7},           // equal rows: one row
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, kW - 1, kH - 1},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, kW - 1, kH - 1},
      {INT_MAX, 0, INT_MAX, 5, 1, 0, 0, 5},
      {-50, -50, -10, -10, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RVL_Clear(0, 0, 0, 0);
    // The arguments are colour, the two corners, then opacity in percent.
    RVL_IPLRectangle(255, 10, 300, c.x0, c.y0, c.x1, c.y1, 100);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(at(x, y), in ? wide(255, 10, 300 & 255, 255) : wide(0, 0, 0, 0))
            << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << " at " << x << "," << y;
      }
  }
  // After a shape is drawn, the working destination buffer is freed again.
  EXPECT_EQ(ipl.iplDstBuffer32.pixels.get(), nullptr);  // the working destination is released
}

TEST_F(ShapesText, RectangleHalfOpacityAndTransparencyLock) {
  // At 50 percent the colour keeps its full 200; only the alpha is scaled, to about 127.
  RVL_IPLRectangle(200, 100, 50, 0, 0, 10, 10, 50);
  const Pixel p = at(3, 3);
  EXPECT_EQ(p[0] >> 8, 200);
  EXPECT_NEAR(p[3] >> 8, 127, 1);
  // A locked layer keeps its transparent pixels.
  RVL_Clear(0, 0, 0, 0);
  set(5, 5, wide(1, 2, 3, 255));
  // Turning on the transparency lock makes the rectangle paint only over pixels that already have
  // alpha: (4, 4) stays transparent, and the one opaque pixel at (5, 5) takes the new colour.
  RVL_SetLayerOptions(2, 1, 1, 100, "Normal");
  RVL_IPLRectangle(200, 100, 50, 0, 0, 10, 10, 100);
  EXPECT_EQ(at(4, 4)[3], 0);
  EXPECT_EQ(at(5, 5), wide(200, 100, 50, 255));
}

TEST_F(ShapesText, EllipseOfEqualCornersAndColourOrder) {
  // x0 = x1, y0 = y1: left 11, right 10, radii at least 2, centre (13, 12).
  RVL_IPLEllipse(200, 100, 50, 10, 10, 10, 10, 100);
  EXPECT_EQ(at(13, 12), wide(200, 100, 50, 255));
  EXPECT_EQ(at(12, 12), wide(200, 100, 50, 255));
  EXPECT_EQ(at(15, 12)[0] >> 8, 200);
  // Pixel 15 lies on the rim, 2 from the centre, so it is half covered and its alpha is about 128
  // while its colour stays full.
  EXPECT_NEAR(at(15, 12)[3] >> 8, 128, 1);  // the rim through the pixel's centre
  EXPECT_EQ(at(16, 12)[3], 0);
  EXPECT_EQ(at(13, 15)[3], 0);
  int32_t painted = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) painted += at(x, y)[3] != 0;
  // The bounds allow for edge smoothing around a radius-2 disc: at least its 13 fully covered
  // pixels, at most 25.
  EXPECT_GE(painted, 13);
  EXPECT_LE(painted, 25);
}

TEST_F(ShapesText, EllipseSpansTheRectangle) {
  RVL_IPLEllipse(9, 9, 9, 10, 5, 50, 35, 100);  // left 10, right 49: rx 19, centre (29, 20), ry 15
  // The centre is fully opaque; the pixels where the rectangle's left, top and bottom lie sit on
  // the rim, so they come out at half alpha, 128.
  EXPECT_EQ(at(29, 20)[3], 255 << 8);
  EXPECT_EQ(at(10, 20)[3] >> 8, 128);
  EXPECT_EQ(at(29, 5)[3] >> 8, 128);
  EXPECT_EQ(at(29, 35)[3] >> 8, 128);
  EXPECT_EQ(at(8, 20)[3], 0);
  EXPECT_EQ(at(29, 37)[3], 0);
}

// Each of the three shapes covers the whole page, yet with columns 60 and up protected they stay
// transparent and columns 0 to 59 end fully opaque.
TEST_F(ShapesText, MaskAndTextureLimitShapes) {
  maskLeftOf(60);
  RVL_IPLRectangle(255, 255, 255, 0, 0, kW, kH, 100);
  RVL_IPLEllipse(255, 255, 255, 0, 0, kW, kH, 100);
  // The arguments are four RGB colours, the colour count, the axis from (x0, y0) to (x1, y1), and
  // the kind.
  RVL_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, kW, 0, "Linear");
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      ASSERT_EQ(at(x, y)[3], x < 60 ? 255 << 8 : 0) << x << "," << y;
    }
}

// ---- gradients ---------------------------------------------------------------------------

TEST_F(ShapesText, GradientColourPositions) {
  struct Case {
    int32_t count;
    std::vector<std::pair<int32_t, Pixel>> expected;  // column, pixel
  };
  // Stops are spread evenly along the axis, from 0 to 100 here: three colours land at 0, 50 and
  // 100, four at 0, 33, 66 and 99. Past the end the last colour holds, out to column 119.
  const Case cases[] = {
      {3, {{0, wide(10, 20, 30, 255)}, {50, wide(40, 50, 60, 255)}, {100, wide(70, 80, 90, 255)}}},
      {4,
       {{0, wide(10, 20, 30, 255)},
        {33, wide(40, 50, 60, 255)},
        {66, wide(70, 80, 90, 255)},
        {99, wide(100, 110, 120, 255)},
        {100, wide(100, 110, 120, 255)}}},
      {9, {{33, wide(40, 50, 60, 255)}, {99, wide(100, 110, 120, 255)}}},  // above 4 counts as 4
      {2, {{0, wide(10, 20, 30, 255)}, {100, wide(40, 50, 60, 255)}, {119, wide(40, 50, 60, 255)}}},
  };
  for (const Case& c : cases) {
    RVL_Clear(0, 0, 0, 0);
    // The axis is horizontal, so row 0 and the last row must match.
    RVL_IPLGradient(10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, c.count, 0, 0, 100, 0, "Linear");
    for (const auto& [x, pixel] : c.expected)
      for (int32_t y : {0, kH - 1}) EXPECT_EQ(at(x, y), pixel) << "count " << c.count << " column " << x;
  }
}

TEST_F(ShapesText, GradientOfOneOrNoColourFades) {
  // With count 0 the first colour fades from transparent at the axis start to opaque at its end;
  // at column 50 the alpha is about 128.
  RVL_IPLGradient(10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, "Linear");
  EXPECT_EQ(at(0, 0)[3], 0);  // count 0: transparent at the start, opaque at the end
  EXPECT_EQ(at(100, 0), wide(10, 20, 30, 255));
  EXPECT_NEAR(at(50, 0)[3] >> 8, 128, 1);
  RVL_Clear(0, 0, 0, 0);
  RVL_IPLGradient(10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 100, 0, "Linear");
  EXPECT_EQ(at(0, 0), wide(10, 20, 30, 255));  // count 1: the other way round
  EXPECT_EQ(at(100, 0)[3], 0);
  RVL_Clear(0, 0, 0, 0);
  // A negative count behaves like 0, so there are no fewer than zero stops.
  RVL_IPLGradient(10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, -7, 0, 0, 100, 0, "Linear");
  EXPECT_EQ(at(0, 0)[3], 0);  // below 0 counts as 0
  EXPECT_EQ(at(100, 0), wide(10, 20, 30, 255));
}

TEST_F(ShapesText, GradientKindOtherThanLinearIsRadial) {
  std::vector<std::vector<uint16_t>> results;
  // Only the exact string "Linear" is linear; empty, lower-case "linear", "Radial" and a null
  // pointer all give the same radial result.
  for (const char* kind : {"", "linear", "Radial", static_cast<const char*>(nullptr), "Linear"}) {
    RVL_Clear(0, 0, 0, 0);
    // The centre is (60, 20), and the radius is the distance to (80, 20), which is 20.
    RVL_IPLGradient(0, 0, 0, 200, 200, 200, 0, 0, 0, 0, 0, 0, 2, 60, 20, 80, 20, kind);
    results.push_back(layer());
  }
  // Radial about (60, 20) with radius 20.
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
  EXPECT_EQ(results[0], results[3]);
  EXPECT_NE(results[0], results[4]);
  RVL_Clear(0, 0, 0, 0);
  RVL_IPLGradient(0, 0, 0, 200, 200, 200, 0, 0, 0, 0, 0, 0, 2, 60, 20, 80, 20, "");
  EXPECT_EQ(at(60, 20), wide(0, 0, 0, 255));
  // At distance 10, half the radius, the colour is the midpoint of 0 and 200, which is 100; beyond
  // the radius, at (0, 0), the last colour holds.
  EXPECT_EQ(at(70, 20), wide(100, 100, 100, 255));
  EXPECT_EQ(at(60, 30), wide(100, 100, 100, 255));
  EXPECT_EQ(at(0, 0), wide(200, 200, 200, 255));
}

TEST_F(ShapesText, GradientsWithAwkwardCorners) {
  // A zero radius or a zero-length axis draws nothing; huge corners do not overflow.
  const std::vector<uint16_t> before = layer();
  // Both corners are the same point, so the radius or axis is zero and neither call may touch the
  // layer.
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 5, 5, 5, 5, "");
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 5, 5, 5, 5, "Linear");
  EXPECT_EQ(layer(), before);
  // The span from INT_MIN to INT_MAX must not overflow; the page then lies inside the gradient,
  // and (0, 0) comes out opaque.
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "");
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "Linear");
  EXPECT_EQ(at(0, 0)[3], 255 << 8);
  EXPECT_EQ(ipl.iplDstBuffer32.pixels.get(), nullptr);
}

// ---- pan ---------------------------------------------------------------------------------

TEST_F(ShapesText, PanModes) {
  struct Case {
    int32_t dx, dy, mode;
    int32_t c1, c2, c3, c4;
  };
  // Mode 0 leaves the uncovered part transparent, mode 1 wraps around, and mode 2 fills it with c1
  // to c3 and alpha c4.
  for (const Case& c : {Case{5, 0, 0, 0, 0, 0, 0}, Case{-7, 3, 0, 0, 0, 0, 0}, Case{5, -2, 1, 0, 0, 0, 0},
                        Case{5, 2, 2, 9, 8, 7, 255}}) {
    fillPattern();
    // The pan reads the host's source buffer and writes the destination one, both allocated after
    // fillPattern, and the expected output is the shifted pattern.
    RVL_IPLAllocSrcBuffer32();
    RVL_IPLAllocDstBuffer32();
    RVL_Clear(0, 0, 0, 0);  // the host clears the layer before laying the moved copy
    RVL_IPLPan(c.dx, c.dy, c.mode, c.c1, c.c2, c.c3, c.c4, 0);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // The source pixel for (x, y) is the one at (x − dx, y − dy). In mode 1 negative indices
        // wrap through ((s % n) + n) % n, so x 0 with dx 5 reads column 115.
        const int32_t sx = x - c.dx, sy = y - c.dy;
        Pixel expected;
        if (c.mode == 1)
          expected = patternAt((sx % kW + kW) % kW, (sy % kH + kH) % kH);
        else if (sx >= 0 && sx < kW && sy >= 0 && sy < kH)
          expected = patternAt(sx, sy);
        else
          expected = c.mode == 0 ? wide(0, 0, 0, 0) : wide(9, 8, 7, 255);
        ASSERT_EQ(at(x, y), expected) << c.dx << "," << c.dy << " mode " << c.mode << " at " << x << "," << y;
      }
    // Unlike the shapes, the pan leaves the host's working buffers allocated.
    EXPECT_NE(ipl.iplDstBuffer32.pixels.get(), nullptr);  // the pan keeps the host's buffers
  }
}

TEST_F(ShapesText, PanMaskSwitchAndMissingBuffers) {
  fillPattern();
  RVL_IPLAllocSrcBuffer32();
  RVL_Clear(0, 0, 0, 0);
  const std::vector<uint16_t> empty = layer();
  // Only the source exists here, so the pan returns and the cleared layer stays as it is.
  RVL_IPLPan(5, 0, 0, 0, 0, 0, 0, 0);  // no destination: nothing
  EXPECT_EQ(layer(), empty);
  RVL_IPLAllocDstBuffer32();
  maskLeftOf(60);
  // The last argument's low byte says whether the mask is used; 0x100 has low byte 0, so the
  // protected column 100 still gets the pattern back.
  RVL_IPLPan(0, 0, 0, 0, 0, 0, 0, 0x100);  // low byte 0: the mask is not asked
  EXPECT_EQ(at(100, 5), patternAt(100, 5));
  RVL_Clear(0, 0, 0, 0);
  RVL_IPLPan(0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(at(10, 5), patternAt(10, 5));
  // With mask use on, only the selected columns 0 to 59 are written, and column 100 stays as
  // cleared.
  EXPECT_EQ(at(100, 5)[3], 0);
  // Moved wholly off the page, or by extreme amounts: a transparent copy.
  RVL_IPLPan(INT_MIN, INT_MAX, 0, 0, 0, 0, 0, 0);
  // Extreme shifts in any mode must simply return; nothing is checked beyond not failing.
  RVL_IPLPan(INT_MAX, INT_MIN, 1, 0, 0, 0, 0, 0);
  RVL_IPLPan(INT_MAX, INT_MIN, 7, 0, 0, 0, 0, 0);
}

// ---- font dialog ---------------------------------------------------------------------------

platform::LogFont faceOf(const char* name, int32_t height) {
  platform::LogFont font{};
  font.height = height;
  font.weight = 700;
  // strcpy fits because every caller passes a short literal face name.
  std::strcpy(font.faceName, name);
  return font;
}

TEST_F(ShapesText, ChooseFontHeadlessTakesTheConfiguredFont) {
  const platform::LogFont configured = faceOf("DejaVu Serif", -30);
  platform::testing::setConfiguredFont(&configured);
  // With a configured font and no dialog hook, RVL_ChooseFont succeeds and copies that font byte
  // for byte into the engine font.
  EXPECT_NE(RVL_ChooseFont(), 0);
  EXPECT_EQ(std::memcmp(&geometry::state.engineFont, &configured, sizeof configured), 0);
  platform::testing::setConfiguredFont(nullptr);
  // The environment's fontconfig pattern, then the default.
  ::setenv("RAVELIN_FONT", "DejaVu Serif-15:bold:italic", 1);
  platform::LogFont font = platform::configuredFont();
  EXPECT_STREQ(font.faceName, "DejaVu Serif");
  // The pattern's size 15 becomes height −20, and bold and italic become weight 700 and italic 1.
  EXPECT_EQ(font.height, -20);
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.italic, 1);
  ::setenv("RAVELIN_FONT", ":pixelsize=11", 1);  // no family: the default
  // A pattern without a family falls back to DejaVu Sans at −16, weight 400, upright; the variable
  // is removed before the checks so no later test reads it.
  font = platform::configuredFont();
  ::unsetenv("RAVELIN_FONT");
  EXPECT_STREQ(font.faceName, "DejaVu Sans");
  EXPECT_EQ(font.height, -16);
  EXPECT_EQ(font.weight, 400);
  EXPECT_EQ(font.italic, 0);
}

struct DialogScript {
  // Each call consumes one queued error code; an empty queue acts as 0, a cancel.
  static inline std::vector<uint32_t> errors;  // one per call; 0xFFFFFFFF: choose "Chosen Face"
  static inline std::vector<uint32_t> flags;
  static inline std::vector<platform::LogFont> seen;
  // Records the request's flags and the font it offers, then either writes "Chosen Face" and
  // succeeds or reports the scripted error and returns 0.
  static int32_t dialog(platform::FontDialogRequest& request, uint32_t& error) {
    flags.push_back(request.flags);
    seen.push_back(*request.font);
    const uint32_t e = errors.empty() ? 0 : errors.front();
    if (!errors.empty()) errors.erase(errors.begin());
    if (e == 0xFFFFFFFF) {
      *request.font = faceOf("Chosen Face", -12);
      return 1;
    }
    error = e;
    return 0;
  }
};

// Error 0 is a cancel: one dialog with flags 0x41, result 0, the engine font kept, and the last
// error text left as it was.
TEST_F(ShapesText, ChooseFontCancelledKeepsTheFont) {
  geometry::state.engineFont = faceOf("Kept", -9);
  DialogScript::errors = {0};
  DialogScript::flags.clear();
  RVL_SetLastError("before");
  platform::testing::setFontDialogHook(&DialogScript::dialog);
  EXPECT_EQ(RVL_ChooseFont(), 0);
  EXPECT_STREQ(geometry::state.engineFont.faceName, "Kept");
  EXPECT_EQ(DialogScript::flags, std::vector<uint32_t>{0x41});
  EXPECT_STREQ(RVL_GetLastError(), "before");
}

TEST_F(ShapesText, ChooseFontFailureTextsAndSecondDialog) {
  struct Case {
    uint32_t error;
    const char* text;
  };
  // Each non-zero code maps to its own text, and a code without a name, such as 3, gives "Other
  // Error".
  const Case cases[] = {{0xFFFF, "Font Err: CDERR_DIALOGFAILURE"}, {2, "Font Err: CDERR_INITIALIZATION"},
                        {5, "Font Err: CDERR_LOADSTRFAILURE"},    {6, "Font Err: CDERR_FINDRESFAILURE"},
                        {7, "Font Err: CDERR_LOADRESFAILURE"},    {8, "Font Err: CDERR_LOCKRESFAILURE"},
                        {9, "Font Err: CDERR_MEMALLOCFAILURE"},   {10, "Font Err: CDERR_MEMLOCKFAILURE"},
                        {0x2001, "Font Err: CFERR_NOFONTS"},      {0x2002, "Font Err: CFERR_MAXLESSTHANMIN"},
                        {3, "Font Err: Other Error"}};
  platform::testing::setFontDialogHook(&DialogScript::dialog);
  for (const Case& c : cases) {
    geometry::state.engineFont = faceOf("Old", -9);
    DialogScript::errors = {c.error, 0xFFFFFFFF};
    DialogScript::flags.clear();
    DialogScript::seen.clear();
    EXPECT_EQ(RVL_ChooseFont(), 1);
    EXPECT_STREQ(RVL_GetLastError(), c.text);
    // After a failure a second dialog opens with flags 0x1 and a zeroed font, and its success
    // makes RVL_ChooseFont return 1 with the chosen face.
    EXPECT_EQ(DialogScript::flags, (std::vector<uint32_t>{0x41, 0x1}));
    ASSERT_EQ(DialogScript::seen.size(), 2u);
    const platform::LogFont zero{};
    EXPECT_EQ(std::memcmp(&DialogScript::seen[1], &zero, sizeof zero), 0);  // offered from a cleared font
    EXPECT_STREQ(geometry::state.engineFont.faceName, "Chosen Face");
  }
  // The second dialog failing too returns its 0 and leaves the font cleared.
  DialogScript::errors = {9, 9};
  // When the second dialog fails too, the result is 0 and the font stays zeroed.
  EXPECT_EQ(RVL_ChooseFont(), 0);
  EXPECT_EQ(geometry::state.engineFont.faceName[0], 0);
}

// ---- text ---------------------------------------------------------------------------------

TEST_F(ShapesText, TextWithoutAChosenFontDrawsInTheConfiguredFont) {
  if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLText(10, 20, 30, 4, 4, 0, 0, 0, 0, "Hello", 1);
  const std::vector<uint16_t> byDefault = layer();
  int32_t inked = 0;
  // Every fourth value is an alpha, so this counts the pixels the text touched.
  for (size_t i = 3; i < byDefault.size(); i += 4) inked += byDefault[i] != 0;
  EXPECT_GT(inked, 40);
  // The same as choosing the configured font.
  RVL_Clear(0, 0, 0, 0);
  // Choosing with no hook takes the configured font, and the text must then match the default
  // rendering exactly.
  EXPECT_NE(RVL_ChooseFont(), 0);
  RVL_IPLText(10, 20, 30, 4, 4, 0, 0, 0, 0, "Hello", 1);
  EXPECT_EQ(layer(), byDefault);
}

TEST_F(ShapesText, TextStaysInItsRectangleAndIgnoresTheMask) {
  if (!haveDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
  // 0x100 has a low byte of 0, so it draws like 0, without smoothing.
  for (int32_t smooth : {0, 1, 0x100}) {
    fillPattern();
    // Every third diagonal pixel is made transparent with a stray colour, to test how text treats
    // transparent pixels.
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        if ((x + y) % 3 == 0) set(x, y, wide(1, 2, 3, 0));
    const std::vector<uint16_t> before = layer();
    // maskLeftOf(0) protects every pixel, yet the text still draws.
    maskLeftOf(0);  // everything protected: text ignores it
    RVL_IPLAllocSrcBuffer32();
    // The rectangle starts at (40, 12): every pixel left of it or above it must stay identical.
    RVL_IPLText(250, 150, 50, 40, 12, 1, 2, 3, 4, "WWWWWWWWWWWWWWWWWWWW", smooth);
    const std::vector<uint16_t> after = layer();
    int32_t changed = 0, exact = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const size_t i = (size_t(y) * kW + size_t(x)) * 4;
        // (inside, a transparent pixel's colour is not kept through the 8-bit working source)
        const bool identical = std::equal(&after[i], &after[i] + 4, &before[i]);
        // A pixel that was transparent and still is counts as unchanged, even if its colour was
        // lost.
        const bool same = identical || (after[i + 3] == 0 && before[i + 3] == 0);
        if (x < 40 || y < 12) {
          ASSERT_TRUE(identical) << x << "," << y;
        }
        if (same) continue;
        ++changed;
        exact += at(x, y) == wide(250, 150, 50, 255);
      }
    EXPECT_GT(changed, 100) << smooth;
    EXPECT_GT(exact, 50) << smooth;
    // Without smoothing each changed pixel is exactly the text colour, fully opaque.
    if ((smooth & 0xFF) == 0) {
      EXPECT_EQ(exact, changed);  // plain text: whole pixels of the colour
    }
    // The mask is turned off here; the next pass turns it on again through maskLeftOf.
    RVL_EnableMask(0);
  }
}

TEST_F(ShapesText, TextBadInput) {
  const std::vector<uint16_t> before = layer();
  // Without a source buffer the text call returns and leaves the layer as it was.
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "no source buffer", 1);  // nothing without the source
  EXPECT_EQ(layer(), before);
  RVL_IPLAllocSrcBuffer32();
  // Null text, empty text and extreme positions must leave the layer as it was.
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, nullptr, 1);
  RVL_IPLText(1, 2, 3, INT_MAX, INT_MAX, 0, 0, 0, 0, "far away", 1);
  RVL_IPLText(1, 2, 3, INT_MIN, INT_MIN, 0, 0, 0, 0, "far away", 1);
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "", 1);
  EXPECT_EQ(layer(), before);
  std::string longText(10000, 'm');
  // Very long text, invalid UTF-8 bytes and an unknown face only have to return; nothing is
  // checked.
  RVL_IPLText(1, 2, 3, -30, -5, 0, 0, 0, 0, longText.c_str(), 1);
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "\xFF\xFE\xC3(", 0);
  geometry::state.engineFont = faceOf("No Such Face At All", -14);
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "best match", 1);
}

TEST_F(ShapesText, NothingWithoutAPageOrWorkingMemory) {
  // At 1000 bytes the 120 × 40 page's working copies cannot be allocated, so no shape draws
  // anything.
  rvl::testing::failAllocationsAbove(1000);
  RVL_IPLRectangle(1, 2, 3, 0, 0, 10, 10, 100);
  RVL_IPLEllipse(1, 2, 3, 0, 0, 10, 10, 100);
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 0, 0, 10, 10, "Linear");
  rvl::testing::clearAllocationFaults();
  EXPECT_EQ(at(5, 5)[3], 0);
  // With no page at all, each export must return without drawing.
  RVL_DeleteImage();
  RVL_IPLRectangle(1, 2, 3, 0, 0, 10, 10, 100);
  RVL_IPLEllipse(1, 2, 3, 0, 0, 10, 10, 100);
  RVL_IPLGradient(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 0, 0, 10, 10, "");
  RVL_IPLPan(1, 1, 0, 0, 0, 0, 0, 1);
  RVL_IPLText(1, 2, 3, 0, 0, 0, 0, 0, 0, "x", 1);
}

}  // namespace
}  // namespace rvl::test
