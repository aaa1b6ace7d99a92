// The artistic and edge effects through RVL_IPLImageProcess: one row per effect with what
// its recipe pins down (alpha kept by the colour steps, merges that only darken or keep
// grey, the cell sizes the sliders give), the geometry of the drop shadow, the bevel, the
// border rings and the reflection, seeds, a fully protecting mask, and golden checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "effects/effects_artistic.h"
#include "support/effect_support.h"

namespace rvl::test {
namespace {

using Layer = std::vector<uint16_t>;

class ArtisticEffects : public EffectPage {
 protected:
  // The layer's 8-bit values (the high bytes): what an effect computes, without the last
  // 16-bit unit, in which a merge can differ between optimisation levels.
  static uint32_t layerByteCrc() {
    const std::vector<uint16_t> v = layer();
    std::vector<uint8_t> bytes(v.size());
    std::transform(v.begin(), v.end(), bytes.begin(), [](uint16_t x) { return uint8_t(x >> 8); });
    return uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
  }
};

// Byte c of pixel i.
uint32_t byteAt(const Layer& layer, size_t i, int c) { return layer[i * 4 + size_t(c)] >> 8; }

uint32_t brightness(const Layer& layer, size_t i) {
  return (77 * byteAt(layer, i, 0) + 150 * byteAt(layer, i, 1) + 29 * byteAt(layer, i, 2) + 128) >> 8;
}

bool opaque(const Layer& layer, size_t i) { return byteAt(layer, i, 3) == 255; }

struct Row {
  const char* name;
  EffectCall call;
  // What must hold of every pixel i, from the layer before and after.
  std::function<void(const Layer& before, const Layer& after, size_t i)> check;
};

void alphaKept(const Layer& before, const Layer& after, size_t i) { ASSERT_EQ(byteAt(after, i, 3), byteAt(before, i, 3)); }

TEST_F(ArtisticEffects, RecipeRows) {
  EffectCall cell1;  // s1 = 1: max(1, trunc(0.5)) = 1
  cell1.sliders[0] = 10;
  EffectCall noFlags;
  const Row rows[] = {
      // The colour steps and the effect-script reliefs keep every alpha.
      {"Oil Paint", {}, alphaKept},
      {"Stipple", {}, alphaKept},
      {"Scribble", {}, alphaKept},
      {"Crackle", {}, alphaKept},
      {"Gausy", {}, alphaKept},
      {"Bevel", {}, alphaKept},
      {"Emboss", {}, alphaKept},
      {"Fingerprint", {}, alphaKept},
      {"Edge2", {}, alphaKept},
      {"Edge", {}, alphaKept},
      {"Bump", {}, alphaKept},
      {"Emboss2", {}, alphaKept},
      // Halftone cells of one pixel: each is black or white by its own brightness.
      {"Halftone", cell1,
       [](const Layer& before, const Layer& after, size_t i) {
         const uint32_t v = brightness(before, i) <= 127 ? 0 : 255;
         for (int c = 0; c < 3; ++c) ASSERT_EQ(byteAt(after, i, c), v);
         alphaKept(before, after, i);
       }},
      // Mosaic cells of one pixel change no opaque pixel.
      {"Mosaic", cell1,
       [](const Layer& before, const Layer& after, size_t i) {
         if (!opaque(before, i)) return;
         for (int c = 0; c < 4; ++c) ASSERT_EQ(byteAt(after, i, c), byteAt(before, i, c));
       }},
      // Subtract never brightens an opaque pixel.
      {"Glow", noFlags,
       [](const Layer& before, const Layer& after, size_t i) {
         if (!opaque(before, i)) return;
         for (int c = 0; c < 3; ++c) ASSERT_LE(byteAt(after, i, c), byteAt(before, i, c));
       }},
      // The grey picture dodged by its own inverted grey stays grey.
      {"Charcoal", noFlags,
       [](const Layer& before, const Layer& after, size_t i) {
         if (!opaque(before, i)) return;
         ASSERT_EQ(byteAt(after, i, 0), byteAt(after, i, 1));
         ASSERT_EQ(byteAt(after, i, 1), byteAt(after, i, 2));
       }},
      {"Edge3", noFlags,
       [](const Layer& before, const Layer& after, size_t i) {
         if (!opaque(before, i)) return;
         ASSERT_EQ(byteAt(after, i, 0), byteAt(after, i, 1));
         ASSERT_EQ(byteAt(after, i, 1), byteAt(after, i, 2));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    usePage(64, 64);
    const Layer before = layer();
    ASSERT_EQ(runEffect(row.name, row.call), 1);
    const Layer after = layer();
    EXPECT_NE(after, before);
    for (size_t i = 0; i < before.size() / 4; ++i) {
      row.check(before, after, i);
      if (HasFatalFailure()) return;
    }
  }
}

// Every effect of the family is registered under its name.
TEST_F(ArtisticEffects, EveryEffectIsRegistered) {
  EXPECT_EQ(kArtisticEffects.size(), 34u);
  for (const Effect& effect : kArtisticEffects) {
    const Effect* found = findEffect(effect.name);
    ASSERT_NE(found, nullptr) << effect.name;
    EXPECT_EQ(found->run, effect.run) << effect.name;
  }
}

// An opaque square on a transparent page. s1 = 75 moves the shadow right by
// trunc(64 × 1.5 − 64) = 32: black and opaque in the middle of the moved square,
// nothing to the left of the square; the square itself stays as it was (the content is
// laid back on top). With s1 = s2 = 50 the shadow lies right under the square and shows
// only where its blur reaches past the edges.
TEST_F(ArtisticEffects, DropShadowGeometry) {
  auto page = [&] {
    usePage(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= 16 && x < 32 && y >= 16 && y < 32;
        set(2, x, y, inside ? Pixel64{200 << 8, 100 << 8, 50 << 8, 255 << 8} : Pixel64{0, 0, 0, 0});
      }
  };
  EffectCall moved;
  moved.sliders = {750, 500, 0, 1000, 0, 0};
  page();
  ASSERT_EQ(runEffect("Drop Shadow", moved), 1);
  EXPECT_EQ(at(2, 20, 20), (Pixel64{200 << 8, 100 << 8, 50 << 8, 255 << 8}));
  const Pixel64 shadow = at(2, 56, 24);
  EXPECT_EQ(shadow[0] | shadow[1] | shadow[2], 0);
  EXPECT_GE(shadow[3] >> 8, 250);
  EXPECT_EQ(at(2, 5, 24)[3], 0);
  EXPECT_EQ(at(2, 40, 24)[3], 0);

  EffectCall under = moved;
  under.sliders[0] = 500;
  page();
  ASSERT_EQ(runEffect("Drop Shadow", under), 1);
  EXPECT_EQ(at(2, 20, 20), (Pixel64{200 << 8, 100 << 8, 50 << 8, 255 << 8}));
  EXPECT_GT(at(2, 32, 24)[3], 0);   // the blur's edge
  EXPECT_EQ(at(2, 32, 24)[0], 0);
  EXPECT_EQ(at(2, 36, 24)[3], 0);   // beyond its reach
  EXPECT_EQ(at(2, 56, 24)[3], 0);
}

// On a 64 × 20 page with s1 = 50 the bevel is 50 pixels wide, or with flag1 50 % of
// 20 div 2 = 5. Light from the left (s4 = 50): the left band brightens.
TEST_F(ArtisticEffects, BevelWidth) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    usePage(64, 20);
    const Layer before = layer();
    EffectCall c;
    c.flags[0] = flag;
    ASSERT_EQ(runEffect("Bevel", c), 1);
    const Layer after = layer();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 64; ++x) {
        const int t = std::min({x, y, 63 - x, 19 - y});
        const size_t i = size_t(y) * 64 + x;
        if (!flag || t < 5) continue;
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(byteAt(after, i, ch), byteAt(before, i, ch)) << x << "," << y;
      }
    const size_t deep = 10 * 64 + 7;  // 7 from the left edge
    EXPECT_EQ(byteAt(after, deep, 0) == byteAt(before, deep, 0), flag == 1);
    EXPECT_GT(byteAt(after, 10 * 64 + 4, 0), byteAt(before, 10 * 64 + 4, 0));  // inside both bands
  }
}

// Borderize with s2 = 0.25 paints trunc(32 × 0.25) = 8 rings, each in one colour (alpha
// kept), and leaves the rest; Reflection from row trunc(0.5 × 63) − 1 = 30 (flag2) leaves the rows
// above it.
TEST_F(ArtisticEffects, BorderRingsAndReflectionLine) {
  EffectCall rings;
  rings.sliders = {300, 250, 0, 0, 0, 0};
  const Layer before = layer();
  ASSERT_EQ(runEffect("Borderize", rings), 1);
  const Layer after = layer();
  std::map<int, std::set<std::array<uint32_t, 3>>> colours;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int t = std::min({x, y, 63 - x, 63 - y});
      const size_t i = size_t(y) * 64 + x;
      if (t >= 8)
        ASSERT_TRUE(std::equal(&before[i * 4], &before[i * 4] + 4, &after[i * 4])) << x << "," << y;
      else if (opaque(after, i))  // (the colour is painted, each pixel keeps its alpha)
        colours[t].insert({byteAt(after, i, 0), byteAt(after, i, 1), byteAt(after, i, 2)});
    }
  ASSERT_EQ(colours.size(), 8u);
  for (const auto& [ring, set] : colours) EXPECT_EQ(set.size(), 1u) << "ring " << ring;

