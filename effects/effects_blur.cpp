#include "effects/effects_blur.h"

#include <algorithm>
#include <cstring>

#include "external/imaging/effects.h"
#include "external/imaging/noise.h"
#include "external/imaging/statistics.h"
#include "frame/random.h"

namespace rvl {

using namespace imaging;

namespace {

bool ok(uint32_t result) { return result != 0; }

// A flag "is set" when its low byte is 1.
bool set(uint8_t flag) { return flag == 1; }

// Filtered with one library call from the premultiplied source into dst.
template <class Call>
void filtered(Call call) {
  filteredPipeline([&](const uint8_t* src, uint8_t* dst) { return ok(call(src, dst)); });
}

// As is: the source as the host last filled it, into dst.
template <class Call>
void asIs(Call call) {
  asIsPipeline([&](const uint8_t* src, uint8_t* dst) { return ok(call(src, dst)); });
}

template <class Call>
void inPlace(Call call) {
  inPlacePipeline([&](uint8_t* src) { return ok(call(src)); });
}

// A colour step from the 24-bit source into the 24-bit destination.
template <class Call>
void colourStep(Call call) {
  colourPipeline(true, [&](const uint8_t* src24, uint8_t* dst24) { return ok(call(src24, dst24)); });
}

// The statistical filters' window radius from the first slider.
int32_t statisticsRadius(const EffectArgs& a) { return trunc32(a.s1 * 0.2); }

using StatisticsFilter = uint32_t (*)(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                                      int32_t, uint32_t) noexcept;
auto statistics(StatisticsFilter filter, const EffectArgs& a) {
  return [filter, r = statisticsRadius(a)](const uint8_t* src, uint8_t* dst) {
    return filter(src, W(), H(), dst, 4, W() * 4, W() * 4, r, 15);
  };
}

// The noise generator takes its seed from the engine's generator, so a picture's noise
// repeats after RVL_SetRandomSeed with the same seed.
void seedNoise() {
  const uint32_t high = uint32_t(nextRandom());
  ISE3SetNoiseSeed(high << 15 | uint32_t(nextRandom()));
}

// The noise amount: trunc(s1 × 200), as a double.
double noiseAmount(const EffectArgs& a) { return double(trunc32(a.s1 * 200)); }

}  // namespace

template <const char* Filter>
void filteredBuiltIn(const EffectArgs& a) {
  filteredPipeline([&](const uint8_t*, uint8_t*) {
    BF(Filter, 0, a.all());
    return true;
  });
}
template void filteredBuiltIn<kAntiAlias>(const EffectArgs&);
template void filteredBuiltIn<kAdaptiveBlur>(const EffectArgs&);
template void filteredBuiltIn<kDetailBlur>(const EffectArgs&);
template void filteredBuiltIn<kValueBlur>(const EffectArgs&);
template void filteredBuiltIn<kNoiseReduction>(const EffectArgs&);
template void filteredBuiltIn<kNoiseReductionRGB>(const EffectArgs&);

void blurEffect(const EffectArgs& a) {
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return IS3BlurImage(src, W(), H(), 4, W() * 4, dst, W() * 4, uint32_t(trunc32(a.s1)), 15);
  });
}

void blurMore(const EffectArgs& a) {
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return ISE40_BlurImage(src, W(), H(), dst, 4, W() * 4, W() * 4, trunc32(a.s1 * 0.2), a.s2 * 0.01, 15);
  });
}

// With flag1 the radius follows the page: s1 percent of a twentieth of its longer side.
void gaussianBlur(const EffectArgs& a) {
  const double radius = set(a.flag1) ? a.s1 * 0.01 * (std::max(W(), H()) * 0.05) : a.s1 * 0.4 + 0.6;
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return IS40_GaussianBlurImage(src, W(), H(), 4, W() * 4, dst, W() * 4, radius, 15);
  });
}

void motionBlur(const EffectArgs& a) {
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return ISE3MotionBlur(src, W(), H(), W() * 4, dst, W() * 4, 4, a.s1 * 0.01 * 360 - 180, a.s2 * 0.2,
                          trunc32(a.s3), kMotionLinear);
  });
}

void radialBlur(const EffectArgs& a) {
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return ISE3MotionBlur(src, W(), H(), W() * 4, dst, W() * 4, 4, 0.0, a.s1 * 0.2, trunc32(a.s2), kMotionSpin);
  });
}

void zoomBlur(const EffectArgs& a) {
  filtered([&](const uint8_t* src, uint8_t* dst) {
    return ISE3MotionBlur(src, W(), H(), W() * 4, dst, W() * 4, 4, 0.0, a.s1 * 0.2, trunc32(a.s2), kMotionZoom);
  });
}

