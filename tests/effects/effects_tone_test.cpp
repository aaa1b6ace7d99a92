// The tone, colour and mask effects through RVL_IPLImageProcess: one row per effect with
// what its recipe pins down, a sweep of every registered effect over sliders, styles,
// flags, page sizes and the mask, and golden checksums against unintended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "effects/effects_tone.h"
#include "page/colour_space.h"
#include "support/effect_support.h"

namespace rvl::test {
namespace {

using Layer = std::vector<uint16_t>;

class ToneEffects : public EffectPage {};

// Runs f over every pixel of before and after (as bytes).
void eachPixel(const Layer& before, const Layer& after,
               const std::function<void(const uint8_t* b, const uint8_t* a, size_t i)>& f) {
  for (size_t i = 0; i < before.size() / 4; ++i) {
    const uint8_t b[4] = {uint8_t(before[i * 4] >> 8), uint8_t(before[i * 4 + 1] >> 8), uint8_t(before[i * 4 + 2] >> 8),
                          uint8_t(before[i * 4 + 3] >> 8)};
    const uint8_t a[4] = {uint8_t(after[i * 4] >> 8), uint8_t(after[i * 4 + 1] >> 8), uint8_t(after[i * 4 + 2] >> 8),
                          uint8_t(after[i * 4 + 3] >> 8)};
    f(b, a, i);
  }
}

// The levels tables written out from their description, independently of the engine.
std::array<uint8_t, 256> levelsTable(int sliderBlack, int sliderWhite, int sliderLo, int sliderHi) {
  const double s1 = float(sliderBlack * 0.1), s2 = float(sliderWhite * 0.1);
  const double s3 = float(sliderLo * 0.1), s4 = float(sliderHi * 0.1);
  const int black = int(s1 * 2.559), white = int(s2 * 2.559), mid = black + (white - black) / 2;
  std::array<int, 256> in{};
  double v = 0;
  for (int i = 0; i < 256; ++i) {
    if (i < black) {
      in[i] = 0;
    } else if (i < white) {
      in[i] = int(std::min(v, 255.0));
      v += i < mid ? 127.0 / (mid - black) : 127.0 / (white - mid);
    } else {
      in[i] = 255;
    }
  }
  const int lo = int(s3 * 2.559), hi = int(s4 * 2.559);
  std::array<int, 256> out{};
  double w = lo;
  for (int j = 0; j < 256; ++j, w += ((hi - lo) & 255) * (1.0 / 255)) out[j] = int(std::min(w, 255.0));
  std::array<uint8_t, 256> both{};
  for (int i = 0; i < 256; ++i) both[i] = uint8_t(out[in[i]]);
  return both;
}

struct ExactCase {
  const char* name;
  EffectCall call;
  // The bytes pixel i must have after the effect, from its bytes before.
  std::function<std::array<int, 4>(const uint8_t* b)> expect;
};

TEST_F(ToneEffects, ExactEffects) {
  const auto table = levelsTable(100, 900, 50, 950);
  auto hslRoundTrip = [](const uint8_t* b) {
    double h, s, l;
    rgbToHsl(b[0], b[1], b[2], &h, &s, &l);
    uint8_t r, g, bl;
    hslToRgb(h, s, l, &r, &g, &bl);
    return std::array<int, 4>{r, g, bl, b[3]};
  };
  EffectCall levels;
  levels.sliders = {100, 900, 50, 950, 0, 0};
  levels.flags = {1, 1, 0, 1, 0, 0};
  EffectCall noFlags = levels;
  noFlags.flags = {0, 0, 0, 0, 0, 0};
  EffectCall threshold0;
  threshold0.sliders = {0, 0, 0, 0, 0, 0};
  EffectCall clamp;
  clamp.sliders = {0, 300, 1000, 700, 0, 0};
  clamp.flags = {1, 1, 1, 1, 0, 0};
  EffectCall fader;
  fader.flags = {0, 0, 0, 1, 0, 0};
  const ExactCase cases[] = {
      {"Negative", {}, [](const uint8_t* b) { return std::array<int, 4>{255 - b[0], 255 - b[1], 255 - b[2], b[3]}; }},
      {"Levels", levels,
       [&](const uint8_t* b) { return std::array<int, 4>{table[b[0]], table[b[1]], b[2], table[b[3]]}; }},
      {"Levels", noFlags, [](const uint8_t* b) { return std::array<int, 4>{b[0], b[1], b[2], b[3]}; }},
      {"Adjust HSL", {}, hslRoundTrip},
      {"Basic Threshold", threshold0, [](const uint8_t* b) { return std::array<int, 4>{255, 255, 255, b[3]}; }},
      {"Channel", {}, [](const uint8_t* b) { return std::array<int, 4>{b[0], b[1], b[2], b[3]}; }},
      {"Clamp", clamp, [](const uint8_t* b) { return std::array<int, 4>{b[0], b[1], b[2], b[3]}; }},
      {"Fader", fader, [](const uint8_t* b) { return std::array<int, 4>{b[0], b[1], b[2], b[3]}; }},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.name);
    usePage(64, 64);
    const Layer before = layer();
    EXPECT_EQ(runEffect(c.name, c.call), 1);
    const Layer after = layer();
    eachPixel(before, after, [&](const uint8_t* b, const uint8_t* a, size_t i) {
      const auto e = c.expect(b);
      ASSERT_EQ((std::array<int, 4>{a[0], a[1], a[2], a[3]}), e) << "pixel " << i;
    });
  }
}

// The colour steps keep every alpha; Grayscale gives equal channels; the mask effects
// leave the layer alone.
TEST_F(ToneEffects, ColourStepsKeepAlphaAndMaskEffectsKeepTheLayer) {
  for (const char* name : {"Negative", "Posterize", "Solarize", "Watercolor Tint", "Grayscale"}) {
    SCOPED_TRACE(name);
    usePage(64, 64);
    const Layer before = layer();
    runEffect(name, {});
    eachPixel(before, layer(), [&](const uint8_t* b, const uint8_t* a, size_t) { ASSERT_EQ(a[3], b[3]); });
    if (std::string(name) == "Grayscale")
      eachPixel(before, layer(), [&](const uint8_t*, const uint8_t* a, size_t) {
        ASSERT_EQ(a[0], a[1]);
        ASSERT_EQ(a[1], a[2]);
      });
  }
  for (const char* name : {"Mask Generate HSL", "Mask Detail"}) {
    SCOPED_TRACE(name);
    usePage(64, 64);
    const Layer before = layer();
    EffectCall c;
    c.flags[0] = 1;
    runEffect(name, c);
    EXPECT_EQ(layer(), before);
  }
}

// Mask Detail marks the pixels that stand out from both neighbours on an axis with
// trunc((1 - s2) * 65535); a flat picture marks nothing.
TEST_F(ToneEffects, MaskDetailMarksDetail) {
  usePage(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) set(2, x, y, {0x4000, 0x4000, 0x4000, 0xFF00});
  std::fill(page.mask.get(), page.mask.get() + 64, uint16_t(7));
  EffectCall c;
  c.sliders = {100, 250, 0, 0, 0, 0};  // d = 25, value = trunc(0.75 * 65535)
  runEffect("Mask Detail", c);
  EXPECT_TRUE(std::all_of(page.mask.get(), page.mask.get() + 64, [](uint16_t v) { return v == 7; }));
  set(2, 3, 4, {0xC000, 0x4000, 0x4000, 0xFF00});
  runEffect("Mask Detail", c);
  EXPECT_EQ(page.mask[4 * 8 + 3], 49151);
  EXPECT_EQ(page.mask[4 * 8 + 4], 7);
  c.flags[0] = 1;  // cleared first: every other entry becomes selected
  runEffect("Mask Detail", c);
  EXPECT_EQ(page.mask[0], 65535);
}

// Names are matched exactly; nothing runs without both 32-bit buffers; the 24-bit buffers
// are gone after every call.
TEST_F(ToneEffects, DispatchRules) {
  const Layer before = layer();
  for (const char* name : {"negative", "Negative ", " Negative", "NEGATIVE", "Nothing"}) {
    EXPECT_EQ(runEffect(name, {}), 1);
    EXPECT_EQ(layer(), before) << name;
  }
  EXPECT_EQ(RVL_IPLImageProcess(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 1);
  RVL_IPLAllocSrcBuffer24();
  RVL_IPLAllocDstBuffer24();
  runEffect("Nothing", {});
  EXPECT_EQ(iplSrc24(), nullptr);
  EXPECT_EQ(iplDst24(), nullptr);
  RVL_IPLFreeDstBuffer32();
  EXPECT_EQ(runEffect("Negative", {}), 0);
  EXPECT_EQ(layer(), before);
}

// Every registered effect, over sliders 0, 500, 1000 and far outside, each flag and style
// alone, on pages of 1 x 1, 2 x 2, 3 x 7 and 64 x 64, with the mask protecting the left
// half: no crash, the protected half never changes, the colour steps keep alpha.
TEST_F(ToneEffects, SweepOfEveryEffect) {
  std::vector<EffectCall> calls;
  for (int32_t v : {0, 500, 1000, -2147483647 - 1, 2147483647}) {
    EffectCall c;
    c.sliders.fill(v);
    calls.push_back(c);
  }
  for (int i = 0; i < 6; ++i) {
    EffectCall c;
    c.flags[i] = 1;
    calls.push_back(c);
  }
  for (int32_t style : {1, 2, 3, -1, 1000}) {
    EffectCall c;
    c.style1 = c.style2 = style;
    calls.push_back(c);
  }
  const std::set<std::string> colourSteps = {"Negative", "Posterize", "Solarize", "Watercolor Tint", "Grayscale"};
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 7}, std::pair{64, 64}})
    for (const Effect& effect : allEffects()) {
      const std::string name(effect.name);
      for (const EffectCall& c : calls) {
        SCOPED_TRACE(::testing::Message() << name << " " << w << "x" << h << " slider " << c.sliders[0]);
        usePage(w, h);
        std::fill(page.mask.get(), page.mask.get() + w * h, uint16_t(65535));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < (w + 1) / 2; ++x) setMask(x, y, 0);
        RVL_EnableMask(1);
        const Layer before = layer();
        ASSERT_EQ(runEffect(name, c), 1);
        const Layer after = layer();
        // (The mask effects rewrite the mask itself, and with it what is protected.)
        for (int y = 0; y < h && !name.starts_with("Mask "); ++y)
          for (int x = 0; x < (w + 1) / 2; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            ASSERT_TRUE(std::equal(&before[i], &before[i] + 4, &after[i])) << "protected pixel " << x << "," << y;
          }
        if (colourSteps.count(name)) {
          for (size_t i = 3; i < before.size(); i += 4) ASSERT_EQ(after[i], before[i]);
        }
        ASSERT_EQ(iplSrc24(), nullptr);
      }
    }
}