  usePage(64, 64);
  EffectCall mirror;
  mirror.sliders = {500, 500, 500, 500, 0, 0};
  mirror.flags = {0, 1, 0, 0, 0, 0};
  const Layer original = layer();
  ASSERT_EQ(runEffect("Reflection", mirror), 1);
  const Layer reflected = layer();
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 30 * 64 * 4, reflected.begin()));
  EXPECT_FALSE(std::equal(original.begin() + 30 * 64 * 4, original.end(), reflected.begin() + 30 * 64 * 4));
}

// Pointillism is Crayon and then noise: with s4 = 0 the noise is nothing. The noise
// repeats for a seed and differs for another.
TEST_F(ArtisticEffects, PointillismIsCrayonWithSeededNoise) {
  EffectCall quiet;
  quiet.sliders[3] = 0;
  ASSERT_EQ(runEffect("Crayon", quiet), 1);
  const uint32_t crayon = layerCrc();
  usePage(64, 64);
  ASSERT_EQ(runEffect("Pointillism", quiet), 1);
  EXPECT_EQ(layerCrc(), crayon);

  auto noisy = [&](int32_t seed) {
    usePage(64, 64);
    EffectCall c;
    c.seed = seed;
    runEffect("Pointillism", c);
    return layerCrc();
  };
  EXPECT_EQ(noisy(5), noisy(5));
  EXPECT_NE(noisy(5), noisy(6));
  EXPECT_NE(noisy(5), crayon);
}

