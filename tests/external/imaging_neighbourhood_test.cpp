// Motion blurs (linear, spin, zoom), the bilateral filter, the box sharpen and the unsharp
// mask of the imaging library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "external/imaging/effects.h"
#include "external/imaging/library.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingNeighbourhood : public ::testing::Test {
 protected:
  // Calls IS3Initialize(0) before every test, so each test begins with the same initialisation
  // call.
  void SetUp() override { IS3Initialize(0); }
};

// Each channel value is the top byte of a linear congruential state, advanced once per value in
// the order fill visits them.
Picture randomPicture(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed) {
  Picture p(w, h, bpp);
  uint32_t state = seed;
  p.fill([&](uint32_t, uint32_t, uint32_t) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  });
  return p;
}

using Call = std::function<uint32_t(Picture& src, Picture& dst)>;

Call motion(double angle, double length, int32_t trail, uint32_t kind) {
  // The destination is assumed to share the source's size and bytes per pixel; only its pitch is
  // passed.
  return [=](Picture& s, Picture& d) {
    return ISE3MotionBlur(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, s.bytesPerPixel, angle, length,
                          trail, kind);
  };
}
Call bilateral(int32_t radius, double sigma, uint32_t options) {
  // The fixed 0 goes to the argument that the "bilateral reserved 1" case shows must be 0. The
  // direct-filter test uses options 7 for per-channel guides and 135 for the luma guide.
  return [=](Picture& s, Picture& d) {
    return ISE40_BilateralFilterImage(s.data(), s.width, s.height, s.pitch, s.bytesPerPixel, d.data(), d.pitch,
                                      radius, 0, sigma, options);
  };
}
Call boxSharpen(int32_t radius, double amount, uint32_t mask = 7) {
  // ISE3SharpenImage takes bytes per pixel before the two pitches, unlike the other calls.
  return [=](Picture& s, Picture& d) {
    return ISE3SharpenImage(s.data(), s.width, s.height, d.data(), s.bytesPerPixel, s.pitch, d.pitch, radius, amount,
                            mask);
  };
}
Call unsharp(int32_t threshold, double amount, double radius, uint32_t mask = 7) {
  // The threshold comes first, then the amount, then a radius that may be fractional.
  return [=](Picture& s, Picture& d) {
    return IS3UnsharpMaskImage(s.data(), s.width, s.height, s.bytesPerPixel, s.pitch, d.data(), d.pitch, threshold,
                               amount, radius, mask);
  };
}

// A picture of one colour stays that colour under every call, on odd and tiny sizes.
TEST_F(ImagingNeighbourhood, FlatPictureStaysFlat) {
  // Lengths of 1e9 and 1e6 and a bilateral radius of 100 reach far beyond these pictures, so the
  // edge handling is exercised too.
  const std::pair<const char*, Call> calls[] = {
      {"linear", motion(30, 7.5, 0, kMotionLinear)},   {"linear trail", motion(-100, 40, 100, kMotionLinear)},
      {"spin", motion(0, 12, 0, kMotionSpin)},         {"spin 360", motion(0, 1e9, 50, kMotionSpin)},
      {"zoom", motion(0, 15, 0, kMotionZoom)},         {"zoom 1000", motion(0, 1e6, 100, kMotionZoom)},
      {"bilateral luma", bilateral(3, 12.5, 135)},     {"bilateral channels", bilateral(100, 0.1, 15)},
      {"box sharpen", boxSharpen(4, 1.0)},             {"unsharp", unsharp(0, 5.0, 3.0)},
      {"unsharp wide", unsharp(0, 1.0, 40.0)},
  };
  struct Size {
    uint32_t w, h;
  };
  // Covers a single pixel, an odd size and a two-pixel-wide column, at 1, 3 and 4 bytes per pixel.
  for (uint32_t bpp : {1u, 3u, 4u})
    for (Size size : {Size{1, 1}, Size{13, 7}, Size{2, 9}})
      for (const auto& [name, call] : calls) {
        SCOPED_TRACE(testing::Message() << name << " bpp " << bpp << " " << size.w << "x" << size.h);
        Picture src(size.w, size.h, bpp), dst(size.w, size.h, bpp);
        // The channels hold 90, 130, 170 and 210, so a call that mixed channels would change the
        // result.
        src.fill([](uint32_t, uint32_t, uint32_t c) { return 90 + 40 * c; });
        ASSERT_EQ(call(src, dst), 1u);
        for (uint32_t y = 0; y < size.h; ++y)
          for (uint32_t x = 0; x < size.w; ++x)
            for (uint32_t c = 0; c < bpp; ++c) ASSERT_EQ(dst.channel(x, y, c), src.channel(x, y, c));
        // Also checks that the destination's row padding, as Picture tracks it, was left alone.
        EXPECT_TRUE(dst.paddingIntact());
      }
}

