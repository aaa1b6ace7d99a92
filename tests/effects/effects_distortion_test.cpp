// The distortion and transform effects through RVL_IPLImageProcess: neutral settings that
// leave the picture, moves whose every pixel is known, uncovered pixels in the colour,
// alpha moving with the colours, seeds, the mask, degenerate warps, and golden checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "effects/effects_distortion.h"
#include "support/effect_support.h"

namespace rvl::test {
namespace {

using Layer = std::vector<uint16_t>;

class DistortionEffects : public EffectPage {};

// Byte c of pixel (x, y) of a w-wide layer snapshot.
int byteAt(const Layer& l, int w, int x, int y, int c) { return l[(size_t(y) * w + x) * 4 + c] >> 8; }

EffectCall withSliders(std::array<int32_t, 6> sliders) {
  EffectCall c;
  c.sliders = sliders;
  return c;
}

// Every byte within tolerance of the same byte before (the premultiplied round trip of
// the colours costs at most one level on the test picture).
void expectUnchanged(const Layer& before, const Layer& after, int tolerance) {
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_LE(std::abs((before[i] >> 8) - (after[i] >> 8)), tolerance) << "pixel " << i / 4 << " channel " << i % 4;
}

// Neutral settings (zero strength, zero angle, corners at rest) leave the picture.
TEST_F(DistortionEffects, NeutralSettingsLeaveThePicture) {
  const std::array<int32_t, 6> middle{500, 500, 500, 500, 500, 500};
  const std::pair<const char*, EffectCall> cases[] = {
      {"Stretch", withSliders(middle)},
      {"Stretch Edge", withSliders(middle)},
      {"Perspective", withSliders(middle)},
      {"Warp", withSliders(middle)},
      {"Warp Edge", withSliders(middle)},
      {"Skew", withSliders(middle)},
      {"Warp 3 Point", withSliders({0, 0, 0, 0, 0, 0})},  // no corner flag
      {"Vertical Pivot", withSliders({500, 0, 500, 1000, 0, 0})},
      {"Horizontal Pivot", withSliders({500, 0, 500, 1000, 0, 0})},
      {"Elliptical", withSliders({0, 500, 0, 0, 0, 0})},
      {"Lens", withSliders({0, 0, 0, 0, 0, 0})},
      {"Offset", withSliders(middle)},
      {"Pinch", withSliders({500, 0, 500, 500, 0, 0})},
      {"Ripple", withSliders({500, 0, 500, 500, 500, 0})},
      {"Spin", withSliders(middle)},
      {"Spin Wave", withSliders(middle)},
      {"Wave", withSliders({0, 500, 0, 0, 0, 0})},
      {"Wow", withSliders({0, 0, 0, 0, 0, 0})},
      {"Zig Zag", withSliders({0, 500, 0, 0, 0, 0})},
      {"Frosted Glass", withSliders({0, 0, 0, 0, 0, 0})},
      {"Twirl", withSliders(middle)},
      {"Sine Distortion", withSliders({0, 0, 500, 500, 500, 500})},
      {"Kaleidoscope", withSliders({500, 500, 0, 0, 0, 0})},
      {"Waves", withSliders({500, 0, 500, 0, 0, 0})},
      {"Rotate", withSliders({500, 100, 0, 0, 0, 0})},
      {"Tilt", withSliders(middle)},
      {"Scratch", withSliders({0, 500, 500, 0, 0, 0})},
      {"Divider", withSliders({500, 0, 0, 0, 0, 0})},
      {"Carpet", withSliders({0, 0, 0, 0, 0, 0})},
      {"Glass", withSliders({0, 500, 0, 0, 0, 0})},
      {"Voxel", withSliders({-30, 0, 0, 0, 0, 0})},  // block 1
      {"Seamless", withSliders({0, 0, 0, 0, 0, 0})},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    usePage(64, 64);
    const Layer before = layer();
    ASSERT_EQ(runEffect(name, call), 1);
    expectUnchanged(before, layer(), 1);
  }
}

struct MoveCase {
  const char* name;
  EffectCall call;
  // The pixel (x, y) shows, or nothing for an uncovered pixel (the colour, alpha 0).
  std::function<std::optional<std::pair<int, int>>(int x, int y)> source;
  int tolerance;  // on the colours; alpha always exact
};

int mirrored(int v, int tile) {
  const int m = v % (2 * tile);
  return m < tile ? m : 2 * tile - 1 - m;
}

// Moves whose every pixel is known: flips, whole-pixel offsets, a half turn, and the
// effect-script moves that copy pixels. Alpha moves with the colours.
TEST_F(DistortionEffects, KnownMoves) {
  constexpr int kSide = 64;
  // The offset recipe's arithmetic: 75 % gives +32 across, 25 % gives -32 down.
  const int ox = int(kSide * float(750 * 0.1) * 0.01 * 2 - kSide), oy = int(kSide * float(250 * 0.1) * 0.01 * 2 - kSide);
  ASSERT_EQ(ox, 32);
  ASSERT_EQ(oy, -32);
  auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < kSide && y < kSide; };
  EffectCall offset = withSliders({750, 250, 0, 0, 0, 0});
  EffectCall wrapped = offset;
  wrapped.style1 = 1;
  const MoveCase cases[] = {
      {"Horizontal Flip", {}, [](int x, int y) { return std::make_optional(std::pair{kSide - 1 - x, y}); }, 0},
      {"Vertical Flip", {}, [](int x, int y) { return std::make_optional(std::pair{x, kSide - 1 - y}); }, 0},
      {"Offset", offset,
       [&](int x, int y) -> std::optional<std::pair<int, int>> {
         if (!inside(x - ox, y - oy)) return std::nullopt;
         return std::pair{x - ox, y - oy};
       },
       1},
      {"Offset", wrapped,
       [&](int x, int y) {
         return std::make_optional(std::pair{(x - ox + kSide) % kSide, (y - oy + kSide) % kSide});
       },
       1},
      // Half a turn at scale 100 (slider 1 at 75 %: 180 degrees).
      {"Rotate", withSliders({750, 100, 0, 0, 0, 0}),
       [](int x, int y) { return std::make_optional(std::pair{kSide - 1 - x, kSide - 1 - y}); }, 1},
      // Tiles of 10 x 15 mirrored over the page.
      {"Carpet", withSliders({20, 30, 0, 0, 0, 0}),
       [](int x, int y) { return std::make_optional(std::pair{mirrored(x, 10), mirrored(y, 15)}); }, 0},
      // Blocks of 8 showing their pixel (4, 4).
      {"Voxel", withSliders({40, 0, 0, 0, 0, 0}),
       [](int x, int y) { return std::make_optional(std::pair{x / 8 * 8 + 4, y / 8 * 8 + 4}); }, 0},
      // Four strips of 16 columns; the second and fourth slide down 16 rows.
      {"Divider", withSliders({40, 250, 0, 0, 0, 0}),
       [](int x, int y) { return std::make_optional(std::pair{x, x / 16 % 2 ? (y + 48) % kSide : y}); }, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    usePage(kSide, kSide);
    const Layer before = layer();
    ASSERT_EQ(runEffect(c.name, c.call), 1);
    const Layer after = layer();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const auto from = c.source(x, y);
        SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
        if (!from) {
          const int fill[4] = {c.call.red, c.call.green, c.call.blue, 0};
          for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(byteAt(after, kSide, x, y, ch), fill[ch]);
          continue;
        }
        for (int ch = 0; ch < 4; ++ch) {
          const int expected = byteAt(before, kSide, from->first, from->second, ch);
          ASSERT_LE(std::abs(byteAt(after, kSide, x, y, ch) - expected), ch == 3 ? 0 : c.tolerance) << "channel " << ch;
        }
      }
  }
}

// Where no source pixel maps, the transform and quadrilateral steps leave the colour with
// alpha 0 and the script effects a transparent pixel.
TEST_F(DistortionEffects, UncoveredPixelsAreTransparent) {
  constexpr int kSide = 64;
  usePage(kSide, kSide);
  const Layer before = layer();
  // Stretch at 25 %: each side moves in by trunc(63 x 0.01 x 25) = 15 pixels.
  ASSERT_EQ(runEffect("Stretch", withSliders({250, 250, 0, 0, 0, 0})), 1);
  Layer after = layer();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool covered = x >= 15 && x <= 48 && y >= 15 && y <= 48;
      if (!covered) {
        ASSERT_EQ(byteAt(after, kSide, x, y, 0), 200) << x << "," << y;
        ASSERT_EQ(byteAt(after, kSide, x, y, 1), 120);
        ASSERT_EQ(byteAt(after, kSide, x, y, 2), 40);
        ASSERT_EQ(byteAt(after, kSide, x, y, 3), 0);
      }
    }
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_LE(std::abs(byteAt(after, kSide, 48, 48, ch) - byteAt(before, kSide, 63, 63, ch)), 1)
        << "the bottom-right corner lands on (48, 48)";

