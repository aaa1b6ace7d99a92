// The geometric effects of the effect-script library (distortion.h): each run through the
// library's operations on a blue-first picture, with the slot values as the engine sets
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "external/fxscript/distortion.h"
#include "external/fxscript/effect_families.h"
#include "external/fxscript/fxscript.h"
#include "support/engine_fixture.h"

namespace rvl::fxscript {
namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;

class FxDistortion : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FXR_Finish();
  }
  void TearDown() override {
    FXR_Finish();
    EngineTest::TearDown();
  }
};

struct Slot {
  int32_t slot, value;
};

// Runs effect number over the picture with the slots set in order; the run's result.
int32_t run(Bytes& picture, int32_t w, int32_t h, int32_t number, const std::vector<Slot>& slots) {
  if (!FXR_Initialize() || !FXR_AddEffect(number, 1)) return -1;
  for (const Slot& s : slots) FXR_SetEffectValue(0, s.slot, s.value);
  const int32_t done = FXR_ExecuteScriptOnImage(picture.data(), w, h);
  FXR_Finish();
  return done;
}

Pixel at(const Bytes& p, int32_t w, int32_t x, int32_t y) {
  const uint8_t* q = &p[(size_t(y) * w + x) * 4];
  return {q[0], q[1], q[2], q[3]};
}

// Every pixel different: bytes from its position.
Bytes distinct(int32_t w, int32_t h) {
  Bytes p(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(x * 7 + 1);
      q[1] = uint8_t(y * 11 + 2);
      q[2] = uint8_t((x * 13 + y * 5) & 255);
      q[3] = uint8_t(100 + (x + y) % 100);
    }
  return p;
}

// Pixel (x, y) as (10 x, 10 y, 50, 255): a bilinear sample at point (sx, sy) (centres at
// +0.5) gives 10 (sx - 0.5) and 10 (sy - 0.5), rounded.
Bytes ramps(int32_t w, int32_t h) {
  Bytes p(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      q[0] = uint8_t(10 * x);
      q[1] = uint8_t(10 * y);
      q[2] = 50;
      q[3] = 255;
    }
  return p;
}

