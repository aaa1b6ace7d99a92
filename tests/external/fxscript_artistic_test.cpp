// The effect-script library's artistic and edge effects: 19 edges, 23 emboss, 25 and 26
// maximum and minimum, 27 bump. Pictures are blue, green, red, alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "external/fxscript/effects_artistic.h"
#include "external/fxscript/fxscript.h"
#include "frame/allocator.h"
#include "support/engine_fixture.h"

namespace rvl::fxscript {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes patternPicture(int32_t width, int32_t height, uint32_t seed) {
  Bytes picture(static_cast<size_t>(width) * height * 4);
  for (uint8_t& b : picture) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 23);
  }
  return picture;
}

// A picture whose every pixel is f(x, y) (four bytes).
template <class F>
Bytes pictureOf(int32_t width, int32_t height, F f) {
  Bytes picture(static_cast<size_t>(width) * height * 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const std::array<uint8_t, 4> p = f(x, y);
      std::copy(p.begin(), p.end(), picture.begin() + (static_cast<ptrdiff_t>(y) * width + x) * 4);
    }
  return picture;
}

std::array<uint8_t, 4> at(const Bytes& picture, int32_t width, int32_t x, int32_t y) {
  const uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Runs effect number with its defaults and the given slots, as the engine does.
Bytes run(int32_t number, Bytes picture, int32_t width, int32_t height, std::vector<std::pair<int32_t, int32_t>> slots) {
  EXPECT_EQ(FXR_Initialize(), 1);
  EXPECT_EQ(FXR_AddEffect(number, 1), 1);
  for (auto [slot, value] : slots) EXPECT_EQ(FXR_SetEffectValue(0, slot, value), 1);
  EXPECT_EQ(FXR_ExecuteScriptOnImage(picture.data(), width, height), 1);
  FXR_Finish();
  return picture;
}

class FxArtistic : public test::EngineTest {};

TEST_F(FxArtistic, RegisteredWithTheirDefaults) {
  struct Expected {
    int32_t number;
    std::vector<std::pair<int32_t, int32_t>> defaults;
  };
  const Expected expected[] = {
      {kEdgeEffect, {{3, 64}, {4, 0}, {5, 0}}},
      {kEmbossEffect, {{3, 32}, {4, 135}, {5, 45}, {7, 100}}},
      {kMaximumEffect, {{3, 1}}},
      {kMinimumEffect, {{3, 1}}},
      {kBumpEffect, {{3, 32}, {4, 1}, {5, 0}}},
  };
  for (const Expected& e : expected) {
    const EffectEntry* entry = findEffect(e.number);
    ASSERT_NE(entry, nullptr) << e.number;
    const EffectValues values = defaultValues(*entry);
    for (auto [slot, value] : e.defaults) EXPECT_EQ(values.slot[slot], value) << e.number << " slot " << slot;
  }
}

// Maximum and minimum against every window counted directly, on odd shapes and radii up
// to past the picture (held to its longer side), every byte alpha included.
TEST_F(FxArtistic, ExtremesMatchDirectWindows) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {7, 5}, {70, 9}, {5, 90}};
  for (auto [w, h] : sizes)
    for (int32_t radius : {1, 2, 6, 1000, -3})
      for (int32_t number : {kMaximumEffect, kMinimumEffect}) {
        SCOPED_TRACE(::testing::Message() << number << " " << w << "x" << h << " radius " << radius);
        const Bytes source = patternPicture(w, h, uint32_t(w * 31 + radius));
        const Bytes result = run(number, source, w, h, {{3, radius}});
        const int32_t r = std::clamp(radius, 1, std::max(w, h));
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 4; ++c) {
              int32_t best = number == kMaximumEffect ? 0 : 255;
              for (int32_t v = std::max(0, y - r); v <= std::min(h - 1, y + r); ++v)
                for (int32_t u = std::max(0, x - r); u <= std::min(w - 1, x + r); ++u) {
                  const int32_t s = source[(size_t(v) * w + u) * 4 + c];
                  best = number == kMaximumEffect ? std::max(best, s) : std::min(best, s);
                }
              ASSERT_EQ(result[(size_t(y) * w + x) * 4 + c], best) << x << "," << y << " byte " << c;
            }
      }
}