  // Zoom to 51 % about the centre: pixel x shows 32 + (x + 0.5 - 32) x 100 / 51, inside the
  // page only for x in 16..47.
  usePage(kSide, kSide);
  ASSERT_EQ(runEffect("Zoom", withSliders({50, 500, 500, 0, 0, 0})), 1);
  after = layer();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool covered = x >= 16 && x <= 47 && y >= 16 && y <= 47;
      if (!covered) {
        ASSERT_EQ(byteAt(after, kSide, x, y, 3), 0) << x << "," << y;
      }
    }
  EXPECT_GT(byteAt(after, kSide, 47, 47, 3), 0);
}

// The same seed scatters the same way; another seed otherwise.
TEST_F(DistortionEffects, SeedsRepeat) {
  for (const char* name : {"Frosted Glass", "Scratch", "Glass"}) {
    SCOPED_TRACE(name);
    EffectCall call = withSliders({300, 600, 250, 0, 0, 0});
    auto crcWith = [&](int32_t seed) {
      usePage(64, 64);
      call.seed = seed;
      runEffect(name, call);
      return layerCrc();
    };
    const uint32_t first = crcWith(7);
    EXPECT_EQ(crcWith(7), first);
    EXPECT_NE(crcWith(8), first);
  }
}

// "Frosted Glass" reads the source buffer as the host last filled it, not the layer.
TEST_F(DistortionEffects, FrostedGlassReadsTheSourceAsItStands) {
  const auto flat = solid(64, 64, {10, 20, 30, 255});
  RVL_IPLSetSrcBuffer32(flat.data());
  ASSERT_EQ(runEffect("Frosted Glass", withSliders({100, 0, 0, 0, 0, 0})), 1);
  const Layer after = layer();
  for (int i = 0; i < 64 * 64; ++i)
    for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(after[size_t(i) * 4 + ch] >> 8, flat[size_t(i) * 4 + ch]) << i;
}