void arithmeticMean(const EffectArgs& a) { filtered(statistics(ISE3ArithmeticMeanFilter, a)); }
void midpoint(const EffectArgs& a) { filtered(statistics(ISE3MidpointFilter, a)); }
void geometricMean(const EffectArgs& a) { asIs(statistics(ISE3GeometricMeanFilter, a)); }
void harmonicMean(const EffectArgs& a) { asIs(statistics(ISE3HarmonicMeanFilter, a)); }
void maximum2(const EffectArgs& a) { asIs(statistics(ISE3MaximumFilter, a)); }
void minimum2(const EffectArgs& a) { asIs(statistics(ISE3MinimumFilter, a)); }
void median(const EffectArgs& a) { asIs(statistics(ISE3MedianCutImage, a)); }

void despeckle(const EffectArgs&) {
  inPlace([](uint8_t* src) { return IS3DespeckleImage(src, W(), H(), 4, W() * 4, 7); });
}

void deinterlace(const EffectArgs& a) {
  inPlace([&](uint8_t* src) { return IS3Deinterlace(src, W(), H(), 4, W() * 4, set(a.flag1) ? 1 : 5); });
}

void addGaussianNoise(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    seedNoise();
    return ISE3AddGaussianNoise(src, W(), H(), 4, W() * 4, noiseAmount(a), 0, 0, a.flag1, 7);
  });
}

void addNegativeExponentialNoise(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    seedNoise();
    return ISE3AddNegativeExpNoise(src, W(), H(), 4, W() * 4, noiseAmount(a), a.flag1, 7);
  });
}

void addRayleighNoise(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    seedNoise();
    return ISE3AddRayleighNoise(src, W(), H(), 4, W() * 4, noiseAmount(a), a.flag1, 7);
  });
}

void addUniformNoise(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    seedNoise();
    return ISE3AddUniformNoise(src, W(), H(), 4, W() * 4, noiseAmount(a), 0, 0, a.flag1, 7);
  });
}

void sharpen(const EffectArgs& a) {
  colourStep([&](const uint8_t* src24, uint8_t* dst24) {
    return IS3SharpenImage(src24, W(), H(), 3, W() * 3, dst24, W() * 3, trunc32(a.s1), 7);
  });
}

void sharpenMore(const EffectArgs& a) {
  colourStep([&](const uint8_t* src24, uint8_t* dst24) {
    return ISE3SharpenImage(src24, W(), H(), dst24, 3, W() * 3, W() * 3, trunc32(a.s1 * 0.1), a.s2 * 0.01, 7);
  });
}

void dustAndScratches(const EffectArgs& a) {
  const int32_t radius = trunc32(a.s1) > 1 ? trunc32(a.s1) : 2;
  colourStep([&](const uint8_t* src24, uint8_t* dst24) {
    return ISE3DustAndScratches(src24, W(), H(), dst24, 3, W() * 3, W() * 3, radius, trunc32(255 - a.s2 * 2.559),
                                a.s3 * 0.01, 7);
  });
}

// "Surface Blur" and "Noise Reduction 2": the 24-bit result is written back whatever the
// call reports, once both 24-bit buffers exist.
void surfaceBlur(const EffectArgs& a) {
  const int32_t radius = std::max(set(a.flag1) ? trunc32(a.s1) : trunc32(a.s1 * 0.2), 1);
  const double sigma = std::max(a.s2 * 0.25, 0.1);
  colourPipeline(true, [&](const uint8_t* src24, uint8_t* dst24) {
    ISE40_BilateralFilterImage(src24, W(), H(), W() * 3, 3, dst24, W() * 3, radius, 0, sigma, 135);
    return true;
  });
}

// Repeated passes, each sharpening the previous result: the destination is copied over
// the source after every pass, and the last destination is written back.
void unsharpMask(const EffectArgs& a) {
  const int32_t threshold = trunc32(a.s1 * 2.559);
  const float amount = a.s2 * 0.01f;
  const float radius = a.s3 * 0.04f + 0.2f;
  const int32_t passes = std::clamp(trunc32(a.s4 * 0.1f), 1, kMaxUnsharpPasses);
  colourPipeline(true, [&](uint8_t* src24, uint8_t* dst24) {
    for (int32_t pass = 0; pass < passes; ++pass) {
      IS3UnsharpMaskImage(src24, W(), H(), 3, W() * 3, dst24, W() * 3, threshold, amount, radius, 7);
      std::memcpy(src24, dst24, size_t(W()) * H() * 3);
    }
    return true;
  });
}

}  // namespace rvl
