// The blur, noise and sharpening effects through RVL_IPLImageProcess: a table of the
// family's effects with what each keeps (a flat picture, alpha, protected pixels), noise
// that follows the seed, the recipes' own edge cases against the library calls they make,
// and golden checksums against unintended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "effects/effects_blur.h"
#include "external/imaging/effects.h"
#include "support/effect_support.h"

namespace rvl::test {
namespace {

using Layer = std::vector<uint16_t>;

class BlurEffects : public EffectPage {
 protected:
  // The layer as RGBA32 bytes, as the effects read it.
  static std::vector<uint8_t> layer32() {
    std::vector<uint8_t> bytes(size_t(page.pageWidth) * page.pageHeight * 4);
    RVL_GetRGBA32Layer(bytes.data(), page.pageWidth * 4, 2);
    return bytes;
  }
  // The layer as RGB24 bytes.
  static std::vector<uint8_t> layer24() {
    const auto rgba = layer32();
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    return rgb;
  }
  // Every pixel of the layer one colour, and the source buffer refreshed from it.
  static void fillLayer(Pixel64 colour) {
    for (int y = 0; y < page.pageHeight; ++y)
      for (int x = 0; x < page.pageWidth; ++x) set(2, x, y, colour);
    RVL_IPLUpdateSrcBuffer32();
  }
  static bool isNoise(const std::string& name) { return name.starts_with("Add "); }
  // The test picture with three lone bright pixels for the despeckle to find, the source
  // buffer refreshed.
  void useSpeckledPage() {
    usePage(64, 64);
    for (auto [x, y] : {std::pair{40, 10}, std::pair{50, 50}, std::pair{20, 45}}) set(2, x, y, {0xFF00, 0xFF00, 0xFF00, 0xFF00});
    RVL_IPLUpdateSrcBuffer32();
  }
};

// Every effect but the added noise keeps a flat opaque picture as it is, at the middle
// and the top of the sliders, with flag1 on or off.
TEST_F(BlurEffects, FlatPictureStaysFlat) {
  EffectCall top;
  top.sliders.fill(1000);
  top.flags = {1, 0, 0, 0, 0, 0};
  for (auto [w, h] : {std::pair{64, 64}, std::pair{13, 7}})
    for (const Effect& effect : kBlurEffects) {
      const std::string name(effect.name);
      if (isNoise(name)) continue;
      for (const EffectCall& call : {EffectCall{}, top}) {
        SCOPED_TRACE(::testing::Message() << name << " " << w << "x" << h << " slider " << call.sliders[0]);
        usePage(w, h);
        fillLayer({0x5A00, 0xA000, 0xD200, 0xFF00});
        const Layer before = layer();
        ASSERT_EQ(runEffect(name, call), 1);
        ASSERT_EQ(layer(), before);
      }
    }
}

// The colour steps and the colour-only steps in place keep every alpha of the test
// picture (with its transparent corner and half-transparent checks).
TEST_F(BlurEffects, ColourStepsKeepAlpha) {
  const std::set<std::string> keepAlpha = {
      "Sharpen",      "Sharpen More", "Dust and Scratches", "Surface Blur",     "Noise Reduction 2",
      "Unsharp Mask", "Despeckle",    "Add Gaussian Noise", "Add Rayleigh Noise", "Add Uniform Noise",
      "Add Negative Exponential Noise"};
  for (const std::string& name : keepAlpha) {
    SCOPED_TRACE(name);
    ASSERT_NE(findEffect(name), nullptr);
    useSpeckledPage();
    const Layer before = layer();
    ASSERT_EQ(runEffect(name, {}), 1);
    const Layer after = layer();
    EXPECT_NE(after, before);
    for (size_t i = 3; i < before.size(); i += 4) ASSERT_EQ(after[i], before[i]);
  }
}

// A mask that protects everything keeps the layer; one that protects the left half keeps
// that half, while the other half changes.
TEST_F(BlurEffects, MaskProtects) {
  for (const Effect& effect : kBlurEffects) {
    const std::string name(effect.name);
    SCOPED_TRACE(name);
    useSpeckledPage();
    std::fill(page.mask.get(), page.mask.get() + 64 * 64, uint16_t(0));
    RVL_EnableMask(1);
    const Layer before = layer();
    ASSERT_EQ(runEffect(name, {}), 1);
    EXPECT_EQ(layer(), before);

    useSpeckledPage();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) setMask(x, y, x < 32 ? 0 : 65535);
    RVL_EnableMask(1);
    ASSERT_EQ(runEffect(name, {}), 1);
    const Layer after = layer();
    bool rightChanged = false;
    for (size_t i = 0; i < before.size(); ++i) {
      if ((i / 4) % 64 < 32)
        ASSERT_EQ(after[i], before[i]) << "protected pixel " << (i / 4) % 64 << "," << i / 256;
      else
        rightChanged |= after[i] != before[i];
    }
    EXPECT_TRUE(rightChanged);
  }
}

// Added noise follows the engine's random seed: the same seed gives the same picture,
// another seed another.
TEST_F(BlurEffects, NoiseFollowsTheSeed) {
  for (const Effect& effect : kBlurEffects) {
    const std::string name(effect.name);
    if (!isNoise(name)) continue;
    SCOPED_TRACE(name);
    auto noisy = [&](int32_t seed) {
      usePage(64, 64);
      RVL_SetRandomSeed(seed);
      runEffect(name, {});
      return layer();
    };
    const Layer first = noisy(5);
    EXPECT_NE(first, (usePage(64, 64), layer()));
    EXPECT_EQ(noisy(5), first);
    EXPECT_NE(noisy(6), first);
  }
}

// The filtered pipeline with the Gaussian's radius: s1 × 0.4 + 0.6, or with flag1 s1
// percent of a twentieth of the longer side (slider 1000 on 200 × 100 gives 10).
TEST_F(BlurEffects, GaussianRadiusFromTheSliderOrThePage) {
  struct Case {
    int32_t slider, flag;
    double radius;
  };
  for (const Case& c : {Case{1000, 1, 1000 * 0.1 * 0.01 * (200 * 0.05)}, Case{235, 0, float(235 * 0.1) * 0.4 + 0.6},
                        Case{0, 0, 0.6}}) {
    SCOPED_TRACE(c.radius);
    usePage(200, 100);
    auto expected = layer32();
    RVL_AdjustRGBA32PreFilter(expected.data(), 200, 100);
    std::vector<uint8_t> blurred(expected.size());
    ASSERT_NE(imaging::IS40_GaussianBlurImage(expected.data(), 200, 100, 4, 800, blurred.data(), 800, c.radius, 15), 0u);
    RVL_AdjustRGBA32PostFilter(blurred.data(), 200, 100);
    EffectCall call;
    call.sliders[0] = c.slider;
    call.flags[0] = c.flag;
    runEffect("Gaussian Blur", call);
    EXPECT_EQ(layer32(), blurred);
  }
}

// Surface Blur: below s1 = 5 (flag1 off) the radius is still 1, and below s2 = 0.4 the
// sigma is 0.1; the 24-bit result is the library call's with those values.
TEST_F(BlurEffects, SurfaceBlurKeepsItsSmallestRadiusAndSigma) {
  auto direct = [&](int32_t radius, double sigma) {
    auto rgb = layer24();
    std::vector<uint8_t> out(rgb.size());
    imaging::ISE40_BilateralFilterImage(rgb.data(), 64, 64, 192, 3, out.data(), 192, radius, 0, sigma, 135);
    return out;
  };
  struct Case {
    int32_t slider1, slider2;
    int32_t radius;
    double sigma;
  };
  for (const Case& c : {Case{40, 500, 1, 12.5}, Case{0, 3, 1, 0.1}, Case{300, 200, 6, 5.0}}) {
    SCOPED_TRACE(::testing::Message() << c.slider1 << " " << c.slider2);
    usePage(64, 64);
    const auto expected = direct(c.radius, c.sigma);
    if (c.radius == 1 && c.sigma > 1) {
      EXPECT_NE(direct(2, c.sigma), expected);
    }
    EffectCall call;
    call.sliders[0] = c.slider1;
    call.sliders[1] = c.slider2;
    runEffect("Surface Blur", call);
    EXPECT_EQ(layer24(), expected);
  }
}

// Unsharp Mask (threshold 0): below s4 = 10 one pass; two passes are one pass run on its
// own result.
TEST_F(BlurEffects, UnsharpMaskPassesRepeat) {
  auto run = [&](int32_t slider4, int times) {
    usePage(64, 64);
    EffectCall call;
    call.sliders = {0, 500, 500, slider4, 0, 0};
    for (int i = 0; i < times; ++i) runEffect("Unsharp Mask", call);
    return layer();
  };
  const Layer once = run(100, 1);
  EXPECT_EQ(run(99, 1), once);
  EXPECT_EQ(run(0, 1), once);
  EXPECT_NE(run(200, 1), once);
  EXPECT_EQ(run(200, 1), run(100, 2));
  EXPECT_EQ(run(2147483647, 1), run(100, 10));  // passes held to ten
}

// Dust and Scratches: s1 ≤ 1 uses radius 2 (here the plain median: threshold 0, amount 1).
TEST_F(BlurEffects, DustAndScratchesSmallestRadiusIsTwo) {
  auto run = [&](int32_t slider1) {
    usePage(64, 64);
    EffectCall call;
    call.sliders = {slider1, 1000, 1000, 0, 0, 0};
    runEffect("Dust and Scratches", call);
    return layer();
  };
  const Layer radius2 = run(20);
  EXPECT_EQ(run(0), radius2);
  EXPECT_EQ(run(10), radius2);
  EXPECT_NE(run(30), radius2);
}

// The as-is statistics read the source as the host last filled it: a layer changed since
// does not enter the result.
TEST_F(BlurEffects, AsIsFiltersReadTheOlderSource) {
  for (const char* name : {"Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Median"}) {
    SCOPED_TRACE(name);
    usePage(64, 64);
    runEffect(name, {});
    const Layer fromPicture = layer();
    usePage(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) set(2, x, y, {0x1000, 0x2000, 0x3000, 0xFF00});
    runEffect(name, {});
    EXPECT_EQ(layer(), fromPicture);
  }
}

// Deinterlace: with flag1 every odd row copies the row above; without, it is the mean of
// its neighbours.
TEST_F(BlurEffects, DeinterlaceField) {
  for (int32_t flag : {1, 0}) {
    usePage(16, 9);
    const auto before = layer32();
    EffectCall call;
    call.flags[0] = flag;
    runEffect("Deinterlace", call);
    const auto after = layer32();
    const size_t row = 16 * 4;
    for (size_t y = 1; y + 1 < 9; y += 2)
      for (size_t i = 0; i < row; ++i) {
        const int expected = flag ? before[(y - 1) * row + i] : (before[(y - 1) * row + i] + before[(y + 1) * row + i] + 1) / 2;
        ASSERT_EQ(after[y * row + i], expected) << "row " << y;
        ASSERT_EQ(after[(y - 1) * row + i], before[(y - 1) * row + i]);
      }
  }
}

// Checksums of the layer after each effect on the 64 × 64 test picture (with its three
// speckles), with the default sliders, and with sliders away from the middle and the
// first three flags on; the engine's seed 7.
TEST_F(BlurEffects, GoldenChecksums) {
  const std::map<std::string, std::pair<uint32_t, uint32_t>> golden = {
      {"Blur", {0xe62e32d8u, 0x0098162du}},
      {"Blur More", {0x45918e6eu, 0xc9c59f38u}},
      {"Gaussian Blur", {0x2608c7f0u, 0xc5178ad8u}},
      {"Motion Blur", {0x253d7916u, 0x8adf86f6u}},
      {"Radial Blur", {0xec7e1c1cu, 0x399f0fe9u}},
      {"Zoom Blur", {0x02ad8f00u, 0x61b13fe1u}},
      {"Arithmetic Mean", {0xe23728fcu, 0x4cbbfa6cu}},
      {"Midpoint", {0x5ea33c74u, 0x7dd90586u}},
      {"Geometric Mean", {0x2a89a951u, 0x85395939u}},
      {"Harmonic Mean", {0xdaae884fu, 0xd24dc788u}},
      {"Maximum2", {0x34d4978fu, 0xe8bf7d0cu}},
      {"Minimum2", {0x92c139f6u, 0xb551a1e9u}},
      {"Median", {0xbea97118u, 0xcaf2289du}},
      {"Despeckle", {0xffe51ed3u, 0xffe51ed3u}},
      {"Deinterlace", {0x47437c1au, 0x6a29355au}},
      {"Add Gaussian Noise", {0xb9c3759fu, 0x5bc24ed1u}},
      {"Add Negative Exponential Noise", {0x532cbbd2u, 0x5183e857u}},
      {"Add Rayleigh Noise", {0x2ecc301eu, 0x52a09fd5u}},
      {"Add Uniform Noise", {0x80f52e32u, 0xec78784fu}},
      {"Sharpen", {0x818071f7u, 0x8b82d2fdu}},
      {"Sharpen More", {0x1c095d49u, 0x92eb846bu}},
      {"Dust and Scratches", {0x09302d61u, 0xfe593624u}},
      {"Surface Blur", {0x35e8d881u, 0xafa3d275u}},
      {"Noise Reduction 2", {0x35e8d881u, 0xafa3d275u}},
      {"Unsharp Mask", {0xce493f0eu, 0xcd70ff29u}},
      {"Anti Alias", {0xe50ce3dbu, 0x2905fb2eu}},
      {"Adaptive Blur", {0x1996b878u, 0xb1f465e1u}},
      {"Detail Blur", {0x2bdc7024u, 0x0add15d9u}},
      {"Value Blur", {0x92c1cc0au, 0xd688a82cu}},
      {"Smart Blur", {0xbab4ef0du, 0x376da715u}},
      {"Noise Reduction", {0xbab4ef0du, 0x376da715u}},
      {"Noise Reduction RGB", {0xe6829a45u, 0x5c6ddf08u}},
  };
  EffectCall varied;
  varied.sliders = {300, 700, 400, 600, 250, 800};
  varied.flags = {1, 1, 1, 0, 0, 0};
  std::string report;
  for (const Effect& effect : kBlurEffects) {
    const std::string name(effect.name);
    uint32_t crc[2];
    for (int i = 0; i < 2; ++i) {
      useSpeckledPage();
      RVL_SetRandomSeed(7);
      runEffect(name, i == 0 ? EffectCall{} : varied);
      crc[i] = layerCrc();
    }
    char line[128];
    std::snprintf(line, sizeof line, "      {\"%s\", {0x%08xu, 0x%08xu}},\n", name.c_str(), crc[0], crc[1]);
    report += line;
    const auto it = golden.find(name);
    if (it == golden.end()) {
      ADD_FAILURE() << "no golden checksum for " << name;
      continue;
    }
    EXPECT_EQ(crc[0], it->second.first) << name;
    EXPECT_EQ(crc[1], it->second.second) << name;
  }
  if (HasFailure()) std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace rvl::test