// "Warp 3 Point" with flags 2 to 5 moves only three corners (the fourth keeps its place).
TEST_F(DistortionEffects, Warp3PointMovesAtMostThreeCorners) {
  auto crcOf = [&](const char* name, const EffectCall& call) {
    usePage(64, 64);
    runEffect(name, call);
    return layerCrc();
  };
  EffectCall three = withSliders({300, 700, 400, 600, 250, 800});
  three.flags = {0, 1, 1, 1, 0, 0};
  EffectCall four = three;
  four.flags = {0, 1, 1, 1, 1, 0};
  EXPECT_EQ(crcOf("Warp 3 Point", four), crcOf("Warp 3 Point", three));
  EffectCall none = three;
  none.flags = {0, 0, 0, 0, 0, 0};
  EXPECT_NE(crcOf("Warp 3 Point", none), crcOf("Warp 3 Point", three));
  EffectCall lastAlone = none;
  lastAlone.flags = {0, 0, 0, 0, 1, 0};  // the fourth corner takes the first pair
  EXPECT_NE(crcOf("Warp 3 Point", lastAlone), crcOf("Warp 3 Point", none));
}

// A degenerate quadrilateral (every corner on one line) fails the warp: the layer keeps
// every byte. Source side: a region one row high (flag1, only row 10 painted) or a 1 x 1
// page; destination side: a 65-pixel-wide page stretched at 0 %, whose sides both move
// in by 32 onto one column.
TEST_F(DistortionEffects, DegenerateWarpsLeaveTheLayer) {
  const char* warps[] = {"Stretch", "Stretch Edge", "Perspective", "Warp", "Warp Edge", "Warp 3 Point",
                         "Vertical Pivot", "Horizontal Pivot", "Skew"};
  EffectCall call = withSliders({300, 700, 400, 600, 250, 800});
  call.flags = {1, 1, 1, 1, 1, 0};
  for (const char* name : warps) {
    SCOPED_TRACE(name);
    usePage(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) set(2, x, y, {uint16_t(x << 8), 0, 0, uint16_t(y == 10 ? 0xFF00 : 0)});
    Layer before = layer();
    ASSERT_EQ(runEffect(name, call), 1);
    EXPECT_EQ(layer(), before);

    usePage(1, 1);
    before = layer();
    ASSERT_EQ(runEffect(name, call), 1);
    EXPECT_EQ(layer(), before);
  }
  usePage(65, 65);
  const Layer before = layer();
  ASSERT_EQ(runEffect("Stretch", withSliders({0, 500, 0, 0, 0, 0})), 1);
  EXPECT_EQ(layer(), before);
}

