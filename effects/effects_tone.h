// The tone, colour and mask effects of the catalogue: levels, curves, histogram work,
// saturation, tints, thresholds, the photo recipes and the two effects that write the
// page mask.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

// Each of these is paired with its catalogue name in kToneEffects below; the effects listed there
// without a function of their own go through builtIn instead.
void brightnessAndContrast(const EffectArgs& a);
void levels(const EffectArgs& a);
void contrastMask(const EffectArgs& a);
void photoPopEffect(const EffectArgs& a);
void photoDetailer(const EffectArgs& a);
void gamma(const EffectArgs& a);
void histogramEqualize(const EffectArgs& a);
void histogramStretch(const EffectArgs& a);
void histogramEqualizePhasedOut(const EffectArgs& a);
void histogramStretchPhasedOut(const EffectArgs& a);
void brightnessHistogramStretchHSL(const EffectArgs& a);
void colorize(const EffectArgs& a);
void adjustColorBalance(const EffectArgs& a);
void adjustHSL(const EffectArgs& a);
void adjustHSV(const EffectArgs& a);
void duotone(const EffectArgs& a);
void grayscaleEffect(const EffectArgs& a);
void hyperSaturation(const EffectArgs& a);
void negative(const EffectArgs& a);
void posterize(const EffectArgs& a);
void solarize(const EffectArgs& a);
void threshold(const EffectArgs& a);
void tint(const EffectArgs& a);
void watercolorTint(const EffectArgs& a);
void maskGenerateHSL(const EffectArgs& a);
void maskDetailEffect(const EffectArgs& a);

// The built-in step needs the effect's name: one small function per name.
template <const char* Name>
void builtIn(const EffectArgs& a);

// Each name is a named array rather than a literal so it can be a template argument; one array
// supplies both the catalogue name and builtIn's parameter, so the two cannot differ. Each string
// is spelled exactly as an entry of kBuiltInFilters, whose names are matched by exact,
// case-sensitive comparison.
inline constexpr char kHyperContrast[] = "Hyper Contrast";
inline constexpr char kAdjustLab[] = "Adjust Lab";
inline constexpr char kChannel[] = "Channel";
inline constexpr char kFader[] = "Fader";
inline constexpr char kBasicThreshold[] = "Basic Threshold";
inline constexpr char kLineArtCleaner[] = "Line Art Cleaner";
inline constexpr char kClamp[] = "Clamp";
inline constexpr char kMaskDetail[] = "Mask Detail";

// std::to_array deduces the length from the 33 entries, kept in this listed order. Seven go
// through builtIn, one instantiation per name constant, and the other 26 call their own function.
// The catalogue's "Grayscale" and "Mask Detail" call grayscaleEffect and maskDetailEffect, not
// builtIn, although kBuiltInFilters has filters of the same names.
inline constexpr auto kToneEffects = std::to_array<Effect>({
    {"Brightness and Contrast", brightnessAndContrast},
    {"Levels", levels},
    {"Contrast Mask", contrastMask},
    {kHyperContrast, builtIn<kHyperContrast>},
    {"Photo Pop", photoPopEffect},
    {"Photo Detailer", photoDetailer},
    {"Gamma", gamma},
    {"Histogram Equalize", histogramEqualize},
    {"Histogram Stretch", histogramStretch},
    {"Histogram Equalize PHASED OUT", histogramEqualizePhasedOut},
    {"Histogram Stretch PHASED OUT", histogramStretchPhasedOut},
    {"Brightness Histogram Stretch HSL", brightnessHistogramStretchHSL},
    {"Colorize", colorize},
    {"Adjust Color Balance", adjustColorBalance},
    {"Adjust HSL", adjustHSL},
    {"Adjust HSV", adjustHSV},
    {kAdjustLab, builtIn<kAdjustLab>},
    {kChannel, builtIn<kChannel>},
    {kFader, builtIn<kFader>},
    {"Duotone", duotone},
    {"Grayscale", grayscaleEffect},
    {"Hyper Saturation", hyperSaturation},
    {"Negative", negative},
    {"Posterize", posterize},
    {"Solarize", solarize},
    {kBasicThreshold, builtIn<kBasicThreshold>},
    {"Threshold", threshold},
    {kLineArtCleaner, builtIn<kLineArtCleaner>},
    {kClamp, builtIn<kClamp>},
    {"Tint", tint},
    {"Watercolor Tint", watercolorTint},
    {"Mask Generate HSL", maskGenerateHSL},
    {"Mask Detail", maskDetailEffect},
});

}  // namespace rvl
