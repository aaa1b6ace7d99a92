// Added noise (its distributions, seeding and channels), despeckle, dust and scratches,
// and deinterlace.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "external/imaging/library.h"
#include "external/imaging/noise.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingNoise : public ::testing::Test {
 protected:
  void SetUp() override {
    IS3Initialize(0);
    ISE3SetNoiseSeed(11);
  }
};

Picture flat(uint32_t w, uint32_t h, uint32_t bpp, uint32_t value) {
  Picture p(w, h, bpp);
  p.fill([&](uint32_t, uint32_t, uint32_t) { return value; });
  return p;
}

using NoiseCall = std::function<uint32_t(Picture&, double amount, uint32_t monochrome, uint32_t mask)>;

struct Kind {
  const char* name;
  NoiseCall call;
  double standardDeviation;  // of the noise, in units of its scale
};

const Kind kKinds[] = {
    {"gaussian",
     [](Picture& p, double amount, uint32_t mono, uint32_t mask) {
       return ISE3AddGaussianNoise(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, amount, 0, 0, mono, mask);
     },
     1.0},
    {"uniform",
     [](Picture& p, double amount, uint32_t mono, uint32_t mask) {
       return ISE3AddUniformNoise(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, amount, 0, 0, mono, mask);
     },
     1.0 / std::sqrt(3.0)},
    {"negative exponential",
     [](Picture& p, double amount, uint32_t mono, uint32_t mask) {
       return ISE3AddNegativeExpNoise(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, amount, mono, mask);
     },
     1.0},
    {"rayleigh",
     [](Picture& p, double amount, uint32_t mono, uint32_t mask) {
       return ISE3AddRayleighNoise(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, amount, mono, mask);
     },
     std::sqrt((4 - std::numbers::pi) / 2)},
};

// On a mid-grey picture far from the clamps each kind's noise has mean 0 and its own
// spread: amount 12000 is a scale of 12 levels. Rounding to whole levels adds 1/12 to the
// variance.
TEST_F(ImagingNoise, DistributionsHaveTheirMeanAndSpread) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Picture p = flat(300, 200, 3, 128);
    ASSERT_EQ(kind.call(p, 12000, 0, 0), 1u);
    double sum = 0, squares = 0;
    const double n = 300.0 * 200 * 3;
    for (uint32_t y = 0; y < 200; ++y)
      for (uint32_t x = 0; x < 300; ++x)
        for (uint32_t c = 0; c < 3; ++c) {
          const double d = double(p.channel(x, y, c)) - 128;
          sum += d;
          squares += d * d;
        }
    const double expected = std::sqrt(std::pow(12 * kind.standardDeviation, 2) + 1.0 / 12);
    EXPECT_NEAR(sum / n, 0.0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n), expected, 0.02 * expected);
  }
}

// Uniform noise stays within its scale; a zero amount changes nothing; alpha (outside
// mask 7) is kept; monochrome noise moves every colour channel of a pixel alike.
TEST_F(ImagingNoise, RangeChannelsAndMonochrome) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Picture p = flat(64, 32, 4, 100);
    ASSERT_EQ(kind.call(p, 0, 0, 7), 1u);
    EXPECT_EQ(p.bytes, flat(64, 32, 4, 100).bytes);
    ASSERT_EQ(kind.call(p, 20000, 1, 7), 1u);
    int moved = 0;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(p.channel(x, y, 3), 100u);
        ASSERT_EQ(p.channel(x, y, 0), p.channel(x, y, 1));
        ASSERT_EQ(p.channel(x, y, 1), p.channel(x, y, 2));
        moved += p.channel(x, y, 0) != 100;
      }
    EXPECT_GT(moved, 64 * 32 / 2);
  }
  Picture p = flat(64, 32, 1, 100);
  ASSERT_EQ(kKinds[1].call(p, 5000, 0, 0), 1u);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      ASSERT_GE(p.channel(x, y, 0), 95u);
      ASSERT_LE(p.channel(x, y, 0), 105u);
    }
  EXPECT_TRUE(p.paddingIntact());
}

