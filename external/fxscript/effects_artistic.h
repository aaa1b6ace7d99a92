// The artistic and edge effects of the effect-script library: edges (19), emboss (23),
// maximum (25), minimum (26) and bump (27). Each runs in place on a packed 32-bit picture
// (blue, green, red, alpha) and keeps its alpha unless it says otherwise; slot values
// outside their range are held to it, so none refuses its values (a run fails only when
// its working memory cannot be had, the picture then untouched).
#pragma once

#include <cstdint>

#include "external/fxscript/effects.h"

namespace rvl::fxscript {

// Effect 19, edges (effect_edge.cpp): each colour channel becomes the magnitude of its
// 3 × 3 Sobel gradient / 4 (a full step gives 255) × gain / 64, set to 0 below
// threshold × 255 / 100, plus the channel's own value × mix / 100.
inline constexpr int32_t kEdgeEffect = 19;
inline constexpr int32_t kEdgeGainSlot = 3;       // 0..255, 64 = 1
inline constexpr int32_t kEdgeThresholdSlot = 4;  // percent of 255
inline constexpr int32_t kEdgeMixSlot = 5;        // percent of the picture added back
bool edgePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// Effect 23, emboss (effect_emboss.cpp): the picture's brightness as a height field lit
// from the azimuth and elevation in degrees.
inline constexpr int32_t kEmbossEffect = 23;
inline constexpr int32_t kEmbossDepthSlot = 3;      // 0..1000: a full rise is depth / 32 pixels high
inline constexpr int32_t kEmbossAzimuthSlot = 4;    // degrees counter-clockwise from the right
inline constexpr int32_t kEmbossElevationSlot = 5;  // degrees above the picture
inline constexpr int32_t kEmbossGreySlot = 7;       // 0..100: the picture's colours lit .. a grey relief
bool embossPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// Effects 25 and 26, maximum and minimum (effect_extremes.cpp): every byte, alpha too,
// becomes the largest (smallest) of its square window of radius slot 3.
inline constexpr int32_t kMaximumEffect = 25;
inline constexpr int32_t kMinimumEffect = 26;
inline constexpr int32_t kExtremeRadiusSlot = 3;  // 1 .. max(width, height)
bool maximumPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool minimumPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// Effect 27, bump (effect_bump.cpp): the picture's own brightness, box-blurred, as bumps
// lit from the upper left.
inline constexpr int32_t kBumpEffect = 27;
inline constexpr int32_t kBumpDepthSlot = 3;       // 0..1000: a full rise is depth / 8 pixels high
inline constexpr int32_t kBumpSizeSlot = 4;        // 1..100: the blur radius is size − 1
inline constexpr int32_t kBumpBrightnessSlot = 5;  // −100..100 percent of 255 added
bool bumpPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

}  // namespace rvl::fxscript
