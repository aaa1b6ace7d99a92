/*
 * Tests the imaging library's solid rectangle, transparent rectangle and ellipse drawing calls on
 * small pictures whose every byte starts as a background value. Each drawing call is wrapped in a
 * Call closure over a Picture, so one table of cases can run at 1, 3 and 4 bytes per pixel.
 * coverage reduces a picture to rows of symbols that are compared with hand-worked expectations.
 * Every test starts from IS3Initialize, and the bad-argument loop calls it again per case so
 * IS3GetLastError reports only the call under test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "external/imaging/drawing.h"
#include "external/imaging/library.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingDrawing : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

constexpr uint32_t kColour = 0x44332211;  // bytes 0x11, 0x22, 0x33, 0x44
// 0x70 differs from each byte of kColour, so no pixel can read as both '#' and '.'.
constexpr uint8_t kBackground = 0x70;

// The fill callback ignores x, y and channel, so padding aside every channel of every pixel starts
// at kBackground.
Picture blank(uint32_t w, uint32_t h, uint32_t bpp) {
  Picture p(w, h, bpp);
  p.fill([](uint32_t, uint32_t, uint32_t) { return kBackground; });
  return p;
}

// The picture as rows of '#' (every channel holds the colour's byte) and '.' (every
// channel the background); anything else shows as '?'.
std::vector<std::string> coverage(Picture& p) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < p.height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < p.width; ++x) {
      bool painted = true, untouched = true;
      for (uint32_t c = 0; c < p.bytesPerPixel; ++c) {
        // Channel c is checked against byte c of kColour (0x11, 0x22, 0x33, 0x44), so a 1-byte
        // pixel needs 0x11 and only a 4-byte pixel checks alpha 0x44.
        painted &= p.channel(x, y, c) == ((kColour >> (8 * c)) & 0xFF);
        untouched &= p.channel(x, y, c) == kBackground;
      }
      // '?' marks a pixel that was only partly written or blended, which neither full match
      // catches.
      row += painted ? '#' : untouched ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

using Call = std::function<uint32_t(Picture&)>;

// The closure captures the bounds by value, so the Call can outlive its arguments and be run on
// several pictures.
Call solidRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  return [=](Picture& p) {
    return IS40_FillSolidRect(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, l, t, r, b,
                              kColour);
  };
}
Call transparentRect(int32_t l, int32_t t, int32_t r, int32_t b, double opacity) {
  return [=](Picture& p) {
    // The rectangle is rebuilt inside the closure on each run, so the pointer passed stays valid
    // for the whole call.
    const int32_t rect[4] = {l, t, r, b};
    return IS3FillTransparentRectOnImage(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch,
                                         rect, kColour, opacity, 0);
  };
}
// The defaults draw a filled, fully opaque ellipse with outline 0 through the version 4 call;
// version 3 is always passed 2 as its last argument.
Call ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t fill = 1,
             double opacity = 1.0, uint32_t outline = 0, bool version4 = true) {
  return [=](Picture& p) {
    auto draw = version4 ? IS40_DrawEllipseOnImage : IS3DrawEllipseOnImage;
    return draw(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, kColour, cx, cy, rx, ry,
                fill, opacity, outline, 0, version4 ? 0 : 2);
  };
}

// Each case must return 0, set kBadArgument and leave every byte, padding included, as it was.
TEST_F(ImagingDrawing, BadArgumentsFailAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::pair<const char*, Call> cases[] = {
      {"rect null",
       [](Picture& p) {
         return IS40_FillSolidRect(nullptr, p.width, p.height, 4, p.pitch, 0, 0, 1, 1, 0);
       }},
      {"rect 2 bytes per pixel",
       [](Picture& p) {
         return IS40_FillSolidRect(p.data(), p.width, p.height, 2, p.pitch, 0, 0, 1, 1, 0);
       }},
      {"rect height 0",
       [](Picture& p) {
         return IS40_FillSolidRect(p.data(), p.width, 0, 4, p.pitch, 0, 0, 1, 1, 0);
       }},
      {"rect short pitch",
       [](Picture& p) {
         // The pitch is one byte short of a 4-byte row, so rows would overlap.
         return IS40_FillSolidRect(p.data(), p.width, p.height, 4, 4 * p.width - 1, 0, 0, 1, 1, 0);
       }},
      {"transparent rect null rectangle",
       [](Picture& p) {
         return IS3FillTransparentRectOnImage(p.data(), p.width, p.height, 4, p.pitch, nullptr, 0,
                                              0.5, 0);
       }},
      {"transparent rect NaN opacity", transparentRect(0, 0, 2, 2, kNaN)},
      {"ellipse radius x 0", ellipse(2, 2, 0, 2)},
      {"ellipse radius y -1", ellipse(2, 2, 2, -1, 1, 1.0, 0, false)},
      {"ellipse NaN opacity", ellipse(2, 2, 2, 2, 1, kNaN)},
      {"ellipse 8 bytes per pixel",
       [](Picture& p) {
         // Halving the width keeps width × pixel size at 3 × 8 = 24, as for the 6-pixel 4-byte
         // picture, so the pixel size is the only bad argument.
         return IS3DrawEllipseOnImage(p.data(), p.width / 2, p.height, 8, p.pitch, 0, 1, 1, 1, 1, 1,
                                      1.0, 0, 0, 0);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture p = blank(6, 4, 4);
    // The copy is taken before the call so any write, even into row padding, shows up in the byte
    // comparison.
    const Picture before = p;
    // Resetting here keeps an error set by an earlier case from satisfying the check on
    // IS3GetLastError.
    IS3Initialize(0);
    EXPECT_EQ(call(p), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(p.bytes, before.bytes);
  }
}

// Corners included, clipped to the picture; reversed or wholly outside rectangles draw
// nothing and succeed.
TEST_F(ImagingDrawing, RectangleCoverage) {
  struct Case {
    const char* name;
    int32_t l, t, r, b;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"inside", 1, 1, 3, 2, {".....", ".###.", ".###.", "....."}},
      {"one pixel", 4, 3, 4, 3, {".....", ".....", ".....", "....#"}},
      {"over the top left", -2, -2, 1, 1, {"##...", "##...", ".....", "....."}},
      {"over the bottom right", 3, 2, 10, 10, {".....", ".....", "...##", "...##"}},
      {"whole range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"#####", "#####", "#####", "#####"}},
      {"right of the picture", 5, 0, 7, 3, {".....", ".....", ".....", "....."}},
      {"above the picture", 0, -5, 4, -1, {".....", ".....", ".....", "....."}},
      {"reversed", 3, 1, 1, 2, {".....", ".....", ".....", "....."}},
  };
  for (uint32_t bpp : {1u, 3u, 4u})
    for (const Case& tc : cases) {
      SCOPED_TRACE(testing::Message() << tc.name << " bpp " << bpp);
      for (bool solid : {true, false}) {
        Picture p = blank(5, 4, bpp);
        // At opacity 1.0 the transparent fill must cover exactly what the solid fill covers.
        const Call call = solid ? solidRect(tc.l, tc.t, tc.r, tc.b)
                                : transparentRect(tc.l, tc.t, tc.r, tc.b, 1.0);
        // A non-zero return means success, including for the cases that draw nothing.
        ASSERT_NE(call(p), 0u);
        EXPECT_EQ(coverage(p), tc.expected);
        // Checks that no call writes past width × bytes per pixel into the row padding.
        EXPECT_TRUE(p.paddingIntact());
      }
    }
  // A picture of one pixel.
  Picture one = blank(1, 1, 4);
  // (1, 1) lies just outside a 1 × 1 picture, so the call succeeds and changes nothing.
  ASSERT_NE(solidRect(1, 1, 1, 1)(one), 0u);
  EXPECT_EQ(coverage(one), std::vector<std::string>{"."});
  ASSERT_NE(solidRect(0, 0, 0, 0)(one), 0u);
  EXPECT_EQ(coverage(one), std::vector<std::string>{"#"});
}

// opacity 0.5 averages (rounding half up) every channel, alpha too; 0 or below draws
// nothing, 1 or above sets the colour.
TEST_F(ImagingDrawing, TransparentRectangleBlends) {
  struct Case {
    double opacity;
    uint8_t expected[4];
  };
  // Under (100, 0, 255, 0x44) and the colour (0x11, 0x22, 0x33, 0x44) = (17, 34, 51, 68).
  const Case cases[] = {
      {0.5, {59, 17, 153, 68}},  // (17 + 100 + 1) / 2, (34 + 0 + 1) / 2, (51 + 255 + 1) / 2
      {0.25, {79, 9, 204, 68}},  // (17 + 3 × 100) / 4 = 79.25, 8.5 → 9, 204
      {0.0, {100, 0, 255, 68}}, {-3.0, {100, 0, 255, 68}},
      {1.0, {17, 34, 51, 68}},  {7.5, {17, 34, 51, 68}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.opacity);
    Picture p(3, 2, 4);
    const uint8_t under[4] = {100, 0, 255, 68};
    p.fill([&](uint32_t, uint32_t, uint32_t c) { return under[c]; });
    // The one-pixel rectangle at (1, 0) is blended, and its neighbours (0, 0) and (1, 1) must keep
    // the underlying values.
    ASSERT_NE(transparentRect(1, 0, 1, 0, tc.opacity)(p), 0u);
    for (uint32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(p.channel(1, 0, c), tc.expected[c]) << "channel " << c;
      EXPECT_EQ(p.channel(0, 0, c), under[c]);
      EXPECT_EQ(p.channel(1, 1, c), under[c]);
    }
  }
}

// Pixel centres inside (x − cx)² / rx² + (y − cy)² / ry² ≤ 1, worked by hand.
TEST_F(ImagingDrawing, EllipseCoverage) {
  struct Case {
    const char* name;
    uint32_t w, h;
    Call call;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // rx 3, ry 2: rows ±1 reach |dx|² ≤ 9 × 3 / 4 = 6.75, so 2 either side.
      {"filled 3 x 2",
       7,
       7,
       ellipse(3, 3, 3, 2),
       {".......", "...#...", ".#####.", "#######", ".#####.", "...#...", "......."}},
      {"version 3, mode 2",
       7,
       7,
       ellipse(3, 3, 3, 2, 1, 1.0, 0, false),
       {".......", "...#...", ".#####.", "#######", ".#####.", "...#...", "......."}},
      // Centre on the corner, radius 2: a quarter of the disc.
      {"clipped at the corner", 3, 3, ellipse(0, 0, 2, 2), {"###", "##.", "#.."}},
      // Circle of radius 3 less the circle of radius 2.
      {"outline",
       7,
       7,
       ellipse(3, 3, 3, 3, 0, 1.0, 1),
       {"...#...", ".##.##.", ".#...#.", "#.....#", ".#...#.", ".##.##.", "...#..."}},
      {"outline width 0 is 1",
       7,
       7,
       ellipse(3, 3, 3, 3, 0, 1.0, 0),
       {"...#...", ".##.##.", ".#...#.", "#.....#", ".#...#.", ".##.##.", "...#..."}},
      {"outline wider than the radius fills",
       7,
       7,
       ellipse(3, 3, 3, 3, 0, 1.0, 5),
       {"...#...", ".#####.", ".#####.", "#######", ".#####.", ".#####.", "...#..."}},
      {"radius 1", 3, 3, ellipse(1, 1, 1, 1), {".#.", "###", ".#."}},
      {"one pixel picture", 1, 1, ellipse(0, 0, 1, 1), {"#"}},
      {"one pixel picture, centre outside", 1, 1, ellipse(0, 2, 1, 1), {"."}},
      {"wholly outside", 4, 3, ellipse(-10, 1, 5, 5), {"....", "....", "...."}},
      {"huge radii", 3, 2, ellipse(1, 1, INT_MAX, INT_MAX), {"###", "###"}},
      {"far centre, huge radius", 3, 2, ellipse(INT_MIN, 0, INT_MAX, 1), {"...", "..."}},
  };
  for (uint32_t bpp : {1u, 3u, 4u})
    for (const Case& tc : cases) {
      SCOPED_TRACE(testing::Message() << tc.name << " bpp " << bpp);
      // The picture is rebuilt for each case and pixel size, so the same Call closure runs on
      // fresh bytes each time.
      Picture p = blank(tc.w, tc.h, bpp);
      ASSERT_NE(tc.call(p), 0u);
      EXPECT_EQ(coverage(p), tc.expected);
      EXPECT_TRUE(p.paddingIntact());
    }
}

TEST_F(ImagingDrawing, EllipseBlendsByOpacity) {
  // With one byte per pixel only channel 0 is compared, against kColour's low byte 17.
  Picture p(3, 3, 1);
  p.fill([](uint32_t, uint32_t, uint32_t) { return 200; });
  ASSERT_NE(ellipse(1, 1, 1, 1, 1, 0.5)(p), 0u);  // (17 + 200 + 1) / 2 = 109
  EXPECT_EQ(p.channel(1, 1, 0), 109u);
  // (1, 0) lies on the radius-1 disc, as in the "radius 1" coverage case, while the corner (0, 0)
  // lies outside it.
  EXPECT_EQ(p.channel(1, 0, 0), 109u);
  EXPECT_EQ(p.channel(0, 0, 0), 200u);
  // Opacity 0 still succeeds but leaves the earlier blend of 109 untouched.
  ASSERT_NE(ellipse(1, 1, 1, 1, 1, 0.0)(p), 0u);
  EXPECT_EQ(p.channel(1, 1, 0), 109u);
}

}  // namespace
}  // namespace rvl::test