// Linear motion blur of length 2 at angle 0 takes three samples at −1, 0 and +1 pixels:
// a three-wide horizontal box; at 90 degrees a vertical one; with trail 100 the samples
// lie at −2, −1 and 0 (behind the pixel, back along the angle).
TEST_F(ImagingNeighbourhood, LinearMotionHandChecked) {
  Picture src(7, 5, 1), dst(7, 5, 1);
  src.fill([](uint32_t x, uint32_t y, uint32_t) { return x * 10 + y * 90; });
  // The expected value is three samples, starting at offset (dx0, dy0) and stepping by (dx1, dy1),
  // each clamped to the picture's edge, then averaged and rounded half up. For trail 100, (−2, 0,
  // 1, 0) samples x − 2, x − 1 and x.
  auto expectBox = [&](int dx0, int dy0, int dx1, int dy1) {
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 7; ++x) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
          const int sx = std::clamp(int(x) + dx0 + k * dx1, 0, 6), sy = std::clamp(int(y) + dy0 + k * dy1, 0, 4);
          sum += src.channel(uint32_t(sx), uint32_t(sy), 0);
        }
        ASSERT_EQ(dst.channel(x, y, 0), uint32_t(std::floor(sum / 3 + 0.5))) << x << "," << y;
      }
  };
  ASSERT_EQ(motion(0, 2, 0, kMotionLinear)(src, dst), 1u);
  expectBox(-1, 0, 1, 0);
  ASSERT_EQ(motion(90, 2, 0, kMotionLinear)(src, dst), 1u);
  // The samples y + 1, y and y − 1 form the same set either way, so this doesn't fix which
  // direction 90 degrees points.
  expectBox(0, 1, 0, -1);
  ASSERT_EQ(motion(0, 2, 100, kMotionLinear)(src, dst), 1u);
  expectBox(-2, 0, 1, 0);
  ASSERT_EQ(motion(45, 0, 0, kMotionLinear)(src, dst), 1u);  // length 0 copies
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 7; ++x) ASSERT_EQ(dst.channel(x, y, 0), src.channel(x, y, 0));
}

