// The colour adjustments and warps the host calls directly: HSL and HSV shifts of any
// buffer, the photo enhancement, the displacement by a script's bump map, the RGB24 blur
// and the point-to-point push.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <fstream>
#include <vector>

#include "effects/adjust.h"
#include "page/colour_space.h"
#include "support/data_path.h"
#include "support/effect_support.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Concatenates the RGBA quadruples in list order, so pixel i occupies bytes 4i to 4i+3.
std::vector<uint8_t> pixels(std::initializer_list<Rgba> list) {
  std::vector<uint8_t> out;
  for (const Rgba& p : list) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Primaries, grey, black, white and a near-yellow, with alphas from 0 to 255, so the tests also
// check that alpha passes through unchanged.
const std::vector<Rgba> kColours = {{255, 0, 0, 255}, {12, 200, 99, 7}, {128, 128, 128, 0}, {0, 0, 0, 255},
                                    {255, 255, 255, 30}, {250, 251, 3, 128}};

// With zero shifts each adjustment must match a trip into its colour model and back through the
// shared converters. The alpha must be kept, and the return value is the width argument, 1 here.
TEST(ColourAdjust, ZeroShiftsGiveTheRoundTripOfTheColourModel) {
  for (const Rgba& c : kColours) {
    std::vector<uint8_t> hsl(c.begin(), c.end()), hsv(c.begin(), c.end());
    EXPECT_EQ(RVL_ProcessBuffer_HSLAdjust(hsl.data(), 1, 1, 0, 0, 0), 1);
    EXPECT_EQ(RVL_ProcessBuffer_HSVAdjust(hsv.data(), 1, 1, 0, 0, 0), 1);
    double h, s, l;
    uint8_t r, g, b;
    rgbToHsl(c[0], c[1], c[2], &h, &s, &l);
    hslToRgb(h, s, l, &r, &g, &b);
    EXPECT_EQ(hsl, (std::vector<uint8_t>{r, g, b, c[3]}));
    rgbToHsv(c[0], c[1], c[2], &h, &s, &l);
    // The test passes 0 in place of any negative hue that rgbToHsv reports.
    hsvToRgb(h < 0 ? 0 : h, s, l, &r, &g, &b);
    EXPECT_EQ(hsv, (std::vector<uint8_t>{r, g, b, c[3]}));
  }
}

TEST(ColourAdjust, ShiftsMoveHueSaturationAndLightness) {
  auto hsl = [](Rgba c, int hue, int sat, int light) {
    std::vector<uint8_t> p(c.begin(), c.end());
    RVL_ProcessBuffer_HSLAdjust(p.data(), 1, 1, hue, sat, light);
    return p;
  };
  auto hsv = [](Rgba c, int hue, int sat, int value) {
    std::vector<uint8_t> p(c.begin(), c.end());
    RVL_ProcessBuffer_HSVAdjust(p.data(), 1, 1, hue, sat, value);
    return p;
  };
  // Red turned half a turn either way becomes cyan.
  EXPECT_EQ(hsl({255, 0, 0, 9}, 180, 0, 0), (std::vector<uint8_t>{0, 255, 255, 9}));
  EXPECT_EQ(hsl({255, 0, 0, 9}, -180, 0, 0), (std::vector<uint8_t>{0, 255, 255, 9}));
  // Lightness -100 gives black whatever the hue and saturation shifts are.
  EXPECT_EQ(hsl({12, 200, 99, 77}, 40, 30, -100), (std::vector<uint8_t>{0, 0, 0, 77}));
  // (White and the grey come back through truncation, a unit low at most.)
  const auto white = hsl({12, 200, 99, 77}, 0, 0, 100);
  for (int c = 0; c < 3; ++c) EXPECT_GE(white[c], 254);
  const auto grey = hsv({90, 90, 90, 5}, 120, 100, 0);  // grey stays grey
  EXPECT_TRUE(grey[0] == grey[1] && grey[1] == grey[2] && grey[0] >= 89 && grey[3] == 5);
  EXPECT_EQ(hsv({255, 0, 0, 5}, 120, 0, 0), (std::vector<uint8_t>{0, 255, 0, 5}));
  // Shifts of many turns are the same as their remainder; nothing overflows.
  EXPECT_EQ(hsl({12, 200, 99, 77}, 720 + 180, 0, 0), hsl({12, 200, 99, 77}, 180, 0, 0));
  // A hue shift equals its remainder modulo 360. Saturation and lightness shifts past the range
  // act as 100 or -100, and INT_MIN must not overflow.
  EXPECT_EQ(hsv({12, 200, 99, 77}, INT_MIN, INT_MAX, INT_MIN), hsv({12, 200, 99, 77}, INT_MIN % 360, 100, -100));
  EXPECT_EQ(hsl({12, 200, 99, 77}, INT_MAX, INT_MIN, INT_MAX), hsl({12, 200, 99, 77}, INT_MAX % 360, -100, 100));
}

TEST(ColourAdjust, RowsAreWidthPixelsAndBadSizesDoNothing) {
  std::vector<uint8_t> p = pixels({{255, 0, 0, 1}, {0, 255, 0, 2}, {0, 0, 255, 3}, {9, 9, 9, 4}});
  const std::vector<uint8_t> before = p;
  // A zero height, a negative width or a null buffer leave the pixels alone, yet the width is
  // still returned.
  EXPECT_EQ(RVL_ProcessBuffer_HSLAdjust(p.data(), 2, 0, 180, 0, 0), 2);
  EXPECT_EQ(RVL_ProcessBuffer_HSLAdjust(p.data(), -2, 2, 180, 0, 0), -2);
  EXPECT_EQ(RVL_ProcessBuffer_HSVAdjust(nullptr, 2, 2, 180, 0, 0), 2);
  EXPECT_EQ(p, before);
  // With width 2 and height 1, only the first two pixels change: red becomes cyan and green
  // becomes magenta.
  EXPECT_EQ(RVL_ProcessBuffer_HSLAdjust(p.data(), 2, 1, 180, 0, 0), 2);  // the first row only
  EXPECT_EQ(p, pixels({{0, 255, 255, 1}, {255, 0, 255, 2}, {0, 0, 255, 3}, {9, 9, 9, 4}}));
}

TEST(BlurMoreBuffer, RadiusIsAFifthAndFailuresKeepTheBuffer) {
  std::vector<uint8_t> picture(9 * 7 * 3);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 37 % 251);
  auto blurred = [&](int radius, int amount) {
    std::vector<uint8_t> b = picture;
    RVL_BlurMoreBufferRGB24(b.data(), 9, 7, radius, amount);
    return b;
  };
  // The radius is divided by 5 in integer arithmetic, so 4 acts like 0.
  EXPECT_EQ(blurred(4, 100), blurred(0, 100));  // 4 div 5 = 0
  EXPECT_NE(blurred(10, 100), blurred(4, 100));
  // Amount 0 keeps the picture, and blurring a uniform buffer leaves it uniform.
  EXPECT_EQ(blurred(10, 0), picture);
  std::vector<uint8_t> flat(9 * 7 * 3, 77);
  RVL_BlurMoreBufferRGB24(flat.data(), 9, 7, 20, 100);
  EXPECT_EQ(flat, std::vector<uint8_t>(9 * 7 * 3, 77));
  // A null buffer must return without touching memory.
  RVL_BlurMoreBufferRGB24(nullptr, 9, 7, 20, 100);
  RVL_SetLastError("");
  // The error text is cleared first, so the message checked below must come from this failed
  // allocation, which leaves the buffer as it was.
  rvl::testing::failNextAllocations(1);
  EXPECT_EQ(blurred(10, 100), picture);
  rvl::testing::clearAllocationFaults();
  EXPECT_STREQ(RVL_GetLastError(), "BlurMoreBuffer Excpt");
}