TEST_F(FxDistortion, RegisteredWithUniqueNumbers) {
  const std::pair<int32_t, const char*> expected[] = {
      {kTwirlEffect, "Twirl"}, {kSineDistortionEffect, "Sine Distortion"}, {kKaleidoscopeEffect, "Kaleidoscope"},
      {kWavesEffect, "Waves"}, {kZoomEffect, "Zoom"},                       {kTiltEffect, "Tilt"},
      {kScratchEffect, "Scratch"}, {kDividerEffect, "Divider"},             {kCarpetEffect, "Carpet"},
      {kGlassEffect, "Glass"}, {kVoxelEffect, "Voxel"},                     {kSeamlessEffect, "Seamless"},
  };
  const std::set<int32_t> numbers = {6, 13, 49, 16, 50, 54, 56, 17, 18, 39, 22, 52};
  std::set<int32_t> seen;
  for (const auto& [number, name] : expected) {
    const EffectEntry* entry = findEffect(number);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(std::string(entry->name), name);
    seen.insert(number);
  }
  EXPECT_EQ(seen, numbers);
  std::vector<int32_t> all = effectNumbers();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Zero angle, zero amplitude, one segment, scale 100, tilt 0, density 0, shift 0, tiles as
// large as the picture, strength 0, blocks of 1, border 0: the picture comes back as it was.
TEST_F(FxDistortion, NeutralValuesLeaveThePicture) {
  const std::pair<int32_t, std::vector<Slot>> cases[] = {
      {kTwirlEffect, {{3, 0}, {4, 50}, {5, 50}, {7, 1}}},
      {kSineDistortionEffect, {{3, 0}, {4, 0}, {5, 3}, {6, 3}, {9, 1}}},
      {kSineDistortionEffect, {{3, 5}, {4, 5}, {5, 0}, {6, 0}, {9, 1}}},
      {kKaleidoscopeEffect, {{3, 5}, {4, 5}, {5, 1}, {6, 0}}},
      {kWavesEffect, {{3, 100}, {4, 0}, {6, 30}, {5, 1}}},
      {kWavesEffect, {{3, 0}, {4, 50}, {6, 30}, {5, 0}}},
      {kZoomEffect, {{3, 100}, {4, 300}, {5, -200}, {7, 1}}},
      {kTiltEffect, {{3, 0}, {4, 0}}},
      {kScratchEffect, {{3, 9}, {4, 0}, {5, 100}, {6, 30}}},
      {kScratchEffect, {{3, 9}, {4, 50}, {5, 0}, {6, 30}}},
      {kDividerEffect, {{3, 4}, {4, 0}}},
      {kDividerEffect, {{3, 1}, {4, 30}}},
      {kDividerEffect, {{3, 4}, {4, 100}}},  // a whole height round
      {kCarpetEffect, {{3, 0}, {4, 20}}},
      {kGlassEffect, {{3, 5}, {4, 0}, {5, 3}}},
      {kVoxelEffect, {{3, 1}}},
      {kSeamlessEffect, {{3, 0}}},
  };
  for (const auto& [number, slots] : cases) {
    SCOPED_TRACE(number);
    const Bytes original = distinct(13, 9);
    Bytes picture = original;
    ASSERT_EQ(run(picture, 13, 9, number, slots), 1);
    EXPECT_EQ(picture, original);
  }
}

// The effects that copy whole pixels, pixel by pixel against their formulas.
TEST_F(FxDistortion, PixelCopyingEffects) {
  constexpr int32_t w = 20, h = 12;
  const Bytes original = distinct(w, h);
  {
    SCOPED_TRACE("carpet 3 x 5");
    Bytes p = original;
    ASSERT_EQ(run(p, w, h, kCarpetEffect, {{3, 3}, {4, 5}}), 1);
    auto m = [](int32_t v, int32_t t) { return v % (2 * t) < t ? v % (2 * t) : 2 * t - 1 - v % (2 * t); };
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(at(p, w, x, y), at(original, w, m(x, 3), m(y, 5))) << x << "," << y;
  }
  {
    SCOPED_TRACE("voxel 6");
    Bytes p = original;
    ASSERT_EQ(run(p, w, h, kVoxelEffect, {{3, 6}}), 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(at(p, w, x, y), at(original, w, std::min(x / 6 * 6 + 3, w - 1), std::min(y / 6 * 6 + 3, h - 1)))
            << x << "," << y;
  }
  {
    SCOPED_TRACE("divider 3 strips, 25 % down");
    Bytes p = original;
    ASSERT_EQ(run(p, w, h, kDividerEffect, {{3, 3}, {4, 25}}), 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool moved = x >= 6 && x < 13;  // strip 1: columns 20/3 .. 40/3 - 1
        ASSERT_EQ(at(p, w, x, y), at(original, w, x, moved ? (y - 3 + h) % h : y)) << x << "," << y;
      }
  }
  {
    SCOPED_TRACE("kaleidoscope of two mirrored halves about the centre");
    Bytes p = original;
    ASSERT_EQ(run(p, w, h, kKaleidoscopeEffect, {{3, w / 2}, {4, h / 2}, {5, 2}, {6, 0}}), 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(at(p, w, x, y), at(original, w, x, y < h / 2 ? y : h - 1 - y));
  }
  {
    SCOPED_TRACE("kaleidoscope of four repeated quarters");
    // Quarter k (counter-clockwise from the top right) shows the top-right quarter turned
    // on by k quarter turns: its pixel turned back by k quarter turns.
    constexpr int32_t n = 8;
    const Bytes square = distinct(n, n);
    Bytes p = square;
    ASSERT_EQ(run(p, n, n, kKaleidoscopeEffect, {{3, n / 2}, {4, n / 2}, {5, 4}, {6, 1}}), 1);
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        double qx = x + 0.5 - n / 2, qy = n / 2 - (y + 0.5);  // y up
        const int quarters = qx > 0 ? (qy > 0 ? 0 : 3) : (qy > 0 ? 1 : 2);
        for (int q = 0; q < quarters; ++q) {
          const double t = qx;
          qx = qy;
          qy = -t;
        }
        ASSERT_GT(qx, 0);
        ASSERT_GT(qy, 0);
        ASSERT_EQ(at(p, n, x, y), at(square, n, int32_t(n / 2 + qx), int32_t(n / 2 - qy))) << x << "," << y;
      }
  }
  {
    SCOPED_TRACE("zoom 200 % about the centre, nearest");
    Bytes p = original;
    ASSERT_EQ(run(p, w, h, kZoomEffect, {{3, 200}, {4, 0}, {5, 0}, {7, 0}}), 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(at(p, w, x, y), at(original, w, int32_t(std::floor(10 + (x + 0.5 - 10) / 2)),
                                     int32_t(std::floor(6 + (y + 0.5 - 6) / 2))));
  }
  {
    SCOPED_TRACE("sine: row 1 shifts right by 3, row 4 left by 3 (nearest)");
    Bytes p = original;
    // Waves over the height 12 with n5 = 2: row centre 1.5 is a quarter period, 4.5 three.
    ASSERT_EQ(run(p, w, h, kSineDistortionEffect, {{3, 3}, {4, 0}, {5, 2}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}), 1);
    for (int32_t x = 0; x + 3 < w; ++x) ASSERT_EQ(at(p, w, x, 1), at(original, w, x + 3, 1)) << x;
    for (int32_t x = 3; x < w; ++x) ASSERT_EQ(at(p, w, x, 4), at(original, w, x - 3, 4)) << x;
    for (int32_t x = w - 3; x < w; ++x) EXPECT_EQ(at(p, w, x, 1), (Pixel{0, 0, 0, 0})) << "outside: transparent";
  }
}

// Smooth samples at hand-worked points of the ramps (pixel x holds 10 x).
TEST_F(FxDistortion, SmoothSamplesFollowTheFormulas) {
  constexpr int32_t w = 16, h = 16;
  {
    // Waves to the right, wavelength 8 pixels, amplitude 2: the centre of pixel 9 is 1.5
    // from the picture's centre, so it shows 9.5 + 2 sin(3 pi / 8): 10 (x - 0.5) = 108.48.
    Bytes p = ramps(w, h);
    ASSERT_EQ(run(p, w, h, kWavesEffect, {{3, 80}, {4, 20}, {6, 0}, {5, 0}}), 1);
    EXPECT_EQ(at(p, w, 9, 4)[0], 108);
    EXPECT_EQ(at(p, w, 9, 4)[1], 40) << "longitudinal: no move across";
    // Transverse, travelling up (90): content moves sideways, by the distance along y.
    p = ramps(w, h);
    ASSERT_EQ(run(p, w, h, kWavesEffect, {{3, 80}, {4, 20}, {6, 90}, {5, 1}}), 1);
    // Pixel row 9: t = -(9.5 - 8) = -1.5, s = 2 sin(-3 pi / 8), moved along (−uy, ux) =
    // (1, 0) ... the source x = 4.5 + s.
    const double sx = 4.5 + 2 * std::sin(-1.5 * 2 * std::numbers::pi / 8);
    EXPECT_EQ(at(p, w, 4, 9)[0], uint8_t(std::floor(10 * (sx - 0.5) + 0.5)));
    EXPECT_EQ(at(p, w, 4, 9)[1], 90);
  }
  {
    // Twirl of 90 degrees, radius 100 % of 8 pixels, falloff 25 (linear): the pixel
    // centre (12.5, 8.5), d = (4.5, 0.5), r = 4.528, turns by 90 (1 - r / 8).
    Bytes p = ramps(w, h);
    ASSERT_EQ(run(p, w, h, kTwirlEffect, {{3, 90}, {4, 100}, {5, 25}, {7, 1}}), 1);
    const double r = std::hypot(4.5, 0.5), theta = 90 * (1 - r / 8) * std::numbers::pi / 180;
    const double sx = 8 + 4.5 * std::cos(theta) - 0.5 * std::sin(theta);
    const double sy = 8 + 4.5 * std::sin(theta) + 0.5 * std::cos(theta);
    EXPECT_EQ(at(p, w, 12, 8)[0], uint8_t(std::floor(10 * (sx - 0.5) + 0.5)));
    EXPECT_EQ(at(p, w, 12, 8)[1], uint8_t(std::floor(10 * (sy - 0.5) + 0.5)));
    EXPECT_EQ(at(p, w, 0, 0), (Pixel{0, 0, 50, 255})) << "outside the radius: unchanged";
  }
}

// Tilting the top edge away narrows the top: its corners show nothing (transparent) while
// the nearer bottom is magnified and stays covered; the centre stays in place.
TEST_F(FxDistortion, TiltLeansThePictureAway) {
  constexpr int32_t w = 32, h = 32;
  Bytes p = ramps(w, h);
  const Bytes original = p;
  ASSERT_EQ(run(p, w, h, kTiltEffect, {{3, 500}, {4, 0}}), 1);
  EXPECT_EQ(at(p, w, 0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(p, w, w - 1, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(p, w, 0, h - 1)[3], 255);
  EXPECT_EQ(at(p, w, w - 1, h - 1)[3], 255);
  EXPECT_NEAR(at(p, w, 16, 16)[0], at(original, w, 16, 16)[0], 10);
  // The right edge away: the right corners go.
  p = original;
  ASSERT_EQ(run(p, w, h, kTiltEffect, {{3, 0}, {4, 500}}), 1);
  EXPECT_EQ(at(p, w, w - 1, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(p, w, w - 1, h - 1), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(p, w, 0, 0)[3], 255);
}

// The same seed draws the same; another seed differs. Scratch copies whole pixels (without
// fading), each from further left on its row when the scratches run to the right; glass
// moves no point further than its strength.
TEST_F(FxDistortion, SeededEffectsRepeatAndStayBounded) {
  constexpr int32_t w = 40, h = 30;
  const Bytes original = distinct(w, h);
  for (int32_t number : {kScratchEffect, kGlassEffect}) {
    SCOPED_TRACE(number);
    auto with = [&](int32_t seed) {
      Bytes p = original;
      EXPECT_EQ(run(p, w, h, number, {{3, seed}, {4, 30}, {5, 12}, {6, 0}, {7, 0}, {9, 1}}), 1);
      return p;
    };
    const Bytes first = with(4);
    EXPECT_EQ(with(4), first);
    EXPECT_NE(with(5), first);
    EXPECT_NE(first, original);
  }
  Bytes p = original;
  ASSERT_EQ(run(p, w, h, kScratchEffect, {{3, 77}, {4, 40}, {5, 10}, {6, 0}, {7, 0}, {9, 0}}), 1);
  int changed = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (at(p, w, x, y) == at(original, w, x, y)) continue;
      ++changed;
      bool fromLeft = false;
      for (int32_t sx = 0; sx < x && !fromLeft; ++sx) fromLeft = at(p, w, x, y) == at(original, w, sx, y);
      ASSERT_TRUE(fromLeft) << x << "," << y;
    }
  EXPECT_GT(changed, 20);

  constexpr int32_t side = 24;  // ramps up to 230
  Bytes g = ramps(side, side);
  ASSERT_EQ(run(g, side, side, kGlassEffect, {{3, 1}, {4, 25}, {5, 2}}), 1);  // 2.5 pixels at most
  int moved = 0;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const Pixel q = at(g, side, x, y);
      ASSERT_LE(std::abs(q[0] - 10 * x), 26) << x << "," << y;
      ASSERT_LE(std::abs(q[1] - 10 * y), 26) << x << "," << y;
      ASSERT_EQ(q[3], 255) << "the edges repeat: nothing transparent";
      moved += q[0] != 10 * x;
    }
  EXPECT_GT(moved, side * side / 2);
}

// Seamless: the outer columns and rows end up equal (the seam disappears), pixels beyond
// the border are untouched, and the blend in between is exact.
TEST_F(FxDistortion, SeamlessMatchesOppositeEdges) {
  constexpr int32_t w = 20, h = 16;
  const Bytes original = distinct(w, h);
  Bytes p = original;
  ASSERT_EQ(run(p, w, h, kSeamlessEffect, {{3, 4}}), 1);
  for (int32_t y = 0; y < h; ++y) EXPECT_EQ(at(p, w, 0, y), at(p, w, w - 1, y)) << y;
  for (int32_t x = 0; x < w; ++x) EXPECT_EQ(at(p, w, x, 0), at(p, w, x, h - 1)) << x;
  for (int32_t y = 4; y < h - 4; ++y)
    for (int32_t x = 4; x < w - 4; ++x) ASSERT_EQ(at(p, w, x, y), at(original, w, x, y));
  // Row 8 (inside the row border), column 1: d = 1, t = (1 - 1/4) / 2 = 0.375.
  const Pixel a = at(original, w, 1, 8), b = at(original, w, w - 2, 8), got = at(p, w, 1, 8);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], uint8_t(std::floor(a[c] + (b[c] - a[c]) * 0.375 + 0.5))) << c;
}

// Values refused: a zoom outside 1..10000 and a kaleidoscope style other than 0 or 1; the
// picture is untouched.
TEST_F(FxDistortion, RefusedValuesLeaveThePicture) {
  const Bytes original = distinct(9, 7);
  const std::pair<int32_t, std::vector<Slot>> cases[] = {
      {kZoomEffect, {{3, 0}}},
      {kZoomEffect, {{3, 10001}}},
      {kKaleidoscopeEffect, {{5, 4}, {6, 2}}},
      {kKaleidoscopeEffect, {{5, 4}, {6, -1}}},
  };
  for (const auto& [number, slots] : cases) {
    Bytes p = original;
    EXPECT_EQ(run(p, 9, 7, number, slots), 0) << number;
    EXPECT_EQ(p, original);
  }
}

// Every effect with its slots at the extremes of 32 bits: it runs or refuses, without
// reading or writing outside the picture (the sanitizers watch) and in bounded time.
TEST_F(FxDistortion, ExtremeValuesAreHandled) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  const int32_t numbers[] = {kTwirlEffect, kSineDistortionEffect, kKaleidoscopeEffect, kWavesEffect,
                             kZoomEffect,  kTiltEffect,           kScratchEffect,      kDividerEffect,
                             kCarpetEffect, kGlassEffect,         kVoxelEffect,        kSeamlessEffect};
  for (int32_t number : numbers)
    for (int32_t v : {kMin, kMin + 1, -1, 1, kMax}) {
      SCOPED_TRACE(::testing::Message() << number << " " << v);
      for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{17, 5}}) {
        Bytes p = distinct(w, h);
        const int32_t done =
            run(p, w, h, number, {{3, v}, {4, v}, {5, v}, {6, v}, {7, v}, {8, v}, {9, v}});
        EXPECT_TRUE(done == 0 || done == 1);
      }
    }
}

}  // namespace
}  // namespace rvl::fxscript