// Spin and zoom move nothing at the centre. Spin keeps a picture that depends only on the
// distance from the centre (smooth rings) and blurs fine spokes; zoom keeps smooth spokes
// and blurs fine rings.
TEST_F(ImagingNeighbourhood, SpinAndZoomFollowTheirPaths) {
  // A 61 × 61 picture, whose centre pixel is (30, 30).
  const uint32_t n = 61;
  const double c = 30;
  auto radial = [&](double (*f)(double)) {
    Picture p(n, n, 1);
    // Values are 127.5 + 120·f, so any f in −1..1 keeps them within 7..248.
    p.fill([&](uint32_t x, uint32_t y, uint32_t) { return uint32_t(std::lround(127.5 + 120 * f(std::hypot(x - c, y - c)))); });
    return p;
  };
  auto angular = [&](double (*f)(double)) {
    Picture p(n, n, 1);
    p.fill([&](uint32_t x, uint32_t y, uint32_t) { return uint32_t(std::lround(127.5 + 120 * f(std::atan2(y - c, x - c)))); });
    return p;
  };
  // Smooth rings change by 4 levels per pixel of distance (120 / 30). Fine rings repeat every 2π ≈
  // 6.3 pixels, and fine spokes make sixteen light and dark cycles around the centre.
  Picture smoothRings = radial([](double d) { return d / 30 - 0.5; });
  Picture fineRings = radial([](double d) { return std::cos(d); });
  Picture smoothSpokes = angular([](double a) { return std::cos(2 * a); });
  Picture fineSpokes = angular([](double a) { return std::cos(16 * a); });
  // The largest change between 8 and 28 pixels from the centre.
  auto largestChange = [&](Picture& a, Picture& b) {
    uint32_t largest = 0;
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x)
        if (std::hypot(x - c, y - c) >= 8 && std::hypot(x - c, y - c) <= 28)
          largest = std::max(largest, uint32_t(std::abs(int(a.channel(x, y, 0)) - int(b.channel(x, y, 0)))));
    return largest;
  };
  Picture dst(n, n, 1);
  for (Picture* p : {&smoothRings, &fineRings, &smoothSpokes, &fineSpokes})
    for (uint32_t kind : {kMotionSpin, kMotionZoom}) {
      ASSERT_EQ(motion(0, 20, 0, kind)(*p, dst), 1u);
      // The centre pixel must be unchanged by both kinds on all four pictures.
      EXPECT_EQ(dst.channel(30, 30, 0), p->channel(30, 30, 0));
    }
  ASSERT_EQ(motion(0, 20, 0, kMotionSpin)(smoothRings, dst), 1u);
  // Spinning barely alters smooth rings (at most 3 levels) but must move fine spokes by 60 or
  // more; zoom is checked the other way round below.
  EXPECT_LE(largestChange(smoothRings, dst), 3u);
  ASSERT_EQ(motion(0, 20, 0, kMotionSpin)(fineSpokes, dst), 1u);
  EXPECT_GE(largestChange(fineSpokes, dst), 60u);
  ASSERT_EQ(motion(0, 20, 0, kMotionZoom)(smoothSpokes, dst), 1u);
  EXPECT_LE(largestChange(smoothSpokes, dst), 3u);
  ASSERT_EQ(motion(0, 20, 0, kMotionZoom)(fineRings, dst), 1u);
  EXPECT_GE(largestChange(fineRings, dst), 60u);
}

// The bilateral filter against the direct sum over the window in double precision. With a
// tiny sigma nothing moves; a clean step keeps both its sides; otherwise the levels'
// interpolation stays within three levels of the exact filter.
TEST_F(ImagingNeighbourhood, BilateralMatchesTheDirectFilter) {
  // The reference weighs every pixel of the (2r + 1)² window, with edges clamped, by a Gaussian of
  // the guide difference alone; distance carries no weight.
  auto direct = [](Picture& s, int r, double sigma, bool luma, uint32_t x, uint32_t y, uint32_t c) {
    auto guide = [&](uint32_t px, uint32_t py) {
      if (!luma) return double(s.channel(px, py, c));
      // A luma guide with weights 77, 150 and 29, which sum to 256; adding 128 rounds before the
      // shift by 8.
      return double((77 * s.channel(px, py, 0) + 150 * s.channel(px, py, 1) + 29 * s.channel(px, py, 2) + 128) >> 8);
    };
    double weights = 0, sum = 0;
    for (int j = -r; j <= r; ++j)
      for (int i = -r; i <= r; ++i) {
        const uint32_t px = uint32_t(std::clamp(int(x) + i, 0, int(s.width) - 1));
        const uint32_t py = uint32_t(std::clamp(int(y) + j, 0, int(s.height) - 1));
        const double d = guide(px, py) - guide(x, y);
        const double w = std::exp(-d * d / (2 * sigma * sigma));
        weights += w;
        sum += w * s.channel(px, py, c);
      }
    return sum / weights;
  };
  // A ramp, and steps of 30 to 100 levels, both with noise of up to 15 levels: the
  // filter's own work.
  uint32_t state = 3;
  auto noise = [&] {
    state = state * 1664525u + 1013904223u;
    // The top four bits of the state give noise of 0 to 15 levels.
    return state >> 28;
  };
  Picture ramp(40, 30, 3), steps(40, 30, 3);
  // Ramp values reach at most 117 + 58 + 40 + 15 = 230 and step values at most 90 + 70 + 20 + 15 =
  // 195, so neither clips at 255.
  ramp.fill([&](uint32_t x, uint32_t y, uint32_t c) { return x * 3 + y * 2 + c * 20 + noise(); });
  steps.fill([&](uint32_t x, uint32_t y, uint32_t c) { return (x / 10) * 30 + (y / 15) * 70 + c * 10 + noise(); });
  for (Picture* src : {&ramp, &steps})
    for (bool luma : {false, true})
      for (double sigma : {2.0, 6.0, 12.5, 25.0}) {
        SCOPED_TRACE(testing::Message() << (src == &ramp ? "ramp" : "steps") << " luma " << luma << " sigma " << sigma);
        Picture dst(40, 30, 3);
        ASSERT_EQ(bilateral(3, sigma, luma ? 135 : 7)(*src, dst), 1u);
        double worst = 0;
        for (uint32_t y = 0; y < 30; ++y)
          for (uint32_t x = 0; x < 40; ++x)
            for (uint32_t c = 0; c < 3; ++c)
              worst = std::max(worst, std::abs(dst.channel(x, y, c) - direct(*src, 3, sigma, luma, x, y, c)));
        // Three levels of error are allowed for the filter's interpolation between levels.
        EXPECT_LE(worst, 3.0);
      }
  Picture& src = ramp;
  Picture dst(40, 30, 3);
  // With sigma 0.1, a neighbour one level away weighs e^−50 against the centre's 1, so every pixel
  // keeps its own value.
  ASSERT_EQ(bilateral(5, 0.1, 7)(src, dst), 1u);
  EXPECT_EQ(dst.bytes, [&] {
    Picture copy = src;
    return copy.bytes;
  }());
  Picture step(20, 10, 1);
  step.fill([](uint32_t x, uint32_t, uint32_t) { return x < 10 ? 30u : 220u; });
  Picture kept(20, 10, 1);
  // The two sides differ by 190 levels. With sigma 15 the other side's weight is e^(−190²/450) ≈
  // e^−80, so even a radius-8 window across the step leaves both sides as they were.
  ASSERT_EQ(bilateral(8, 15.0, 1)(step, kept), 1u);
  EXPECT_EQ(kept.bytes, step.bytes);
}