// With the whole page protected by the mask no effect changes a byte.
TEST_F(DistortionEffects, FullyProtectingMaskChangesNothing) {
  EffectCall call = withSliders({300, 700, 400, 600, 250, 800});
  call.flags = {1, 1, 1, 0, 0, 0};
  for (const Effect& effect : kDistortionEffects) {
    SCOPED_TRACE(std::string(effect.name));
    usePage(64, 64);
    std::fill(page.mask.get(), page.mask.get() + 64 * 64, uint16_t(0));
    RVL_EnableMask(1);
    const Layer before = layer();
    ASSERT_EQ(runEffect(std::string(effect.name), call), 1);
    EXPECT_EQ(layer(), before);
  }
}

// Checksums of the layer after each effect on the 64 x 64 test picture, sliders away
// from their middle and the first three flags on: a change here is a change of what an
// effect computes.
TEST_F(DistortionEffects, GoldenChecksums) {
  GoldenTable golden({
      {"Elliptical", 0x00d48dd9u},
      {"Lens", 0x25cb0488u},
      {"Marble", 0x6ca20f02u},
      {"Offset", 0xb13c58bdu},
      {"Perspective", 0xc0cf2950u},
      {"Warp", 0x5c3cba65u},
      {"Warp Edge", 0x2fad6ab6u},
      {"Warp 3 Point", 0xca711729u},
      {"Stretch", 0xb535cf73u},
      {"Stretch Edge", 0xd1b7ac05u},
      {"Vertical Pivot", 0x2afb19fcu},
      {"Horizontal Pivot", 0x3907a879u},
      {"Skew", 0xd59f0e11u},
      {"Pinch", 0x401580d6u},
      {"Ripple", 0xb8b0c3a6u},
      {"Spin", 0xcc3aa8c9u},
      {"Spin Wave", 0x3984b89eu},
      {"Wave", 0x0a25dbedu},
      {"Wow", 0x2d358157u},
      {"Zig Zag", 0x4c887396u},
      {"Twirl", 0x3763a432u},
      {"Sine Distortion", 0x7efdff69u},
      {"Kaleidoscope", 0x7ec36b7eu},
      {"Scratch", 0x64712cabu},
      {"Waves", 0xdd1d2f0eu},
      {"Divider", 0x66d2fd38u},
      {"Carpet", 0xbbbac49du},
      {"Glass", 0x64111734u},
      {"Voxel", 0x2c6c766du},
      {"Zoom", 0x293aae71u},
      {"Rotate", 0xec260491u},
      {"Horizontal Flip", 0x21ff55cau},
      {"Vertical Flip", 0x4c54743au},
      {"Tilt", 0xef315bafu},
      {"Seamless", 0x6aeb3d21u},
      {"Frosted Glass", 0x09750248u},
  });
  for (const Effect& effect : kDistortionEffects) {
    const std::string name(effect.name);
    usePage(64, 64);
    EffectCall call = withSliders({300, 700, 400, 600, 250, 800});
    call.flags = {1, 1, 1, 0, 0, 0};
    runEffect(name, call);
    golden.check(name, layerCrc());
  }
}

}  // namespace
}  // namespace rvl::test
