// The statistical filters against a direct reference: every window gathered pixel by
// pixel (edges repeated) and its statistic computed in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "external/imaging/library.h"
#include "external/imaging/statistics.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

// Each test in this file starts with IS3Initialize(0), called from SetUp.
class ImagingStatistics : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

// Fills the picture from a 32-bit linear congruential state, advanced once per value in fill's
// order and wrapping modulo 2^32. The top eight bits (state >> 24) give each value, 0 to 255. The
// same size, depth and seed always rebuild the same picture, so a failure reproduces exactly.
Picture randomPicture(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed) {
  Picture p(w, h, bpp);
  uint32_t state = seed;
  p.fill([&](uint32_t, uint32_t, uint32_t) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  });
  return p;
}

using Filter = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, int32_t,
                            uint32_t) noexcept;

// Only the source's width, height, bytes per pixel and pitch are passed, so dst must be made with
// the same size and depth. Radius and mask go through unchanged.
uint32_t run(Filter f, Picture& src, Picture& dst, int32_t radius, uint32_t mask) {
  return f(src.data(), src.width, src.height, dst.data(), src.bytesPerPixel, src.pitch, dst.pitch, radius, mask);
}

// The exact statistic of a window's values, as a real number before rounding.
using Statistic = std::function<double(std::vector<double>&)>;

// Sums the values, then divides by the count. Every window passed here holds (2r + 1)² values with
// r at least 1, so the count is never zero.
double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / double(v.size());
}

// One filter under test, paired with its double-precision reference and a name for the trace.
struct Row {
  const char* name;
  Filter filter;
  Statistic statistic;
};

const Row kFilters[] = {
    {"arithmetic", ISE3ArithmeticMeanFilter, [](std::vector<double>& v) { return mean(v); }},
    {"geometric", ISE3GeometricMeanFilter,
     [](std::vector<double>& v) {
       // Every value is shifted up by 1 before the logarithm and back down after, so a 0 in the
       // window stays finite. For example, {0, 3} gives exp((log 1 + log 4) / 2) − 1 = 2 − 1 = 1.
       double logs = 0;
       for (double x : v) logs += std::log(x + 1);
       return std::exp(logs / double(v.size())) - 1;
     }},
    {"harmonic", ISE3HarmonicMeanFilter,
     [](std::vector<double>& v) {
       // The same +1 shift keeps the reciprocal of a 0 finite. For example, {0, 3} gives 2 / (1 +
       // 1/4) − 1 = 0.6.
       double inverse = 0;
       for (double x : v) inverse += 1 / (x + 1);
       return double(v.size()) / inverse - 1;
     }},
    {"maximum", ISE3MaximumFilter, [](std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }},
    {"minimum", ISE3MinimumFilter, [](std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }},
    {"midpoint", ISE3MidpointFilter,
     [](std::vector<double>& v) {
       // (min + max + 1) / 2 rounded down: half a level below the rounded-up mean.
       return std::floor((*std::min_element(v.begin(), v.end()) + *std::max_element(v.begin(), v.end()) + 1) / 2);
     }},
    {"median", ISE3MedianCutImage,
     [](std::vector<double>& v) {
       // nth_element reorders the window in place, which is why a Statistic takes a non-const
       // vector. Every window has an odd count, (2r + 1)², so index size / 2 is the true middle,
       // for example 4 of 9.
       std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
       return v[v.size() / 2];
     }},
};