// The box sharpen by hand: a 3 × 3 picture with 90 in the middle and 0 around; at the
// centre the box mean is 10, so 90 + (90 − 10) = 170; a corner's window (edges repeated)
// holds the centre once, so 0 − 10 clamps to 0. Amount 0.5 moves half as far.
TEST_F(ImagingNeighbourhood, BoxSharpenHandChecked) {
  Picture src(3, 3, 1), dst(3, 3, 1);
  src.fill([](uint32_t x, uint32_t y, uint32_t) { return x == 1 && y == 1 ? 90u : 0u; });
  ASSERT_EQ(boxSharpen(1, 1.0, 15)(src, dst), 1u);
  EXPECT_EQ(dst.channel(1, 1, 0), 170u);
  EXPECT_EQ(dst.channel(0, 0, 0), 0u);
  // Radius 0 still gives 130 = 90 + 0.5 × (90 − 10) at the centre, the same box mean of 10 as
  // radius 1.
  ASSERT_EQ(boxSharpen(0, 0.5, 15)(src, dst), 1u);
  EXPECT_EQ(dst.channel(1, 1, 0), 130u);
  ASSERT_EQ(boxSharpen(1, 7.0, 15)(src, dst), 1u);  // amount taken as 1
  EXPECT_EQ(dst.channel(1, 1, 0), 170u);
}

// The unsharp mask overshoots on both sides of a step, leaves differences within the
// threshold alone, and copies with radius 0 or amount 0.
TEST_F(ImagingNeighbourhood, UnsharpMaskSharpensSteps) {
  Picture src(16, 4, 3), dst(16, 4, 3);
  src.fill([](uint32_t x, uint32_t, uint32_t) { return x < 8 ? 80u : 160u; });
  // The blur of radius 1.5 spreads the step over a few pixels on each side, while x = 0 and x = 15
  // must stay exactly at 80 and 160.
  ASSERT_EQ(unsharp(0, 1.0, 1.5)(src, dst), 1u);
  EXPECT_LT(dst.channel(7, 1, 0), 80u);
  EXPECT_GT(dst.channel(8, 1, 0), 160u);
  EXPECT_EQ(dst.channel(0, 1, 0), 80u);
  EXPECT_EQ(dst.channel(15, 1, 0), 160u);
  // Threshold 255 exceeds any difference here, so nothing changes. Amount 0, radius 0 and a
  // negative radius also copy, and none of them is reported as an error.
  for (const Call& copying : {unsharp(255, 1.0, 1.5), unsharp(0, 0.0, 1.5), unsharp(0, 1.0, 0.0), unsharp(0, 1.0, -3)}) {
    ASSERT_EQ(copying(src, dst), 1u);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        for (uint32_t c = 0; c < 3; ++c) ASSERT_EQ(dst.channel(x, y, c), src.channel(x, y, c));
  }
}

