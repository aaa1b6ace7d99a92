// The effect-script generators (effects 1, 2, 3, 4, 5, 11, 20, 21, 24, 37, 42, 43, 55, 58,
// 59): the blend codes and the pixel formula, the shapes' geometry, the fields' cells and
// patterns, seeds, refusals, bounds on work, and rows in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "external/fxscript/effects.h"
#include "external/fxscript/generator_effects.h"
#include "external/fxscript/paint.h"
#include "external/imaging/row_bands.h"

namespace rvl::fxscript {
namespace {

using Bytes = std::vector<uint8_t>;
using Slots = std::vector<std::pair<int32_t, int32_t>>;

// A picture of varied opaque colours (blue first).
Bytes picture(int w, int h) {
  Bytes p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = uint8_t(i * 7 % 251);
    p[i + 1] = uint8_t(i * 3 % 241);
    p[i + 2] = uint8_t(i % 233);
    p[i + 3] = 255;
  }
  return p;
}

// Runs effect number with its defaults and the slots given; out is the picture after.
bool run(int32_t number, const Slots& slots, Bytes& out, int w, int h) {
  const EffectEntry* entry = findEffect(number);
  EXPECT_NE(entry, nullptr) << number;
  if (!entry) return false;
  EffectValues values = defaultValues(*entry);
  for (auto [slot, value] : slots) values.slot[slot] = value;
  return entry->run(out.data(), w, h, values);
}

Bytes after(int32_t number, const Slots& slots, int w = 64, int h = 48) {
  Bytes p = picture(w, h);
  EXPECT_TRUE(run(number, slots, p, w, h)) << number;
  return p;
}

// The pixels whose bytes differ.
std::vector<std::pair<int, int>> changed(const Bytes& a, const Bytes& b, int w) {
  std::vector<std::pair<int, int>> out;
  for (size_t i = 0; i < a.size(); i += 4)
    if (!std::equal(&a[i], &a[i] + 4, &b[i])) out.push_back({int(i / 4 % w), int(i / 4 / w)});
  return out;
}

// Every generator with the slot of its blend code and of its seed (0: none).
struct Generator {
  int32_t number;
  int32_t blendSlot;
  int32_t seedSlot;
};
constexpr Generator kGenerators[] = {
    {kLinesEffect, 14, 3},       {kCirclesEffect, 14, 3}, {kRectanglesEffect, 14, 3},  {kSplinesEffect, 15, 3},
    {kPlasmaEffect, 11, 3},      {kPerlinNoiseEffect, 12, 3}, {kBlobsEffect, 13, 3},   {kCellNoiseEffect, 13, 3},
    {kSinePlasmaEffect, 13, 0},  {kWormsEffect, 14, 3},   {kPatternEffect, 10, 0},     {kPointsEffect, 12, 3},
    {kFractalPlasmaEffect, 10, 3}, {kTreesEffect, 15, 3}, {kFibersEffect, 16, 3},
};

TEST(FxGenerators, BlendCodesFollowTheirFormulas) {
  struct Case {
    int32_t code;
    double d, l, expected;
  };
  const Case cases[] = {
      {kBlendAdd, 200, 100, 255},        {kBlendAdd, 20, 30, 50},          {kBlendSubtract, 20, 30, 0},
      {kBlendSubtract, 200, 30, 170},    {kBlendMultiply, 255, 77, 77},    {kBlendMultiply, 51, 100, 20},
      {kBlendScreen, 0, 77, 77},         {kBlendScreen, 51, 100, 131},     {kBlendOverlay, 51, 100, 40},
      {kBlendOverlay, 204, 100, 193},    {kBlendDarken, 9, 99, 9},         {kBlendLighten, 9, 99, 99},
      {kBlendDifference, 9, 99, 90},     {kBlendHardLight, 100, 51, 40},   {kBlendHardLight, 100, 204, 193},
      {kBlendSoftLight, 255, 0, 255},    {kBlendSoftLight, 0, 255, 0},     {kBlendDodge, 100, 255, 255},
      {kBlendDodge, 51, 153, 127.5},     {kBlendBurn, 100, 0, 0},          {kBlendBurn, 204, 102, 127.5},
      {kBlendNormal, 9, 99, 99},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(blendChannel(c.code, c.d, c.l), c.expected) << c.code;
  for (int32_t code : {-1, 13, 15, 1000}) EXPECT_FALSE(knownBlend(code)) << code;
}

// The layering formula worked by hand: over an opaque pixel out = d + a (B − d); over a
// transparent one the colour itself with the new alpha; a = 0 keeps the pixel.
TEST(FxGenerators, PaintPixelLaysTheColourByItsAlpha) {
  const double red[3] = {0, 0, 255};  // blue, green, red
  std::array<uint8_t, 4> p = {100, 50, 200, 255};
  paintPixel(p.data(), red, 0.5, kBlendNormal);
  EXPECT_EQ(p, (std::array<uint8_t, 4>{50, 25, 228, 255}));  // 100 / 2, 50 / 2, 200 + 27.5 → 228
  p = {100, 50, 200, 0};
  paintPixel(p.data(), red, 0.25, kBlendMultiply);
  EXPECT_EQ(p, (std::array<uint8_t, 4>{0, 0, 255, 64}));
  p = {100, 50, 200, 255};
  paintPixel(p.data(), red, 1.0, kBlendMultiply);
  EXPECT_EQ(p, (std::array<uint8_t, 4>{0, 0, 200, 255}));
  p = {100, 50, 200, 128};
  paintPixel(p.data(), red, 0.0, kBlendAdd);
  EXPECT_EQ(p, (std::array<uint8_t, 4>{100, 50, 200, 128}));
}

// Each generator: registered with a name; its defaults change the picture; an unknown
// blend code refuses and leaves every byte; a seed repeats its picture and another seed
// gives another.
TEST(FxGenerators, EveryGeneratorDrawsRefusesAndRepeats) {
  std::set<std::string> names;
  for (const Generator& g : kGenerators) {
    SCOPED_TRACE(g.number);
    const EffectEntry* entry = findEffect(g.number);
    ASSERT_NE(entry, nullptr);
    names.insert(entry->name);
    const Bytes start = picture(64, 48);
    EXPECT_NE(after(g.number, {}), start);
    for (int32_t code : {-1, 13, 15}) {
      Bytes p = start;
      EXPECT_FALSE(run(g.number, {{g.blendSlot, code}}, p, 64, 48));
      EXPECT_EQ(p, start);
    }
    if (g.seedSlot) {
      EXPECT_EQ(after(g.number, {{g.seedSlot, 5}}), after(g.number, {{g.seedSlot, 5}}));
      EXPECT_NE(after(g.number, {{g.seedSlot, 5}}), after(g.number, {{g.seedSlot, 6}}));
    }
  }
  EXPECT_EQ(names.size(), std::size(kGenerators));
  EXPECT_EQ(after(kSinePlasmaEffect, {{14, 1}}), after(kSinePlasmaEffect, {{14, 2}}));  // no seed
}

// Counts of 0 (or below) draw nothing.
TEST(FxGenerators, NoShapesLeaveThePicture) {
  const Bytes start = picture(64, 48);
  for (int32_t number : {kLinesEffect, kCirclesEffect, kRectanglesEffect, kSplinesEffect, kWormsEffect, kBlobsEffect,
                         kPointsEffect, kTreesEffect, kFibersEffect})
    for (int32_t count : {0, -5}) EXPECT_EQ(after(number, {{4, count}}), start) << number << " " << count;
}

// One shape at a time, where its geometry can be checked.
TEST(FxGenerators, ShapesHaveTheirGeometry) {
  const int w = 64, h = 48;
  const Bytes start = picture(w, h);
  // A filled rectangle of 20 x 10 (no variation): exactly the pixels of one 20 x 10 box,
  // painted in the colour.
  {
    const Bytes p = after(kRectanglesEffect, {{4, 1}, {5, 20}, {6, 10}, {18, 0}, {17, 0}, {15, 1}, {16, 0},
                                              {8, 10}, {9, 20}, {10, 30}});
    const auto c = changed(start, p, w);
    ASSERT_FALSE(c.empty());
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (auto [x, y] : c) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    EXPECT_EQ(int(c.size()), (x1 - x0 + 1) * (y1 - y0 + 1));  // solid
    if (x0 > 0 && x1 < w - 1) {
      EXPECT_EQ(x1 - x0 + 1, 20);
    }
    if (y0 > 0 && y1 < h - 1) {
      EXPECT_EQ(y1 - y0 + 1, 10);
    }
    const size_t i = (size_t(c[0].second) * w + c[0].first) * 4;
    EXPECT_EQ((std::array<int, 4>{p[i], p[i + 1], p[i + 2], p[i + 3]}), (std::array<int, 4>{30, 20, 10, 255}));
  }
  // An outlined rectangle 3 wide leaves its middle as it was.
  {
    const Bytes p = after(kRectanglesEffect, {{3, 2}, {4, 1}, {5, 20}, {6, 16}, {18, 0}, {7, 3}, {15, 0}});
    const auto c = changed(start, p, w);
    ASSERT_FALSE(c.empty());
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (auto [x, y] : c) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    ASSERT_TRUE(x0 > 0 && y0 > 0 && x1 < w - 1 && y1 < h - 1);  // (seed 2 keeps it inside)
    EXPECT_EQ(c.size(), size_t(20 * 16 - 14 * 10));
    EXPECT_TRUE(std::find(c.begin(), c.end(), std::pair{(x0 + x1) / 2, (y0 + y1) / 2}) == c.end());
  }
  // A horizontal line (angle 0, no variation, hard edges, width 1): one row of 30 pixels
  // (fewer where it leaves the picture).
  {
    const Bytes p = after(kLinesEffect, {{4, 1}, {5, 30}, {18, 0}, {6, 0}, {17, 0}, {7, 1}, {15, 0}});
    const auto c = changed(start, p, w);
    ASSERT_FALSE(c.empty());
    for (auto [x, y] : c) EXPECT_EQ(y, c[0].second);
    EXPECT_LE(c.size(), 31u);
  }
  // A filled circle of radius 10: every changed pixel lies within 10.5 of one centre and
  // the disc's area is about π r².
  {
    const Bytes p = after(kCirclesEffect, {{3, 4}, {4, 1}, {5, 10}, {18, 0}, {17, 0}, {15, 1}});
    const auto c = changed(start, p, w);
    double cx = 0, cy = 0;
    for (auto [x, y] : c) cx += x + 0.5, cy += y + 0.5;
    cx /= c.size(), cy /= c.size();
    if (cx > 11 && cx < w - 11 && cy > 11 && cy < h - 11) {
      EXPECT_NEAR(double(c.size()), std::numbers::pi * 100, 45);
      for (auto [x, y] : c) EXPECT_LE(std::hypot(x + 0.5 - cx, y + 0.5 - cy), 11.5);
    }
  }
  // Points of radius 0 are single pixels: at most count of them change.
  EXPECT_LE(changed(start, after(kPointsEffect, {{4, 25}, {5, 0}, {14, 0}}), w).size(), 25u);
}

// Cell noise: every cell of 4 x 3 pixels takes one colour; amount 0 changes nothing;
// without colour noise the channels keep the colour's proportions.
TEST(FxGenerators, CellNoiseFillsWholeCells) {
  const int w = 64, h = 48;
  const Bytes p = after(kCellNoiseEffect, {{4, 4}, {5, 3}, {6, 100}, {14, 1}}, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = (size_t(y) * w + x) * 4, corner = (size_t(y / 3 * 3) * w + x / 4 * 4) * 4;
      ASSERT_TRUE(std::equal(&p[i], &p[i] + 4, &p[corner])) << x << "," << y;
      ASSERT_EQ(p[i + 3], 255);
    }
  EXPECT_EQ(after(kCellNoiseEffect, {{6, 0}}), picture(64, 48));
  const Bytes grey = after(kCellNoiseEffect, {{14, 0}, {7, 200}, {8, 100}, {9, 0}}, w, h);  // red 200, green 100
  for (size_t i = 0; i < grey.size(); i += 4) {
    ASSERT_EQ(grey[i], 0);
    ASSERT_NEAR(grey[i + 2], 2 * grey[i + 1], 1);
  }
}

// Patterns, pixels worked out from their description (32 x 32, cell 8, angle 0, no
// softness): the pixel's centre taken from (16, 16).
TEST(FxGenerators, PatternsFollowTheirShapes) {
  const int w = 32, h = 32;
  auto grey = [&](int kind, int fill, int x, int y) {
    const Bytes p = after(kPatternEffect, {{6, kind}, {3, 8}, {4, fill}, {12, 0}, {5, 0}, {11, 100}, {13, 0}}, w, h);
    return int(p[(size_t(y) * w + x) * 4]);
  };
  // Checker: (0, 0) → u = v = −15.5, cells −2 and −2, even: on. (8, 0): cells −1, −2: off.
  EXPECT_EQ(grey(2, 50, 0, 0), 255);
  EXPECT_EQ(grey(2, 50, 8, 0), 0);
  EXPECT_EQ(grey(2, 50, 9, 9), 255);
  // Stripes of half the cell: u mod 8 in [2, 6) is on. x = 0: u = −15.5 → 0.5: off;
  // x = 3: −12.5 → 3.5: on.
  EXPECT_EQ(grey(0, 50, 0, 5), 0);
  EXPECT_EQ(grey(0, 50, 3, 5), 255);
  // Dots of diameter 4 (fill 50): x = y = 4 → (u, v) mod 8 = (4.5, 4.5), 0.7 from the
  // middle: on; x = y = 0 → (0.5, 0.5): off.
  EXPECT_EQ(grey(3, 50, 4, 4), 255);
  EXPECT_EQ(grey(3, 50, 0, 0), 0);
  // Rings about the centre: pixel (16, 16) is 0.7 from it, 0.7 mod 8 lies outside the
  // band [2, 6): off; (20, 16) is 4.5 away: on.
  EXPECT_EQ(grey(7, 50, 16, 16), 0);
  EXPECT_EQ(grey(7, 50, 20, 16), 255);
  // Invert turns every pixel around; an unknown kind is refused.
  const Bytes plain = after(kPatternEffect, {{6, 5}, {3, 8}, {4, 60}, {5, 2}, {11, 100}}, w, h);
  const Bytes inverted = after(kPatternEffect, {{6, 5}, {3, 8}, {4, 60}, {5, 2}, {11, 100}, {13, 1}}, w, h);
  for (size_t i = 0; i < plain.size(); i += 4) ASSERT_NEAR(plain[i] + inverted[i], 255, 1);
  for (int kind : {-1, 8}) {
    Bytes p = picture(w, h);
    EXPECT_FALSE(run(kPatternEffect, {{6, kind}}, p, w, h));
    EXPECT_EQ(p, picture(w, h));
  }
}

// The fields give every pixel a colour: at full alpha with the normal blend every pixel
// becomes opaque; a single colour keeps its proportions; white gives grey.
TEST(FxGenerators, FieldsCoverThePicture) {
  const int w = 64, h = 48;
  Bytes clear(size_t(w) * h * 4, 0);
  for (int32_t number : {kPlasmaEffect, kSinePlasmaEffect, kFractalPlasmaEffect, kPerlinNoiseEffect, kCellNoiseEffect}) {
    Bytes p = clear;
    ASSERT_TRUE(run(number, {}, p, w, h)) << number;
    for (size_t i = 3; i < p.size(); i += 4) ASSERT_EQ(p[i], 255) << number;
  }
  for (auto [number, single] : {std::pair{kPlasmaEffect, 12}, {kPerlinNoiseEffect, 0}, {kFractalPlasmaEffect, 0}}) {
    const Bytes p = after(number, {{single, 1}}, w, h);
    for (size_t i = 0; i < p.size(); i += 4) {
      ASSERT_EQ(p[i], p[i + 1]) << number;
      ASSERT_EQ(p[i + 1], p[i + 2]) << number;
    }
  }
  // Fractal plasma's ridges turn the ramp around: where one picture rises the other falls.
  const Slots grey = {{3, 2}, {4, 128}, {5, 128}, {6, 128}};
  Slots ridges = grey;
  ridges.push_back({11, 1});
  const Bytes plain = after(kFractalPlasmaEffect, grey, w, h), ridged = after(kFractalPlasmaEffect, ridges, w, h);
  EXPECT_NE(plain, ridged);
  for (size_t i = 4; i < plain.size(); i += 4) ASSERT_LE((plain[i] - plain[i - 4]) * (ridged[i] - ridged[i - 4]), 0);
}

// Values far outside their ranges are held: the largest counts and sizes finish and draw.
TEST(FxGenerators, ExtremeValuesAreHeld) {
  const int w = 40, h = 30;
  for (const Generator& g : kGenerators) {
    Bytes p = picture(w, h);
    EffectValues values = defaultValues(*findEffect(g.number));
    for (int32_t slot = 3; slot < kEffectSlots; ++slot)
      if (slot != g.blendSlot && !(g.number == kPatternEffect && slot == 6)) values.slot[slot] = INT32_MAX;
    EXPECT_TRUE(findEffect(g.number)->run(p.data(), w, h, values)) << g.number;
    for (int32_t slot = 3; slot < kEffectSlots; ++slot)
      if (slot != g.blendSlot && !(g.number == kPatternEffect && slot == 6)) values.slot[slot] = INT32_MIN;
    EXPECT_TRUE(findEffect(g.number)->run(p.data(), w, h, values)) << g.number;
  }
}

// Field rows run through the band runner: any split gives the same bytes.
TEST(FxGenerators, FieldRowsMayRunInAnyOrder) {
  const int w = 300, h = 29;
  std::vector<Bytes> inOrder, backwards;
  const std::vector<std::pair<int32_t, Slots>> runs = {{kPlasmaEffect, {{4, 400}}},
                                                       {kSinePlasmaEffect, {}},
                                                       {kFractalPlasmaEffect, {}},
                                                       {kPerlinNoiseEffect, {{13, 1}}},
                                                       {kCellNoiseEffect, {{6, 40}, {13, 3}}},
                                                       {kPatternEffect, {{6, 6}, {12, 20}, {5, 3}, {11, 70}}}};
  for (const auto& [number, slots] : runs) inOrder.push_back(after(number, slots, w, h));
  const imaging::BandRunner engineRunner = imaging::setBandRunner([](int64_t rows, int64_t, void* context, imaging::BandBody body) noexcept {
    for (int64_t end = rows; end > 0; end -= 4) body(context, std::max<int64_t>(0, end - 4), end);
  });
  for (const auto& [number, slots] : runs) backwards.push_back(after(number, slots, w, h));
  imaging::setBandRunner(engineRunner);
  EXPECT_EQ(backwards, inOrder);
}

}  // namespace
}  // namespace rvl::fxscript