// Checksums of the layer after each effect on the 64 x 64 test picture, with sliders away
// from their neutral middle and the first three flags on: a change here is a change of
// what an effect computes.
TEST_F(ToneEffects, GoldenChecksums) {
  GoldenTable golden({
      {"Brightness and Contrast", 0x12fa5098u},
      {"Levels", 0x82108fcau},
      {"Contrast Mask", 0xc3e464f1u},
      {"Hyper Contrast", 0xc3f4e935u},
      {"Photo Pop", 0x2ce30ff3u},
      {"Photo Detailer", 0xcad01a04u},
      {"Gamma", 0x9d7090aeu},
      {"Histogram Equalize", 0x1cd568ccu},
      {"Histogram Stretch", 0xbbbac49du},
      {"Histogram Equalize PHASED OUT", 0xb8a6da94u},
      {"Histogram Stretch PHASED OUT", 0xbbbac49du},
      {"Brightness Histogram Stretch HSL", 0xbbbac49du},
      {"Colorize", 0xcb7d8036u},
      {"Adjust Color Balance", 0x6ba0247bu},
      {"Adjust HSL", 0xfcfd46ddu},
      {"Adjust HSV", 0xdcc5b906u},
      {"Adjust Lab", 0x7d21b077u},
      {"Channel", 0x011ffca6u},
      {"Fader", 0x0922009bu},
      {"Duotone", 0x59fc2e30u},
      {"Grayscale", 0xaca6004du},
      {"Hyper Saturation", 0x389acd3fu},
      {"Negative", 0x2892663du},
      {"Posterize", 0xb3f535a4u},
      {"Solarize", 0x8a7e2ab9u},
      {"Basic Threshold", 0x22d7f14du},
      {"Threshold", 0xdc459236u},
      {"Line Art Cleaner", 0x22d7f14du},
      {"Clamp", 0x1c6c7368u},
      {"Tint", 0x89680b28u},
      {"Watercolor Tint", 0xd8aa5ea0u},
      {"Mask Generate HSL", 0xbbbac49du},
      {"Mask Detail", 0xbbbac49du},
  });
  for (const Effect& effect : kToneEffects) {
    const std::string name(effect.name);
    usePage(64, 64);
    EffectCall call;
    call.sliders = {300, 700, 400, 600, 250, 800};
    call.flags = {1, 1, 1, 0, 0, 0};
    runEffect(name, call);
    golden.check(name, layerCrc());
  }
}

}  // namespace
}  // namespace rvl::test