TEST_F(ImagingNeighbourhood, BadArgumentsFailAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // These cases cover out-of-range and non-finite values, unknown kinds and options, a nonzero
  // reserved argument and shared or overlapping buffers. A length of 1e9 and a radius of 100 were
  // accepted in the flat-picture test.
  const std::pair<const char*, Call> cases[] = {
      {"motion length -1", motion(0, -1, 0, kMotionLinear)},
      {"motion length NaN", motion(0, kNaN, 0, kMotionSpin)},
      {"motion length inf", motion(0, kInf, 0, kMotionZoom)},
      {"motion angle NaN", motion(kNaN, 3, 0, kMotionLinear)},
      {"motion kind 3", motion(0, 3, 0, 3)},
      {"motion in place",
       [](Picture&, Picture& d) {
         // The source and the destination are the same buffer.
         return ISE3MotionBlur(d.data(), d.width, d.height, d.pitch, d.data(), d.pitch, 4, 0, 3, 0, 0);
       }},
      {"motion 2 bytes per pixel",
       [](Picture& s, Picture& d) {
         // 2 bytes per pixel is rejected, while 1, 3 and 4 are accepted in the flat-picture test.
         return ISE3MotionBlur(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 2, 0, 3, 0, 0);
       }},
      {"bilateral radius -1", bilateral(-1, 5, 7)},
      {"bilateral sigma 0", bilateral(1, 0, 7)},
      {"bilateral sigma NaN", bilateral(1, kNaN, 7)},
      {"bilateral option 16", bilateral(1, 5, 16)},
      {"bilateral option 256", bilateral(1, 5, 256 + 7)},
      {"bilateral reserved 1",
       [](Picture& s, Picture& d) {
         return ISE40_BilateralFilterImage(s.data(), s.width, s.height, s.pitch, 4, d.data(), d.pitch, 1, 1, 5, 7);
       }},
      {"bilateral overlapping",
       [](Picture&, Picture& d) {
         // The source starts at the destination's second row and spans two rows, so the two
         // buffers overlap.
         return ISE40_BilateralFilterImage(d.at(0, 1), d.width, 2, d.pitch, 4, d.data(), d.pitch, 1, 0, 5, 7);
       }},
      {"box sharpen radius -1", boxSharpen(-1, 1.0)},
      {"box sharpen amount NaN", boxSharpen(1, kNaN)},
      {"box sharpen mask 16", boxSharpen(1, 1.0, 16)},
      {"unsharp amount NaN", unsharp(0, kNaN, 1)},
      {"unsharp radius NaN", unsharp(0, 1, kNaN)},
      {"unsharp mask 16", unsharp(0, 1, 1, 16)},
      {"unsharp in place",
       [](Picture&, Picture& d) {
         return IS3UnsharpMaskImage(d.data(), d.width, d.height, 4, d.pitch, d.data(), d.pitch, 0, 1, 1, 7);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    // Two different random 5 × 4 four-byte pictures, copied beforehand so a write to either one
    // shows.
    Picture src = randomPicture(5, 4, 4, 3), dst = randomPicture(5, 4, 4, 4);
    const Picture srcBefore = src, dstBefore = dst;
    // Re-initialised for each case, as SetUp does once for the whole test.
    IS3Initialize(0);
    EXPECT_EQ(call(src, dst), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(src.bytes, srcBefore.bytes);
    EXPECT_EQ(dst.bytes, dstBefore.bytes);
  }
}

}  // namespace
}  // namespace rvl::test
