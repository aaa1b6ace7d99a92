/*
 * Checks the imaging library's tone and colour point calls on small Picture buffers. Bad arguments
 * must fail with kBadArgument and leave every byte alone, and neutral settings must keep pixels
 * exactly. Alpha may change only when the mask asks for it. Per-value tables, hand-computed colour
 * results, watercolour modes, and histogram equalization and stretch are also compared with exact
 * numbers. Helpers build pattern pictures and one-row pictures, and changingCalls wraps each call
 * in one (data, width, height, bpp, pitch) shape so the same list drives several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "external/imaging/imaging.h"
#include "external/imaging/tone.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

// Used to check that every floating strength refuses NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A position-dependent channel value, wrapped to a byte. For example, (2, 0, 0) gives 79 and (2,
// 0, 3) gives 262 & 255 = 6.
uint32_t pattern(uint32_t x, uint32_t y, uint32_t c) {
  return (x * 37 + y * 11 + c * 61 + 5) & 255;
}

// A pattern picture whose first two pixels are transparent black and opaque white, so
// every channel, the brightness and the lightness span 0..255.
Picture patternPicture(uint32_t bpp, uint32_t w = 9, uint32_t h = 5) {
  // Pixels 0 and 1 are then overwritten with 0 and 255 in every channel. Without them, a 0 %
  // stretch would have room to move values and the neutral test would fail.
  Picture p(w, h, bpp);
  p.fill(pattern);
  for (uint32_t c = 0; c < bpp; ++c) {
    p.setChannel(0, 0, c, 0);
    p.setChannel(1, 0, c, 255);
  }
  return p;
}

// A one-row picture of the given pixels (three or four channels each).
Picture rowOf(const std::vector<std::vector<uint32_t>>& pixels) {
  // The channel count is taken from the first pixel, and every pixel is read with that count.
  const uint32_t bpp = static_cast<uint32_t>(pixels[0].size());
  Picture p(static_cast<uint32_t>(pixels.size()), 1, bpp);
  for (uint32_t x = 0; x < p.width; ++x)
    for (uint32_t c = 0; c < bpp; ++c) p.setChannel(x, 0, c, pixels[x][c]);
  return p;
}

// Returns one pixel's channels as a vector, so a whole pixel compares in one expectation.
std::vector<uint32_t> pixel(Picture& p, uint32_t x, uint32_t y = 0) {
  std::vector<uint32_t> v;
  for (uint32_t c = 0; c < p.bytesPerPixel; ++c) v.push_back(p.channel(x, y, c));
  return v;
}

// A picture of grey values, one pixel each, RGBA with alpha 255.
Picture greys(const std::vector<uint32_t>& values) {
  // Alpha is 255, so brightness, per-channel and lightness calls all see the same grey.
  std::vector<std::vector<uint32_t>> pixels;
  for (uint32_t v : values) pixels.push_back({v, v, v, 255});
  return rowOf(pixels);
}

// Channel 0 of row 0 for each column, enough for greys whose three colours are equal.
std::vector<uint32_t> reds(Picture& p) {
  std::vector<uint32_t> v;
  for (uint32_t x = 0; x < p.width; ++x) v.push_back(p.channel(x, 0, 0));
  return v;
}

// A call over a picture given as data d, width w, height h, bytes per pixel b, pitch p.
using PictureCall = std::function<uint32_t(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t)>;
// Without captures the lambda converts to PictureCall directly. ON_PICTURE_REF captures by
// reference, for calls that use a local table, which must outlive the call.
#define ON_PICTURE(call) \
  [](uint8_t* d, uint32_t w, uint32_t h, uint32_t b, uint32_t p) { return call; }
#define ON_PICTURE_REF(call) \
  [&](uint8_t* d, uint32_t w, uint32_t h, uint32_t b, uint32_t p) { return call; }

// Built once in a function-local static, so the pointer stays valid for every later call. It maps
// v to v / 2 rounded down, so 255 becomes 127.
const uint8_t* halfTable() {
  static const auto table = [] {
    std::vector<uint8_t> t(256);
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(v / 2);
    return t;
  }();
  return table.data();
}

// Every call that works on one picture, with settings that change pixels.
std::vector<std::pair<std::string, PictureCall>> changingCalls() {
  // The settings here are chosen so each call changes the pattern picture, which
  // AlphaOnlyWhereTheMaskHasIt asserts. No mask here sets bit 3, so alpha must stay.
  return {
      {"brightness contrast", ON_PICTURE(IS3AdjustBrightnessContrast(d, w, h, b, p, 0.2, 0.3, 1))},
      {"gamma", ON_PICTURE(IS3AdjustGamma(d, w, h, b, p, 1.7, 0))},
      {"luts", ON_PICTURE(IS40_ApplyLUTsToImage(d, w, h, b, p, halfTable(), nullptr, halfTable(),
                                                nullptr, 0))},
      {"brightness equalize",
       ON_PICTURE(IS40_BrightnessHistogramEqualizeImage(d, w, h, b, p, 20, 230, 0))},
      {"equalize", ON_PICTURE(IS40_HistogramEqualizeImage(d, w, h, b, p, 20, 230, 7))},
      {"brightness stretch",
       ON_PICTURE(IS40_BrightnessHistogramStretchImage(d, w, h, b, p, 10, 10, 0, 0))},
      {"stretch", ON_PICTURE(IS40_HistogramStretchImage(d, w, h, b, p, 10, 10, 0, 0))},
      {"hsl stretch",
       ON_PICTURE(IS3BrightnessHistogramStretchImageInHSL(d, w, h, b, p, 10, 10, 0))},
      {"colour balance", ON_PICTURE(ISE40_AdjustImageColorBalance(d, w, h, b, p, 30, 0, -20, 0, 10,
                                                                  0, -5, 0, 40, 10, 0))},
      {"saturation", ON_PICTURE(IS3ModifyImageSaturation(d, w, h, b, p, -2.5))},
      {"duotone", ON_PICTURE(ISE3DuotoneImage(d, w, h, b, p, 0x3080C0, 0))},
      {"tint", ON_PICTURE(ISE3AdjustTint(d, w, h, b, p, 75, 0))},
      {"threshold", ON_PICTURE(ISE3ThresholdFilter(d, w, h, b, p, 80, 170, 0))},
      {"invert", ON_PICTURE(ISE3InvertImage(d, w, h, b, p, 0))},
      {"invert 40", ON_PICTURE(ISE40_InvertImage(d, w, h, b, p, 0))},
      {"solarize", ON_PICTURE(ISE3SolarizeImage(d, w, h, b, p, 0))},
  };
}

class ImagingTone : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

TEST_F(ImagingTone, BadArgumentsTouchNothing) {
  Picture a = patternPicture(4), rgb = patternPicture(3);
  std::vector<std::pair<std::string, std::function<uint32_t()>>> cases;
  // Every picture call with a bad view: null, zero sizes, short pitch, other formats.
  for (const auto& [name, call] : changingCalls()) {
    // f is copied because the vector returned by changingCalls() is gone once the loop ends, while
    // the lambdas built here run later.
    PictureCall f = call;
    cases.push_back({name + " null", [&a, f] { return f(nullptr, 9, 5, 4, a.pitch); }});
    cases.push_back({name + " width 0", [&a, f] { return f(a.data(), 0, 5, 4, a.pitch); }});
    cases.push_back({name + " height 0", [&a, f] { return f(a.data(), 9, 0, 4, a.pitch); }});
    // A pitch of 35 is one byte short of the 9 × 4 = 36 a row needs.
    cases.push_back({name + " pitch", [&a, f] { return f(a.data(), 9, 5, 4, 35); }});
    cases.push_back({name + " bpp 1", [&a, f] { return f(a.data(), 9, 5, 1, a.pitch); }});
    cases.push_back({name + " bpp 2", [&a, f] { return f(a.data(), 9, 5, 2, a.pitch); }});
    // For bytes per pixel 8, width 4 keeps the row within a.pitch, so the depth itself is what
    // must be refused.
    cases.push_back({name + " bpp 8", [&a, f] { return f(a.data(), 4, 5, 8, a.pitch); }});
    // Width 0x80000000 makes width × bpp overflow 32 bits, even though the pitch is as large as it
    // can be.
    cases.push_back({name + " width past 2^31",
                     [&a, f] { return f(a.data(), 0x80000000u, 1, 4, UINT32_MAX); }});
  }
  const auto add = [&cases](const char* name, std::function<uint32_t()> call) {
    cases.push_back({name, std::move(call)});
  };
  // Strengths the calls refuse, and channel masks past the alpha bit.
  add("gamma 0", [&] { return IS3AdjustGamma(a.data(), 9, 5, 4, a.pitch, 0.0, 0); });
  add("gamma -1", [&] { return IS3AdjustGamma(a.data(), 9, 5, 4, a.pitch, -1.0, 0); });
  add("gamma NaN", [&] { return IS3AdjustGamma(a.data(), 9, 5, 4, a.pitch, kNaN, 0); });
  add("gamma infinite", [&] {
    return IS3AdjustGamma(a.data(), 9, 5, 4, a.pitch, std::numeric_limits<double>::infinity(), 0);
  });
  add("brightness NaN",
      [&] { return IS3AdjustBrightnessContrast(a.data(), 9, 5, 4, a.pitch, kNaN, 0, 1); });
  add("contrast NaN",
      [&] { return IS3AdjustBrightnessContrast(a.data(), 9, 5, 4, a.pitch, 0, kNaN, 1); });
  add("saturation infinite", [&] {
    return IS3ModifyImageSaturation(a.data(), 9, 5, 4, a.pitch,
                                    -std::numeric_limits<double>::infinity());
  });
  add("saturation NaN", [&] { return IS3ModifyImageSaturation(a.data(), 9, 5, 4, a.pitch, kNaN); });
  add("stretch NaN",
      [&] { return IS40_HistogramStretchImage(a.data(), 9, 5, 4, a.pitch, kNaN, 0, 0, 15); });
  add("brightness stretch NaN", [&] {
    return IS40_BrightnessHistogramStretchImage(a.data(), 9, 5, 4, a.pitch, 0, kNaN, 0, 0);
  });
  add("hsl stretch NaN", [&] {
    return IS3BrightnessHistogramStretchImageInHSL(a.data(), 9, 5, 4, a.pitch, kNaN, 0, 0);
  });
  // Mask 16 and mask 31 set a bit past alpha (bit 3), so they are refused.
  add("threshold mask 16",
      [&] { return ISE3ThresholdFilter(a.data(), 9, 5, 4, a.pitch, 10, 20, 16); });
  add("invert mask 31", [&] { return ISE40_InvertImage(a.data(), 9, 5, 4, a.pitch, 31); });
  add("equalize mask 16",
      [&] { return IS40_HistogramEqualizeImage(a.data(), 9, 5, 4, a.pitch, 0, 255, 16); });
  add("brightness equalize mask 32", [&] {
    return IS40_BrightnessHistogramEqualizeImage(a.data(), 9, 5, 4, a.pitch, 0, 255, 32);
  });
  add("stretch mask 16",
      [&] { return IS40_HistogramStretchImage(a.data(), 9, 5, 4, a.pitch, 1, 1, 0, 16); });
  add("brightness stretch mask 16", [&] {
    return IS40_BrightnessHistogramStretchImage(a.data(), 9, 5, 4, a.pitch, 1, 1, 0, 16);
  });
  // The RGB24-only calls.
  add("posterize null", [&] { return ISE3PosterizeRGB(nullptr, 9, 5, rgb.pitch, 0); });
  add("posterize width 0", [&] { return ISE3PosterizeRGB(rgb.data(), 0, 5, rgb.pitch, 0); });
  // 26 is one byte short of 9 × 3 = 27 for an RGB24 row.
  add("posterize pitch", [&] { return ISE3PosterizeRGB(rgb.data(), 9, 5, 26, 0); });
  add("watercolour null src",
      [&] { return ISE3WatercolorTintRGB(nullptr, 9, 5, rgb.pitch, rgb.data(), rgb.pitch, 1, 0); });
  add("watercolour null dst",
      [&] { return ISE3WatercolorTintRGB(rgb.data(), 9, 5, rgb.pitch, nullptr, rgb.pitch, 1, 0); });
  add("watercolour height 0", [&] {
    return ISE3WatercolorTintRGB(rgb.data(), 9, 0, rgb.pitch, rgb.data(), rgb.pitch, 1, 0);
  });
  add("watercolour dst pitch",
      [&] { return ISE3WatercolorTintRGB(rgb.data(), 9, 5, rgb.pitch, a.data(), 26, 1, 0); });
  // The destination begins one pixel into the source. This partial overlap is refused, while exact
  // in-place use (same start, same pitch) works in WatercolourVariants.
  add("watercolour overlapping", [&] {
    return ISE3WatercolorTintRGB(rgb.data(), 8, 5, rgb.pitch, rgb.data() + 3, rgb.pitch, 1, 0);
  });
  // The same start with another pitch also counts as overlapping and is refused.
  add("watercolour same start, other pitch",
      [&] { return ISE3WatercolorTintRGB(rgb.data(), 4, 5, rgb.pitch, rgb.data(), 12, 1, 0); });
  // Mode 4 lies just past the four modes, 0 to 3, that WatercolourVariants uses.
  add("watercolour mode 4",
      [&] { return ISE3WatercolorTintRGB(rgb.data(), 9, 5, rgb.pitch, a.data(), a.pitch, 1, 4); });
  add("watercolour NaN", [&] {
    return ISE3WatercolorTintRGB(rgb.data(), 9, 5, rgb.pitch, a.data(), a.pitch, kNaN, 0);
  });

  // Both buffers are compared after every case, including those that use a as the watercolour
  // destination.
  const auto before = std::vector{a.bytes, rgb.bytes};
  for (const auto& [name, call] : cases) {
    // The error is cleared first, so the kBadArgument read afterwards must come from this call.
    setLastError(kNoError);
    EXPECT_EQ(call(), 0u) << name;
    EXPECT_EQ(IS3GetLastError(), kBadArgument) << name;
    EXPECT_EQ((std::vector{a.bytes, rgb.bytes}), before) << name;
  }
}

TEST_F(ImagingTone, NeutralSettingsKeepEveryPixel) {
  // A local array, so its entry needs ON_PICTURE_REF.
  uint8_t identity[256];
  for (int v = 0; v < 256; ++v) identity[v] = static_cast<uint8_t>(v);
  const std::vector<std::pair<std::string, PictureCall>> calls = {
      {"brightness 0 contrast 0", ON_PICTURE(IS3AdjustBrightnessContrast(d, w, h, b, p, 0, 0, 1))},
      {"gamma 1", ON_PICTURE(IS3AdjustGamma(d, w, h, b, p, 1, 0))},
      {"no tables",
       ON_PICTURE(IS40_ApplyLUTsToImage(d, w, h, b, p, nullptr, nullptr, nullptr, nullptr, 0))},
      {"identity tables", ON_PICTURE_REF(IS40_ApplyLUTsToImage(d, w, h, b, p, identity, identity,
                                                               identity, identity, 0))},
      {"threshold 0..255", ON_PICTURE(ISE3ThresholdFilter(d, w, h, b, p, 0, 255, 15))},
      {"saturation 1", ON_PICTURE(IS3ModifyImageSaturation(d, w, h, b, p, 1.0))},
      {"tint 0", ON_PICTURE(ISE3AdjustTint(d, w, h, b, p, 0, 0))},
      {"tint -360", ON_PICTURE(ISE3AdjustTint(d, w, h, b, p, -360, 0))},
      {"colour balance 0",
       ON_PICTURE(ISE40_AdjustImageColorBalance(d, w, h, b, p, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))},
      // Every channel, the brightness and the lightness already span 0..255.
      {"stretch 0 %", ON_PICTURE(IS40_HistogramStretchImage(d, w, h, b, p, 0, 0, 0, 15))},
      {"brightness stretch 0 %",
       ON_PICTURE(IS40_BrightnessHistogramStretchImage(d, w, h, b, p, 0, 0, 0, 0))},
      {"hsl stretch 0 %",
       ON_PICTURE(IS3BrightnessHistogramStretchImageInHSL(d, w, h, b, p, 0, 0, 0))},
      // Clipping everything leaves nothing to stretch onto.
      {"stretch 60 % + 60 %", ON_PICTURE(IS40_HistogramStretchImage(d, w, h, b, p, 60, 60, 0, 15))},
      {"invert alpha of RGB24", ON_PICTURE(b == 3 ? ISE40_InvertImage(d, w, h, b, p, 8) : 1u)},
  };
  // Every neutral call runs on RGB24 and RGBA pattern pictures, each starting fresh.
  for (uint32_t bpp : {3u, 4u})
    for (const auto& [name, call] : calls) {
      Picture image = patternPicture(bpp);
      const auto original = image.bytes;
      EXPECT_NE(call(image.data(), image.width, image.height, bpp, image.pitch), 0u) << name;
      EXPECT_EQ(image.bytes, original) << name << " " << bpp;
    }

  // Watercolour with amount 0 in mode 3 must copy src into the separate dst exactly and leave
  // dst's padding alone.
  Picture rgb = patternPicture(3), copy(9, 5, 3);
  ASSERT_NE(ISE3WatercolorTintRGB(rgb.data(), 9, 5, rgb.pitch, copy.data(), copy.pitch, 0.0, 3),
            0u);
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 9; ++x) EXPECT_EQ(pixel(copy, x, y), pixel(rgb, x, y));
  EXPECT_TRUE(copy.paddingIntact());
}

TEST_F(ImagingTone, AlphaOnlyWhereTheMaskHasIt) {
  // Calls without a mask, and masks without bit 3, keep alpha and the padding.
  for (const auto& [name, call] : changingCalls()) {
    Picture image = patternPicture(4);
    const auto original = image.bytes;
    ASSERT_NE(call(image.data(), 9, 5, 4, image.pitch), 0u) << name;
    // Each call must change something, so the alpha checks below are not met by a call that did
    // nothing.
    EXPECT_NE(image.bytes, original) << name << " changed nothing";
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(image.channel(x, y, 3), y > 0 || x > 1 ? pattern(x, y, 3) : x * 255) << name;
    EXPECT_TRUE(image.paddingIntact()) << name;
  }

  // With bit 3 set the alpha is processed, and only the channels of the mask are.
  struct Case {
    const char* name;
    std::function<uint32_t(Picture&)> call;
    uint32_t (*expected)(uint32_t v, uint32_t c);
  };
  // Mask 8 is alpha only, mask 1 is red only, and mask 10 (bits 1 and 3) is green and alpha.
  // Threshold 100..150 sends values below 100 to 0 and above 150 to 255, and keeps the rest.
  const Case cases[] = {
      {"invert alpha only",
       [](Picture& p) { return ISE40_InvertImage(p.data(), 9, 5, 4, p.pitch, 8); },
       [](uint32_t v, uint32_t c) { return c == 3 ? 255 - v : v; }},
      {"invert red only",
       [](Picture& p) { return ISE40_InvertImage(p.data(), 9, 5, 4, p.pitch, 1); },
       [](uint32_t v, uint32_t c) { return c == 0 ? 255 - v : v; }},
      {"threshold green and alpha",
       [](Picture& p) { return ISE3ThresholdFilter(p.data(), 9, 5, 4, p.pitch, 100, 150, 10); },
       [](uint32_t v, uint32_t c) {
         return c == 1 || c == 3 ? (v < 100 ? 0u : v > 150 ? 255u : v) : v;
       }},
  };
  for (const Case& k : cases) {
    Picture image = patternPicture(4), original = patternPicture(4);
    ASSERT_NE(k.call(image), 0u) << k.name;
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 9; ++x)
        for (uint32_t c = 0; c < 4; ++c)
          EXPECT_EQ(image.channel(x, y, c), k.expected(original.channel(x, y, c), c)) << k.name;
  }

  // Per-channel equalization with mask 15: alpha of one value is kept, alpha of two values
  // is spread like the colours.
  Picture flat = rowOf({{30, 10, 77, 255}, {90, 220, 77, 255}, {30, 10, 77, 255}});
  // Red has the two values 30 and 90 and green has 10 and 220, so both spread to 0 and 255. Blue
  // (77) and alpha (255) hold one value each and are kept.
  ASSERT_NE(IS40_HistogramEqualizeImage(flat.data(), 3, 1, 4, flat.pitch, 0, 255, 15), 0u);
  EXPECT_EQ(pixel(flat, 0), (std::vector<uint32_t>{0, 0, 77, 255}));
  EXPECT_EQ(pixel(flat, 1), (std::vector<uint32_t>{255, 255, 77, 255}));
  // Here alpha holds 40 and 200, two values, so mask 15 spreads it to 0 and 255 like the colours.
  Picture twoAlphas = rowOf({{30, 30, 30, 40}, {90, 90, 90, 200}});
  ASSERT_NE(IS40_HistogramEqualizeImage(twoAlphas.data(), 2, 1, 4, twoAlphas.pitch, 0, 255, 15),
            0u);
  EXPECT_EQ(pixel(twoAlphas, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(twoAlphas, 1), (std::vector<uint32_t>{255, 255, 255, 255}));
}

TEST_F(ImagingTone, TablesOfThePointCalls) {
  const std::vector<uint32_t> in = {0, 1, 63, 64, 99, 100, 127, 128, 150, 191, 192, 200, 201, 255};
  struct Case {
    const char* name;
    std::function<uint32_t(Picture&)> call;
    std::vector<uint32_t> out;
  };
  const uint32_t n = static_cast<uint32_t>(in.size());
  // Each case maps the 14 inputs one by one. Solarize sends 128 to 127. Threshold 100..200 sends
  // 99 to 0 and 201 to 255. With low 200 and high 100, values below 200 go to 0 and the rest to
  // 255. Brightness ±1 saturates. Contrast 5 is clamped to 1 and splits 127 from 128.
  const Case cases[] = {
      {"invert",
       [n](Picture& p) { return ISE3InvertImage(p.data(), n, 1, 4, p.pitch, 0); },
       {255, 254, 192, 191, 156, 155, 128, 127, 105, 64, 63, 55, 54, 0}},
      {"posterize: (v >> 6) × 85",
       nullptr,
       {0, 0, 0, 85, 85, 85, 85, 170, 170, 170, 255, 255, 255, 255}},
      {"solarize: 255 − v from 128",
       [n](Picture& p) { return ISE3SolarizeImage(p.data(), n, 1, 4, p.pitch, 0); },
       {0, 1, 63, 64, 99, 100, 127, 127, 105, 64, 63, 55, 54, 0}},
      {"threshold 100..200",
       [n](Picture& p) { return ISE3ThresholdFilter(p.data(), n, 1, 4, p.pitch, 100, 200, 7); },
       {0, 0, 0, 0, 0, 100, 127, 128, 150, 191, 192, 200, 255, 255}},
      {"threshold low above high: 200, 100",
       [n](Picture& p) { return ISE3ThresholdFilter(p.data(), n, 1, 4, p.pitch, 200, 100, 0); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
      {"threshold past the byte range: -5, 300",
       [n](Picture& p) { return ISE3ThresholdFilter(p.data(), n, 1, 4, p.pitch, -5, 300, 0); }, in},
      // 255 × (v / 255)^(1 / 2): 64 → 127.75, 1 → 15.97.
      {"gamma 2",
       [n](Picture& p) { return IS3AdjustGamma(p.data(), n, 1, 4, p.pitch, 2.0, 0); },
       {0, 16, 127, 128, 159, 160, 180, 181, 196, 221, 221, 226, 226, 255}},
      // 255 × (v / 255)^2: 128 → 64.25, 200 → 156.86.
      {"gamma 0.5",
       [n](Picture& p) { return IS3AdjustGamma(p.data(), n, 1, 4, p.pitch, 0.5, 0); },
       {0, 0, 16, 16, 38, 39, 63, 64, 88, 143, 145, 157, 158, 255}},
      {"brightness 1",
       [n](Picture& p) { return IS3AdjustBrightnessContrast(p.data(), n, 1, 4, p.pitch, 1, 0, 1); },
       std::vector<uint32_t>(14, 255)},
      {"brightness -1",
       [n](Picture& p) {
         return IS3AdjustBrightnessContrast(p.data(), n, 1, 4, p.pitch, -1, 0, 1);
       },
       std::vector<uint32_t>(14, 0)},
      // x × 0.5: 1 → 0.5 → 1, 99 → 49.5 → 50.
      {"brightness -0.5",
       [n](Picture& p) {
         // Halves each value rounding half up, so 255 becomes 127.5, which becomes 128.
         return IS3AdjustBrightnessContrast(p.data(), n, 1, 4, p.pitch, -0.5, 0, 1);
       },
       {0, 1, 32, 32, 50, 50, 64, 64, 75, 96, 96, 100, 101, 128}},
      {"contrast -1: all mid-grey",
       [n](Picture& p) {
         // Contrast −1 pulls every value to mid-grey, 128.
         return IS3AdjustBrightnessContrast(p.data(), n, 1, 4, p.pitch, 0, -1, 1);
       },
       std::vector<uint32_t>(14, 128)},
      {"contrast 1: split at mid-grey (clamped from 5)",
       [n](Picture& p) { return IS3AdjustBrightnessContrast(p.data(), n, 1, 4, p.pitch, 0, 5, 1); },
       {0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255}},
  };
  for (const Case& k : cases) {
    std::vector<std::vector<uint32_t>> pixels;
    // Alpha is 255 − v / 2, different for each value, so every case also proves alpha is kept.
    // Threshold uses mask 7 and the others mask 0.
    for (uint32_t v : in) pixels.push_back({v, v, v, 255 - v / 2});
    Picture image = rowOf(pixels);
    if (k.call) {
      ASSERT_NE(k.call(image), 0u) << k.name;
    } else {
      // Posterize takes RGB24 only.
      Picture rgb(n, 1, 3);
      for (uint32_t x = 0; x < n; ++x)
        for (uint32_t c = 0; c < 3; ++c) rgb.setChannel(x, 0, c, in[x]);
      ASSERT_NE(ISE3PosterizeRGB(rgb.data(), n, 1, rgb.pitch, 0), 0u);
      for (uint32_t x = 0; x < n; ++x)
        for (uint32_t c = 0; c < 3; ++c) image.setChannel(x, 0, c, rgb.channel(x, 0, c));
    }
    for (uint32_t x = 0; x < n; ++x) {
      EXPECT_EQ(pixel(image, x),
                (std::vector<uint32_t>{k.out[x], k.out[x], k.out[x], 255 - in[x] / 2}))
          << k.name << ", value " << in[x];
    }
  }

  // The caller's tables, one per channel; a null table keeps its channel.
  uint8_t reverse[256], plus[256];
  // plus wraps 255 to 0, which the second pixel's alpha shows.
  for (int v = 0; v < 256; ++v) {
    reverse[v] = static_cast<uint8_t>(255 - v);
    plus[v] = static_cast<uint8_t>((v + 1) & 255);
  }
  Picture image = rowOf({{10, 20, 30, 40}, {250, 0, 255, 255}});
  // Red uses reverse, green has no table, blue uses half and alpha uses plus. So (10, 20, 30, 40)
  // becomes (245, 20, 15, 41) and (250, 0, 255, 255) becomes (5, 0, 127, 0).
  ASSERT_NE(IS40_ApplyLUTsToImage(image.data(), 2, 1, 4, image.pitch, reverse, nullptr, halfTable(),
                                  plus, 0),
            0u);
  EXPECT_EQ(pixel(image, 0), (std::vector<uint32_t>{245, 20, 15, 41}));
  EXPECT_EQ(pixel(image, 1), (std::vector<uint32_t>{5, 0, 127, 0}));
  Picture rgb = rowOf({{10, 20, 30}});
  // On a three-byte picture the alpha table (plus) has nothing to act on. Only green, through
  // reverse, changes: 20 becomes 235.
  ASSERT_NE(
      IS40_ApplyLUTsToImage(rgb.data(), 1, 1, 3, rgb.pitch, nullptr, reverse, nullptr, plus, 0),
      0u);
  EXPECT_EQ(pixel(rgb, 0), (std::vector<uint32_t>{10, 235, 30}));
}

TEST_F(ImagingTone, ColourCallsByHand) {
  struct Case {
    const char* name;
    std::vector<uint32_t> in;
    std::function<uint32_t(Picture&)> call;
    std::vector<uint32_t> out;
  };
  const auto saturation = [](double f) {
    return [f](Picture& p) { return IS3ModifyImageSaturation(p.data(), 1, 1, 4, p.pitch, f); };
  };
  const auto tint = [](int32_t degrees) {
    return [degrees](Picture& p) { return ISE3AdjustTint(p.data(), 1, 1, 4, p.pitch, degrees, 0); };
  };
  const auto duotone = [](Picture& p) {
    // Red sits in the low byte, which is why mid-grey comes out as (200, 100, 50).
    return ISE3DuotoneImage(p.data(), 1, 1, 4, p.pitch, 200 | 100 << 8 | 50 << 16 | 0xFF000000u, 0);
  };
  // Fills the first, fourth, ninth and tenth of the eleven balance settings and leaves the rest 0.
  const auto balance = [](int32_t sr, int32_t mr, int32_t hb, int32_t lum) {
    return [=](Picture& p) {
      return ISE40_AdjustImageColorBalance(p.data(), 1, 1, 4, p.pitch, sr, 0, 0, mr, 0, 0, 0, 0, hb,
                                           lum, 0);
    };
  };
  // Grey of (200, 100, 50): (77 × 200 + 150 × 100 + 29 × 50) / 256 = 124.41.
  const Case cases[] = {
      {"saturation 0: grey", {200, 100, 50, 9}, saturation(0), {124, 124, 124, 9}},
      {"saturation -1: mirrored through grey",
       {200, 100, 50, 9},
       saturation(-1),
       {49, 149, 199, 9}},
      {"saturation 2: clamped", {200, 100, 50, 9}, saturation(2), {255, 76, 0, 9}},
      {"saturation 10 of a grey", {80, 80, 80, 9}, saturation(10), {80, 80, 80, 9}},
      {"tint 120: red to green", {255, 0, 0, 9}, tint(120), {0, 255, 0, 9}},
      {"tint -120: red to blue", {255, 0, 0, 9}, tint(-120), {0, 0, 255, 9}},
      {"tint 180: the complement", {200, 100, 50, 9}, tint(180), {50, 150, 200, 9}},
      {"tint 60: hue 20° to 80°", {200, 100, 50, 9}, tint(60), {150, 200, 50, 9}},
      {"tint 420 is tint 60", {200, 100, 50, 9}, tint(420), {150, 200, 50, 9}},
      {"tint of a grey", {90, 90, 90, 9}, tint(100), {90, 90, 90, 9}},
      {"duotone black", {0, 0, 0, 9}, duotone, {0, 0, 0, 9}},
      {"duotone mid: the colour", {128, 128, 128, 9}, duotone, {200, 100, 50, 9}},
      {"duotone quarter", {64, 64, 64, 9}, duotone, {100, 50, 25, 9}},
      {"duotone white", {255, 255, 255, 9}, duotone, {255, 255, 255, 9}},
      // Shifts are percent of 255 at full weight: 50 → 127.5.
      {"shadows on black", {0, 0, 0, 9}, balance(50, 0, 0, 0), {128, 0, 0, 9}},
      {"shadows clamped to 50", {0, 0, 0, 9}, balance(200, 0, 0, 0), {128, 0, 0, 9}},
      // Lightness 1/3 sits on the shadows' ramp: weight 0.5 − 0.001 / 0.25 = 0.4987.
      {"shadows half-way at lightness 1/3",
       {85, 85, 85, 9},
       balance(50, 0, 0, 0),
       {149, 85, 85, 9}},
      {"shadows miss mid-grey", {128, 128, 128, 9}, balance(50, 0, 0, 0), {128, 128, 128, 9}},
      {"midtones on mid-grey", {128, 128, 128, 9}, balance(0, 20, 0, 0), {179, 128, 128, 9}},
      {"highlights on white", {255, 255, 255, 9}, balance(0, 0, -50, 0), {255, 255, 128, 9}},
      {"highlights miss black", {0, 0, 0, 9}, balance(0, 0, -50, 0), {0, 0, 0, 9}},
      // Lightness 200 / 510 + 0.2: 100 + 51.
      {"luminosity on grey", {100, 100, 100, 9}, balance(0, 0, 0, 20), {151, 151, 151, 9}},
      // Lightness 240 / 510 + 0.1 = 291 / 510: the chroma 40 shrinks by 219 / 240 to 36.5,
      // around 145.5, so the smallest channel is 127.25 and the middle one half-way up.
      {"luminosity keeps hue and saturation",
       {140, 120, 100, 9},
       balance(0, 0, 0, 10),
       {164, 146, 127, 9}},
  };
  // Each case is a one-pixel RGBA picture, where alpha 9 must survive every call. For saturation
  // −1, each channel becomes 2 × 124.41 − v: 200 gives 48.8, which rounds to 49.
  for (const Case& k : cases) {
    Picture image = rowOf({k.in});
    ASSERT_NE(k.call(image), 0u) << k.name;
    EXPECT_EQ(pixel(image, 0), k.out) << k.name;
  }
}

TEST_F(ImagingTone, WatercolourVariants) {
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> out;
  };
  // amount 1: half-way to the paper. Vivid first raises the saturation by 2 around
  // grey 59.375: (140.625, 40.625, 0).
  const Case cases[] = {{0, {178, 153, 128}},  // white paper
                        {1, {178, 145, 108}},  // warm paper (255, 240, 215)
                        {2, {198, 148, 128}},
                        {3, {198, 140, 108}}};
  // Modes 0 and 1 go half-way to white or warm paper: (100 + 255) / 2 = 177.5 gives 178, and (50 +
  // 240) / 2 = 145. Modes 2 and 3 first apply the vivid step: (140.625 + 255) / 2 gives 198, and
  // (40.625 + 240) / 2 gives 140.
  for (const Case& k : cases) {
    Picture src = rowOf({{100, 50, 0}, {255, 255, 255}}), dst(2, 1, 3);
    ASSERT_NE(
        ISE3WatercolorTintRGB(src.data(), 2, 1, src.pitch, dst.data(), dst.pitch, 1.0, k.mode), 0u);
    EXPECT_EQ(pixel(dst, 0), k.out) << k.mode;
    // In place gives the same; an amount above 1 counts as 1.
    ASSERT_NE(
        ISE3WatercolorTintRGB(src.data(), 2, 1, src.pitch, src.data(), src.pitch, 7.0, k.mode), 0u);
    EXPECT_EQ(src.bytes, dst.bytes) << k.mode;
  }
}

TEST_F(ImagingTone, EqualizeTwoValues) {
  struct Case {
    int32_t low, high;
    uint32_t dark, light;
  };
  // A picture of two greys, 50 and 200, spreads onto the output range's ends.
  const Case cases[] = {{0, 255, 0, 255}, {10, 100, 10, 100}, {-40, 900, 0, 255}, {255, 0, 255, 0}};
  for (const Case& k : cases) {
    for (bool byBrightness : {true, false}) {
      Picture image = greys({50, 200, 200, 50, 50});
      const uint32_t ok = byBrightness ? IS40_BrightnessHistogramEqualizeImage(
                                             image.data(), 5, 1, 4, image.pitch, k.low, k.high, 15)
                                       : IS40_HistogramEqualizeImage(image.data(), 5, 1, 4,
                                                                     image.pitch, k.low, k.high, 7);
      ASSERT_NE(ok, 0u);
      const uint32_t d = k.dark, l = k.light;
      // Mask 15 maps alpha too: 255 is the brightest value, so it becomes the light end.
      const uint32_t a = byBrightness ? l : 255;
      EXPECT_EQ(pixel(image, 0), (std::vector<uint32_t>{d, d, d, a})) << k.low << " " << k.high;
      EXPECT_EQ(pixel(image, 1), (std::vector<uint32_t>{l, l, l, a})) << k.low << " " << k.high;
    }
  }

  // Four levels in counts 1, 2, 1, 1: the cumulative counts above the first are 0, 2, 3
  // and 4 of 4, so 20 lands on 127.5 (rounded up) and 30 on 191.25.
  Picture four = greys({10, 20, 20, 30, 40});
  ASSERT_NE(IS40_BrightnessHistogramEqualizeImage(four.data(), 5, 1, 4, four.pitch, 0, 255, 0), 0u);
  // 10 is the first level and goes to 0. 20 goes to 2/4 × 255 = 127.5, rounded to 128. 30 goes to
  // 3/4 × 255 = 191.25, rounded to 191.
  EXPECT_EQ(reds(four), (std::vector<uint32_t>{0, 128, 128, 191, 255}));

  // A picture of one brightness is kept.
  Picture flat = rowOf({{90, 90, 90, 3}, {90, 90, 90, 4}});
  // Even with mask 15, a picture of one brightness is kept byte for byte, alphas 3 and 4 included.
  const auto before = flat.bytes;
  ASSERT_NE(IS40_BrightnessHistogramEqualizeImage(flat.data(), 2, 1, 4, flat.pitch, 0, 255, 15),
            0u);
  EXPECT_EQ(flat.bytes, before);
}

TEST_F(ImagingTone, StretchNarrowRange) {
  // Greys 100..150, one pixel each: 51 pixels.
  std::vector<uint32_t> values;
  for (uint32_t v = 100; v <= 150; ++v) values.push_back(v);
  struct Case {
    double lowPercent, highPercent;
    std::vector<std::pair<uint32_t, uint32_t>> map;  // value → result
  };
  // With −3/20, a negative percent clips nothing, while 20 % of 51 pixels clips 10 at the light
  // end. That leaves 100..140, where 139 maps to 39 × 255 / 40 = 248.6, which rounds to 249.
  const Case cases[] = {
      // (v − 100) × 255 / 50: 110 → 51, 125 → 127.5.
      {0, 0, {{100, 0}, {110, 51}, {125, 128}, {149, 250}, {150, 255}}},
      // 10 % of 51 is 5 pixels clipped at each end: 105..145, (v − 105) × 255 / 40.
      {10, 10, {{100, 0}, {105, 0}, {106, 6}, {125, 128}, {145, 255}, {150, 255}}},
      // Only the light end: 100..140.
      {-3, 20, {{100, 0}, {120, 128}, {139, 249}, {140, 255}, {141, 255}}},
      // Nothing left between the clips: kept.
      {50, 50, {{100, 100}, {125, 125}, {150, 150}}},
  };
  using Stretch = std::function<uint32_t(Picture&, double, double)>;
  const std::pair<const char*, Stretch> calls[] = {
      {"brightness",
       [](Picture& p, double lo, double hi) {
         return IS40_BrightnessHistogramStretchImage(p.data(), p.width, 1, 4, p.pitch, lo, hi, 0,
                                                     0);
       }},
      {"per channel",
       [](Picture& p, double lo, double hi) {
         return IS40_HistogramStretchImage(p.data(), p.width, 1, 4, p.pitch, lo, hi, 0, 15);
       }},
      {"HSL lightness",
       [](Picture& p, double lo, double hi) {
         return IS3BrightnessHistogramStretchImageInHSL(p.data(), p.width, 1, 4, p.pitch, lo, hi,
                                                        0);
       }},
  };
  // For greys the brightness, each channel and the HSL lightness are the same value, so one map
  // serves all three calls.
  for (const auto& [name, call] : calls)
    for (const Case& k : cases) {
      Picture image = greys(values);
      ASSERT_NE(call(image, k.lowPercent, k.highPercent), 0u);
      for (const auto& [v, expected] : k.map)
        EXPECT_EQ(pixel(image, v - 100), (std::vector<uint32_t>{expected, expected, expected, 255}))
            << name << " " << k.lowPercent << "/" << k.highPercent << " value " << v;
    }

  // The lightness stretch keeps hue and saturation: greys 100 and 150 span the sums
  // 200..300; (140, 120, 100), sum 240, goes from lightness 0.47 to 0.4, chroma 40 × 204 / 240.
  Picture mixed = rowOf({{100, 100, 100}, {150, 150, 150}, {140, 120, 100}});
  // The sum of min and max, 240, becomes 0.4 × 510 = 204. The chroma 40 scales to 34 around 102,
  // giving (119, 102, 85).
  ASSERT_NE(IS3BrightnessHistogramStretchImageInHSL(mixed.data(), 3, 1, 3, mixed.pitch, 0, 0, 0),
            0u);
  EXPECT_EQ(pixel(mixed, 0), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(pixel(mixed, 1), (std::vector<uint32_t>{255, 255, 255}));
  EXPECT_EQ(pixel(mixed, 2), (std::vector<uint32_t>{119, 102, 85}));
}

}  // namespace
}  // namespace rvl::test