class WarpTest : public EffectPage {
 protected:
  // An opaque page: premultiplying changes nothing, so only the warp moves pixels.
  void opaquePage(int w, int h) {
    usePage(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(2, x, y, {uint16_t(x * 9 << 8), uint16_t(y * 9 << 8), 0x6400, 0xFF00});
    RVL_IPLUpdateSrcBuffer32();
  }
};

TEST_F(WarpTest, PushMovesTheContentAtTheStartToTheEnd) {
  opaquePage(24, 24);
  const auto before = layer();
  // Pushing a point onto itself moves nothing.
  RVL_WarpPointToPoint(5, 5, 5, 5);
  EXPECT_EQ(layer(), before);
  RVL_WarpPointToPoint(8, 10, 12, 10);
  // After the push from (8, 10) to (12, 10), the end point holds the start point's colour, with
  // red 8 × 9 << 8 and green 10 × 9 << 8.
  EXPECT_EQ(at(2, 12, 10), (Pixel64{uint16_t(8 * 9 << 8), uint16_t(10 * 9 << 8), 0x6400, 0xFF00}));
  EXPECT_EQ(at(2, 0, 0), (Pixel64{0, 0, 0x6400, 0xFF00}));  // beyond the reach
  // Once the destination buffer is freed, a further push leaves the layer unchanged.
  RVL_IPLFreeDstBuffer32();
  const auto pushed = layer();
  RVL_WarpPointToPoint(1, 1, 20, 20);
  EXPECT_EQ(layer(), pushed);
}

TEST_F(WarpTest, DisplacementFollowsTheScriptsMap) {
  opaquePage(40, 30);
  const auto before = layer();
  // A missing script and a null path both leave the layer unchanged.
  RVL_IPLDisplacementBummp("/no/such/script.fxs", 10.0, 0);
  EXPECT_EQ(layer(), before);
  RVL_IPLDisplacementBummp(nullptr, 10.0, 0);
  EXPECT_EQ(layer(), before);
  // A flat map displaces nothing.
  Scratch scratch;
  const std::string flat = scratch.path("flat.fxs");
  // A single solid colour gives a map without slope, so even strength 25 moves nothing.
  std::ofstream(flat) << "RAVELIN-FXSCRIPT 1\nsize 16 16\nsolid color=#808080\n";
  RVL_IPLDisplacementBummp(flat.c_str(), 25.0, 0);
  EXPECT_EQ(layer(), before);
  // Waves do, and a failed allocation reports and keeps the layer.
  const std::string waves = dataPath("fxscripts/displace_waves.fxs");
  RVL_SetLastError("");
  // One failed allocation keeps the layer and sets the error. The same call with no fault then
  // moves pixels.
  rvl::testing::failNextAllocations(1);
  RVL_IPLDisplacementBummp(waves.c_str(), 10.0, 0);
  rvl::testing::clearAllocationFaults();
  EXPECT_EQ(layer(), before);
  EXPECT_STREQ(RVL_GetLastError(), "IPLDisplacementBump Excpt");
  RVL_IPLDisplacementBummp(waves.c_str(), 10.0, 0);
  EXPECT_NE(layer(), before);
}

TEST_F(WarpTest, PhotoPopChangesTheLayerAndReportsTheSaturationStep) {
  opaquePage(16, 16);
  const auto before = layer();
  // 1 reports success, and the returned value is what the test name calls the saturation step.
  EXPECT_EQ(RVL_IPLPhotoPop(600, 70.0, 0), 1);
  const auto once = layer();
  EXPECT_NE(once, before);
  // The page is rebuilt so that the run with the last argument 1 starts from the same pixels as
  // the first run.
  usePage(16, 16);
  opaquePage(16, 16);
  EXPECT_EQ(RVL_IPLPhotoPop(600, 70.0, 1), 1);
  EXPECT_NE(layer(), once);  // the extra contrast pass
  // Without the source buffer the call returns 0.
  RVL_IPLFreeSrcBuffer32();
  EXPECT_EQ(RVL_IPLPhotoPop(600, 70.0, 0), 0);
}

}  // namespace
}  // namespace rvl::test