// With every pixel protected, no effect of the family changes the layer.
TEST_F(ArtisticEffects, FullyProtectingMaskChangesNothing) {
  for (const Effect& effect : kArtisticEffects) {
    SCOPED_TRACE(std::string(effect.name));
    usePage(24, 16);
    std::fill(page.mask.get(), page.mask.get() + 24 * 16, uint16_t(0));
    RVL_EnableMask(1);
    const Layer before = layer();
    EffectCall c;
    c.flags = {1, 1, 0, 0, 0, 0};
    ASSERT_EQ(runEffect(std::string(effect.name), c), 1);
    EXPECT_EQ(layer(), before);
  }
}

// Checksums of the layer after each effect on the 64 x 64 test picture, with sliders away
// from their middle and the first two flags on: a change here is a change of what an
// effect computes.
TEST_F(ArtisticEffects, GoldenChecksums) {
  GoldenTable golden({
      {"Charcoal", 0xa6e78b3bu},
      {"Edge3", 0xc4a98a6du},
      {"Glow", 0x89cd4df5u},
      {"Outliner 1", 0x820cf6b3u},
      {"Outliner 2", 0xb4cc9693u},
      {"Color Pencil 2", 0x4d0bc3a3u},
      {"Emboss3", 0x09dda54fu},
      {"Watercolor and Ink", 0x1776ec37u},
      {"Color Pencil", 0x0ad4acbbu},
      {"Crayon", 0xa3eaa6dau},
      {"Pointillism", 0x52c4e583u},
      {"Bas Relief", 0xdf941c24u},
      {"Vignette", 0x5e8b661cu},
      {"Borderize", 0x85ee8f08u},
      {"Reflection", 0x7f1ecceau},
      {"Oil Paint", 0x4bc5112bu},
      {"Stipple", 0x9713f3f6u},
      {"Scribble", 0x06f7161bu},
      {"Crackle", 0x2b198327u},
      {"Gausy", 0xbf1236f0u},
      {"Halftone", 0xe7af40c2u},
      {"Bevel", 0xf7b13cd9u},
      {"Mosaic", 0x7f512c33u},
      {"Edge", 0x3efef27cu},
      {"Bump", 0xe64a6b56u},
      {"Emboss2", 0x949c838eu},
      {"Maximum", 0xbfa2496cu},
      {"Minimum", 0xb4bd6031u},
      {"Emboss", 0x99d86d51u},
      {"Fingerprint", 0xf11b701du},
      {"Edge2", 0xbf59e4afu},
      {"Radiant", 0xdd081ae5u},
      {"Radiant 2", 0x05713b23u},
      {"Drop Shadow", 0x568128d7u},
  });
  for (const Effect& effect : kArtisticEffects) {
    const std::string name(effect.name);
    usePage(64, 64);
    EffectCall call;
    call.sliders = {300, 700, 400, 600, 250, 800};
    call.flags = {1, 1, 0, 0, 0, 0};
    call.style1 = 1;
    call.style2 = 1;
    runEffect(name, call);
    golden.check(name, layerByteCrc());
  }
}

}  // namespace
}  // namespace rvl::test