// Every filter, on pictures of 1, 3 and 4 bytes per pixel, odd and tiny sizes, radii 0
// (3 × 3) to 3 and one far beyond the picture, against the reference. The rounding of a
// mean that lies within a thousandth of a half-level may go either way.
TEST_F(ImagingStatistics, FiltersMatchTheDirectReference) {
  struct Size {
    uint32_t w, h;
  };
  // Seven filters, three depths, three sizes and four radii give 252 runs, each checked at every
  // channel of every pixel.
  for (const Row& row : kFilters)
    for (uint32_t bpp : {1u, 3u, 4u})
      for (Size size : {Size{9, 7}, Size{1, 1}, Size{2, 5}})
        for (int32_t radius : {0, 1, 3, 1 << 30}) {
          SCOPED_TRACE(testing::Message() << row.name << " bpp " << bpp << " " << size.w << "x" << size.h
                                          << " radius " << radius);
          // The seed w × 31 + bpp differs between sizes and depths, so each run gets other data.
          // dst is a fresh picture of the same shape.
          Picture src = randomPicture(size.w, size.h, bpp, size.w * 31 + bpp), dst(size.w, size.h, bpp);
          // Mask 15 sets the bits of all four channels, and a return of 1 is success.
          ASSERT_EQ(run(row.filter, src, dst, radius, 15), 1u);
          EXPECT_TRUE(dst.paddingIntact());
          // This is the reference radius. 0 becomes 1 (the 3 × 3 window), and 1 << 30 becomes
          // max(w, h), for example 9 for the 9 × 7 picture, giving a 19 × 19 window. With repeated
          // edges a larger window weights edge pixels more in the means, so the filter is expected
          // to cut the radius at this same value.
          const int r = int(std::clamp<int64_t>(radius, 1, std::max(size.w, size.h)));
          for (uint32_t y = 0; y < size.h; ++y)
            for (uint32_t x = 0; x < size.w; ++x)
              for (uint32_t c = 0; c < bpp; ++c) {
                std::vector<double> window;
                // Gathers the window row by row, clamping each coordinate into the picture so edge
                // pixels repeat. At x = 0 with i = −2, column 0 is read.
                for (int j = -r; j <= r; ++j)
                  for (int i = -r; i <= r; ++i)
                    window.push_back(src.channel(uint32_t(std::clamp<int>(int(x) + i, 0, int(size.w) - 1)),
                                                 uint32_t(std::clamp<int>(int(y) + j, 0, int(size.h) - 1)), c));
                const double exact = row.statistic(window);
                // This is rounding half up, the result every filter must give away from a
                // half-level.
                const double nearest = std::floor(exact + 0.5);
                const double got = dst.channel(x, y, c);
                // For an exact value such as 12.4996, either 12 or 13 passes. Any other exact
                // value must match its half-up rounding.
                if (std::abs(exact - std::floor(exact) - 0.5) < 1e-3)
                  ASSERT_LE(std::abs(got - exact), 0.5 + 1e-3) << x << "," << y << " channel " << c;
                else
                  ASSERT_EQ(got, nearest) << x << "," << y << " channel " << c << " exact " << exact;
              }
        }
}

// A picture of one value keeps it under every filter; the means give it back exactly
// (the tabled logarithms and reciprocals round nowhere near a half-level).
TEST_F(ImagingStatistics, FlatPictureStaysFlat) {
  // Values 0, 1, 254 and 255 test the ends of the range, where the +1 shift of the geometric and
  // harmonic means matters. Radius 5 is nearly the 6-row height, so most windows are largely
  // repeated edges.
  for (const Row& row : kFilters)
    for (uint32_t value : {0u, 1u, 127u, 254u, 255u}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << value);
      Picture src(11, 6, 4), dst(11, 6, 4);
      src.fill([&](uint32_t, uint32_t, uint32_t) { return value; });
      ASSERT_EQ(run(row.filter, src, dst, 5, 15), 1u);
      for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 11; ++x)
          for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(dst.channel(x, y, c), value);
    }
}

// The channel mask: unselected channels are the source's; 0 selects the colours.
TEST_F(ImagingStatistics, ChannelMaskCopiesTheOthers) {
  // Each filter runs twice on the same source. The mask 15 run gives the expected values of the
  // filtered channels, and the second run uses the mask under test.
  for (const Row& row : kFilters)
    for (uint32_t mask : {0u, 1u, 10u}) {
      SCOPED_TRACE(testing::Message() << row.name << " mask " << mask);
      Picture src = randomPicture(8, 8, 4, 5), all(8, 8, 4), some(8, 8, 4);
      ASSERT_EQ(run(row.filter, src, all, 2, 15), 1u);
      ASSERT_EQ(run(row.filter, src, some, 2, mask), 1u);
      // Mask 0 counts as 7, the three colour bits, so alpha is copied. Mask 10 sets bits 1 and 3,
      // so green and alpha are filtered while red and blue come from src.
      const uint32_t selected = mask == 0 ? 7u : mask;
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
          for (uint32_t c = 0; c < 4; ++c)
            ASSERT_EQ(some.channel(x, y, c), ((selected >> c) & 1u) ? all.channel(x, y, c) : src.channel(x, y, c));
    }
}

