// The blur, noise and sharpening effects of the catalogue: blurs along paths and over
// windows, edge-preserving smoothing, the statistical filters, added noise, defect removal
// and sharpening.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

// Blurs the premultiplied source into the destination at 4 bytes a pixel, with a strength of
// trunc(s1): s1 = 12.7 passes 12.
void blurEffect(const EffectArgs& a);
void blurMore(const EffectArgs& a);
void gaussianBlur(const EffectArgs& a);
void motionBlur(const EffectArgs& a);
void radialBlur(const EffectArgs& a);
void zoomBlur(const EffectArgs& a);
// The seven statistical filters share one window radius, trunc(s1 × 0.2), so s1 = 50 gives 10.
// Arithmetic Mean and Midpoint take the filtered path. Geometric Mean, Harmonic Mean, Maximum2,
// Minimum2 and Median take the source as the host last filled it.
void arithmeticMean(const EffectArgs& a);
void midpoint(const EffectArgs& a);
void geometricMean(const EffectArgs& a);
void harmonicMean(const EffectArgs& a);
void maximum2(const EffectArgs& a);
void minimum2(const EffectArgs& a);
void median(const EffectArgs& a);
// Ignores its arguments and despeckles the 32-bit source in place.
void despeckle(const EffectArgs& a);
void deinterlace(const EffectArgs& a);
// Each of the four noise effects reseeds the noise generator from the engine's generator just
// before its call, with amount trunc(s1 × 200).
void addGaussianNoise(const EffectArgs& a);
void addNegativeExponentialNoise(const EffectArgs& a);
void addRayleighNoise(const EffectArgs& a);
void addUniformNoise(const EffectArgs& a);
// Sharpen, Sharpen More, Dust and Scratches, Surface Blur and Unsharp Mask work on 24-bit buffers,
// 3 bytes a pixel.
void sharpen(const EffectArgs& a);
void sharpenMore(const EffectArgs& a);
void dustAndScratches(const EffectArgs& a);
void surfaceBlur(const EffectArgs& a);
void unsharpMask(const EffectArgs& a);

// The built-in filter rows: the filter's name, run through the filtered pipeline.
template <const char* Filter>
void filteredBuiltIn(const EffectArgs& a);

// These arrays are template arguments of filteredBuiltIn, so the template sees their addresses.
// Being inline, each has one definition in every translation unit.
inline constexpr char kAntiAlias[] = "Anti Alias";
inline constexpr char kAdaptiveBlur[] = "Adaptive Blur";
inline constexpr char kDetailBlur[] = "Detail Blur";
inline constexpr char kValueBlur[] = "Value Blur";
inline constexpr char kNoiseReduction[] = "Noise Reduction";
inline constexpr char kNoiseReductionRGB[] = "Noise Reduction RGB";

// The largest number of unsharp-mask passes (the slider's range gives at most 10).
inline constexpr int32_t kMaxUnsharpPasses = 10;

// Two functions serve two rows each: surfaceBlur serves "Surface Blur" and "Noise Reduction 2",
// and filteredBuiltIn<kNoiseReduction> serves "Smart Blur" and "Noise Reduction".
inline constexpr auto kBlurEffects = std::to_array<Effect>({
    {"Blur", blurEffect},
    {"Blur More", blurMore},
    {"Gaussian Blur", gaussianBlur},
    {"Motion Blur", motionBlur},
    {"Radial Blur", radialBlur},
    {"Zoom Blur", zoomBlur},
    {"Arithmetic Mean", arithmeticMean},
    {"Midpoint", midpoint},
    {"Geometric Mean", geometricMean},
    {"Harmonic Mean", harmonicMean},
    {"Maximum2", maximum2},
    {"Minimum2", minimum2},
    {"Median", median},
    {"Despeckle", despeckle},
    {"Deinterlace", deinterlace},
    {"Add Gaussian Noise", addGaussianNoise},
    {"Add Negative Exponential Noise", addNegativeExponentialNoise},
    {"Add Rayleigh Noise", addRayleighNoise},
    {"Add Uniform Noise", addUniformNoise},
    {"Sharpen", sharpen},
    {"Sharpen More", sharpenMore},
    {"Dust and Scratches", dustAndScratches},
    {"Surface Blur", surfaceBlur},
    {"Noise Reduction 2", surfaceBlur},
    {"Unsharp Mask", unsharpMask},
    {kAntiAlias, filteredBuiltIn<kAntiAlias>},
    {kAdaptiveBlur, filteredBuiltIn<kAdaptiveBlur>},
    {kDetailBlur, filteredBuiltIn<kDetailBlur>},
    {kValueBlur, filteredBuiltIn<kValueBlur>},
    {"Smart Blur", filteredBuiltIn<kNoiseReduction>},
    {kNoiseReduction, filteredBuiltIn<kNoiseReduction>},
    {kNoiseReductionRGB, filteredBuiltIn<kNoiseReductionRGB>},
});

}  // namespace rvl