// A 0 | 255 step between columns 2 and 3: the Sobel magnitude 1020 / 4 = 255 on both
// sides of it at gain 64, half (127.5 → 128) at gain 32, cut by a 60 % threshold (153);
// the mix adds the picture back. Alpha is kept.
TEST_F(FxArtistic, EdgesHandChecked) {
  const Bytes step = pictureOf(6, 3, [](int32_t x, int32_t) {
    const uint8_t v = x < 3 ? 0 : 255;
    return std::array<uint8_t, 4>{v, v, v, 50};
  });
  struct Case {
    int32_t gain, threshold, mix;
    std::array<uint8_t, 6> row;
  };
  const Case cases[] = {
      {64, 0, 0, {0, 0, 255, 255, 0, 0}},
      {32, 0, 0, {0, 0, 128, 128, 0, 0}},
      {32, 60, 0, {0, 0, 0, 0, 0, 0}},
      {64, 0, 100, {0, 0, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    const Bytes out = run(kEdgeEffect, step, 6, 3, {{3, c.gain}, {4, c.threshold}, {5, c.mix}});
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const uint8_t v = c.row[size_t(x)];
        ASSERT_EQ(at(out, 6, x, y), (std::array<uint8_t, 4>{v, v, v, 50})) << c.gain << " " << x << "," << y;
      }
  }
}

// A flat picture has a level normal: its shade is sin(elevation), so overhead light keeps
// the picture's colours (grey share 0) and gives white as a grey relief (100). A grey ramp of 8 levels a pixel
// slopes 8 / 255 at depth 32: lit from the left at elevation 0 the shade is
// 0.031373 / 1.000492 (8 of 255), lit from the right nothing.
TEST_F(FxArtistic, EmbossHandChecked) {
  const Bytes flat = pictureOf(5, 4, [](int32_t, int32_t) { return std::array<uint8_t, 4>{30, 90, 150, 7}; });
  EXPECT_EQ(run(kEmbossEffect, flat, 5, 4, {{5, 90}, {7, 0}}), flat);
  const Bytes white = run(kEmbossEffect, flat, 5, 4, {{5, 90}, {7, 100}});
  EXPECT_EQ(at(white, 5, 2, 2), (std::array<uint8_t, 4>{255, 255, 255, 7}));
  const Bytes ramp = pictureOf(8, 3, [](int32_t x, int32_t) {
    const uint8_t v = uint8_t(8 * x);
    return std::array<uint8_t, 4>{v, v, v, 255};
  });
  EXPECT_EQ(at(run(kEmbossEffect, ramp, 8, 3, {{3, 32}, {4, 180}, {5, 0}}), 8, 4, 1),
            (std::array<uint8_t, 4>{8, 8, 8, 255}));
  EXPECT_EQ(at(run(kEmbossEffect, ramp, 8, 3, {{3, 32}, {4, 0}, {5, 0}}), 8, 4, 1),
            (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

// Flat places keep their colour, the brightness is added (25.5 at 10 %, halves up), and a
// slope rising to the right faces the light from the upper left: 20 levels a pixel at
// depth 255 slope 20 / 255 × 255 / 8 = 2.5, so N·L / |N| / L.z = (1.25 + 0.7071) / 2.6926
// / 0.7071 = 1.0279 (140 → 144).
TEST_F(FxArtistic, BumpHandChecked) {
  const Bytes flat = pictureOf(6, 5, [](int32_t, int32_t) { return std::array<uint8_t, 4>{100, 60, 20, 90}; });
  EXPECT_EQ(run(kBumpEffect, flat, 6, 5, {{3, 200}, {4, 3}}), flat);
  EXPECT_EQ(at(run(kBumpEffect, flat, 6, 5, {{5, 10}}), 6, 3, 2), (std::array<uint8_t, 4>{126, 86, 46, 90}));
  const Bytes ramp = pictureOf(9, 3, [](int32_t x, int32_t) {
    const uint8_t v = uint8_t(20 * x);
    return std::array<uint8_t, 4>{v, v, v, 255};
  });
  const Bytes lit = run(kBumpEffect, ramp, 9, 3, {{3, 255}});
  EXPECT_EQ(at(lit, 9, 7, 1), (std::array<uint8_t, 4>{144, 144, 144, 255}));
}

// A run without memory fails and leaves the picture alone.
TEST_F(FxArtistic, FailedAllocationLeavesThePicture) {
  for (int32_t number : {kEdgeEffect, kEmbossEffect, kMaximumEffect, kMinimumEffect, kBumpEffect}) {
    Bytes picture = patternPicture(6, 6, 3);
    const Bytes before = picture;
    ASSERT_EQ(FXR_Initialize(), 1);
    ASSERT_EQ(FXR_AddEffect(number, 1), 1);
    rvl::testing::failNextAllocations(1);
    EXPECT_EQ(FXR_ExecuteScriptOnImage(picture.data(), 6, 6), 0) << number;
    EXPECT_EQ(picture, before) << number;
    FXR_Finish();
  }
  EXPECT_EQ(rvl::testing::liveBlocks(), 0);
}

}  // namespace
}  // namespace rvl::fxscript