// The same seed gives the same noise; the next call, or another seed, different noise.
TEST_F(ImagingNoise, SeedDecides) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    auto noisy = [&](uint32_t seed) {
      ISE3SetNoiseSeed(seed);
      Picture p = flat(40, 30, 3, 128);
      kind.call(p, 8000, 0, 7);
      return p.bytes;
    };
    const auto first = noisy(5);
    EXPECT_EQ(noisy(5), first);
    EXPECT_NE(noisy(6), first);
    Picture again = flat(40, 30, 3, 128);
    kind.call(again, 8000, 0, 7);  // the generator moved on after the call for seed 6
    EXPECT_NE(again.bytes, noisy(6));
  }
}

TEST_F(ImagingNoise, BadArgumentsFailAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, std::function<uint32_t(Picture&)>> cases[] = {
      {"gaussian reserved 1", [](Picture& p) { return ISE3AddGaussianNoise(p.data(), p.width, p.height, 4, p.pitch, 10, 0, 1, 0, 7); }},
      {"uniform mean NaN", [&](Picture& p) { return ISE3AddUniformNoise(p.data(), p.width, p.height, 4, p.pitch, 10, kNaN, 0, 0, 7); }},
      {"gaussian amount -1", [](Picture& p) { return kKinds[0].call(p, -1, 0, 7); }},
      {"uniform amount NaN", [&](Picture& p) { return kKinds[1].call(p, kNaN, 0, 7); }},
      {"exponential amount inf", [&](Picture& p) { return kKinds[2].call(p, kInf, 0, 7); }},
      {"rayleigh mask 16", [](Picture& p) { return kKinds[3].call(p, 10, 0, 16); }},
      {"noise 2 bytes per pixel", [](Picture& p) { return ISE3AddRayleighNoise(p.data(), p.width, p.height, 2, p.pitch, 10, 0, 7); }},
      {"noise null", [](Picture& p) { return ISE3AddNegativeExpNoise(nullptr, p.width, p.height, 4, p.pitch, 10, 0, 7); }},
      {"despeckle mask 16", [](Picture& p) { return IS3DespeckleImage(p.data(), p.width, p.height, 4, p.pitch, 16); }},
      {"despeckle width 0", [](Picture& p) { return IS3DespeckleImage(p.data(), 0, p.height, 4, p.pitch, 7); }},
      {"deinterlace mode 0", [](Picture& p) { return IS3Deinterlace(p.data(), p.width, p.height, 4, p.pitch, 0); }},
      {"deinterlace mode 3", [](Picture& p) { return IS3Deinterlace(p.data(), p.width, p.height, 4, p.pitch, 3); }},
      {"deinterlace mode 9", [](Picture& p) { return IS3Deinterlace(p.data(), p.width, p.height, 4, p.pitch, 9); }},
      {"dust in place", [](Picture& p) { return ISE3DustAndScratches(p.data(), p.width, p.height, p.data(), 4, p.pitch, p.pitch, 1, 0, 1.0, 7); }},
      {"dust radius -1", [](Picture& p) {
         Picture d(p.width, p.height, 4);
         return ISE3DustAndScratches(p.data(), p.width, p.height, d.data(), 4, p.pitch, d.pitch, -1, 0, 1.0, 7);
       }},
      {"dust amount NaN", [&](Picture& p) {
         Picture d(p.width, p.height, 4);
         return ISE3DustAndScratches(p.data(), p.width, p.height, d.data(), 4, p.pitch, d.pitch, 1, 0, kNaN, 7);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture p = flat(5, 4, 4, 77);
    p.setChannel(2, 2, 0, 250);
    const Picture before = p;
    IS3Initialize(0);
    EXPECT_EQ(call(p), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(p.bytes, before.bytes);
  }
}

// Despeckle removes a value that stands out from all its neighbours, also in a corner
// (the edges mirror), and keeps edges, pairs and the unselected channels.
TEST_F(ImagingNoise, DespeckleRemovesIsolatedValuesOnly) {
  Picture p = flat(8, 6, 4, 50);
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 5; x < 8; ++x) p.setChannel(x, y, 1, 200);  // an edge in green
  p.setChannel(2, 2, 0, 250);                                      // a speckle in red
  p.setChannel(0, 0, 2, 0);                                        // a dark one in a corner, blue
  p.setChannel(2, 4, 2, 240);                                      // a pair in blue
  p.setChannel(3, 4, 2, 240);
  p.setChannel(4, 1, 3, 255);  // alpha, not selected
  Picture expected = p;
  expected.setChannel(2, 2, 0, 50);
  expected.setChannel(0, 0, 2, 50);
  ASSERT_EQ(IS3DespeckleImage(p.data(), p.width, p.height, 4, p.pitch, 7), 1u);
  EXPECT_EQ(p.bytes, expected.bytes);
}

// Dust and scratches: only values further than the threshold from the window's median
// move, by amount of the way.
TEST_F(ImagingNoise, DustAndScratchesHandChecked) {
  Picture src = flat(7, 7, 3, 100);
  src.setChannel(3, 3, 0, 200);  // 100 above the median
  src.setChannel(1, 1, 1, 130);  // 30 above
  auto run = [&](int32_t threshold, double amount) {
    Picture dst(7, 7, 3);
    EXPECT_EQ(ISE3DustAndScratches(src.data(), 7, 7, dst.data(), 3, src.pitch, dst.pitch, 1, threshold, amount, 7), 1u);
    return dst;
  };
  Picture all = run(0, 1.0);
  EXPECT_EQ(all.channel(3, 3, 0), 100u);
  EXPECT_EQ(all.channel(1, 1, 1), 100u);
  Picture some = run(50, 0.5);
  EXPECT_EQ(some.channel(3, 3, 0), 150u);
  EXPECT_EQ(some.channel(1, 1, 1), 130u);
  Picture none = run(255, 1.0);
  Picture clamped = run(1000, 1.0);
  for (uint32_t y = 0; y < 7; ++y)
    for (uint32_t x = 0; x < 7; ++x)
      for (uint32_t c = 0; c < 3; ++c) {
        ASSERT_EQ(none.channel(x, y, c), src.channel(x, y, c));
        ASSERT_EQ(clamped.channel(x, y, c), src.channel(x, y, c));
      }
}

// Deinterlace rebuilds one field: copies of the row above, or means of both neighbours.
TEST_F(ImagingNoise, DeinterlaceRebuildsOneField) {
  auto rows = [](std::vector<uint32_t> values) {
    Picture p(3, uint32_t(values.size()), 1);
    p.fill([&](uint32_t, uint32_t y, uint32_t) { return values[y]; });
    return p;
  };
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> expected;
  };
  const std::vector<uint32_t> source = {10, 20, 31, 40, 50, 60};
  for (const Case& c : {Case{1, {10, 10, 31, 31, 50, 50}}, Case{5, {10, 21, 31, 41, 50, 50}},
                        Case{2, {20, 20, 20, 40, 40, 60}}, Case{6, {20, 20, 30, 40, 50, 60}}}) {
    SCOPED_TRACE(c.mode);
    Picture p = rows(source);
    ASSERT_EQ(IS3Deinterlace(p.data(), p.width, p.height, 1, p.pitch, c.mode), 1u);
    EXPECT_EQ(p.bytes, rows(c.expected).bytes);
  }
  Picture one = rows({7});
  ASSERT_EQ(IS3Deinterlace(one.data(), 3, 1, 1, one.pitch, 2), 1u);
  EXPECT_EQ(one.bytes, rows({7}).bytes);
}

}  // namespace
}  // namespace rvl::test