// A large picture runs in stripes on several threads: the result is the same as the
// reference at a few probes, whatever the stripes.
TEST_F(ImagingStatistics, LargePictureMatchesTheReferenceAtProbes) {
  // A 700 × 500 RGB picture, filtered with radius 2 and mask 7. The same dst is reused for every
  // filter.
  const uint32_t w = 700, h = 500;
  Picture src = randomPicture(w, h, 3, 9), dst(w, h, 3);
  for (const Row& row : kFilters) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(run(row.filter, src, dst, 2, 7), 1u);
    // The probes are a corner, the middle, the right edge and the bottom row, covering edge
    // clamping and the interior. The 0.5 tolerance accepts either rounding here.
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{350u, 249u}, std::pair{699u, 250u}, std::pair{3u, 499u}})
      for (uint32_t c = 0; c < 3; ++c) {
        std::vector<double> window;
        for (int j = -2; j <= 2; ++j)
          for (int i = -2; i <= 2; ++i)
            window.push_back(src.channel(uint32_t(std::clamp<int>(int(x) + i, 0, int(w) - 1)),
                                         uint32_t(std::clamp<int>(int(y) + j, 0, int(h) - 1)), c));
        const double exact = row.statistic(window);
        EXPECT_LE(std::abs(dst.channel(x, y, c) - exact), 0.5 + 1e-3) << x << "," << y;
      }
  }
}

TEST_F(ImagingStatistics, BadArgumentsFailAndTouchNothing) {
  struct Case {
    const char* name;
    std::function<uint32_t(Filter, Picture&, Picture&)> call;
  };
  // There are nine refused calls: null pointers, two bytes per pixel, zero height, a source pitch
  // one byte short of 5 × 4, radius −1, and mask 16 (a bit past alpha). The last two cases pass a
  // destination that is the source, or one whose row 1 is also the source's first row. Each must
  // return 0.
  const Case cases[] = {
      {"null src", [](Filter f, Picture& s, Picture& d) { return f(nullptr, s.width, s.height, d.data(), 4, s.pitch, d.pitch, 1, 15); }},
      {"null dst", [](Filter f, Picture& s, Picture& d) { return f(s.data(), s.width, s.height, nullptr, 4, s.pitch, d.pitch, 1, 15); }},
      {"2 bytes per pixel", [](Filter f, Picture& s, Picture& d) { return f(s.data(), s.width, s.height, d.data(), 2, s.pitch, d.pitch, 1, 15); }},
      {"height 0", [](Filter f, Picture& s, Picture& d) { return f(s.data(), s.width, 0, d.data(), 4, s.pitch, d.pitch, 1, 15); }},
      {"short pitch", [](Filter f, Picture& s, Picture& d) { return f(s.data(), s.width, s.height, d.data(), 4, s.width * 4 - 1, d.pitch, 1, 15); }},
      {"radius -1", [](Filter f, Picture& s, Picture& d) { return run(f, s, d, -1, 15); }},
      {"mask 16", [](Filter f, Picture& s, Picture& d) { return run(f, s, d, 1, 16); }},
      {"in place", [](Filter f, Picture&, Picture& d) { return f(d.data(), d.width, d.height, d.data(), 4, d.pitch, d.pitch, 1, 15); }},
      {"overlapping by a row", [](Filter f, Picture&, Picture& d) { return f(d.at(0, 1), d.width, 2, d.data(), 4, d.pitch, d.pitch, 1, 15); }},
  };
  for (const Row& row : kFilters)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << row.name << " " << c.name);
      Picture src = randomPicture(5, 4, 4, 3), dst = randomPicture(5, 4, 4, 4);
      // Copies are taken before the call. dst holds random data rather than zeros, so any partial
      // write would show in the byte comparison.
      const Picture srcBefore = src, dstBefore = dst;
      IS3Initialize(0);
      EXPECT_EQ(c.call(row.filter, src, dst), 0u);
      EXPECT_EQ(IS3GetLastError(), kBadArgument);
      EXPECT_EQ(src.bytes, srcBefore.bytes);
      EXPECT_EQ(dst.bytes, dstBefore.bytes);
    }
}

}  // namespace
}  // namespace rvl::test
