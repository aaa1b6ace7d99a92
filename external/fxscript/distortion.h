// The geometric effects (effects_distortion.cpp holds their rows): each moves pixels of a
// packed 32-bit picture in place and treats its four bytes alike, so the same run moves an
// alpha plane carried in any channel exactly as it moves the colours.
//
// Positions: pixel (x, y) covers [x, x + 1) × [y, y + 1) and has its centre at
// (x + 0.5, y + 0.5), as in effect 51. A warp gives each pixel centre a source point;
// where that point lies outside [0, W) × [0, H) the pixel becomes fully transparent (all
// four bytes 0) unless the effect says the edge pixels repeat. Smooth sampling is
// bilinear between the pixel centres around the point, neighbours past an edge repeating
// the edge pixel, rounded to the nearest byte (the imaging library's sampler, in float:
// external/imaging/warp_sampling.h); otherwise the pixel under the point is copied. Angles are degrees, positive counter-clockwise as seen. The warps draw their rows
// in bands through the imaging library's band runner (external/imaging/row_bands.h).
#pragma once

#include <cstdint>

#include "external/fxscript/effects.h"

namespace rvl::fxscript {

// 6, twirl: slot 3 angle at the centre, 4 radius (percent of half the shorter side,
// held to 1..1000), 5 falloff (held to 1..100), 7 smooth.
inline constexpr int32_t kTwirlEffect = 6;
bool twirlPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 13, sine distortion: slots 3, 4 amplitudes (pixels), 5, 6 waves over the height and
// the width, 7, 8 where the waves start (x and y), 9 smooth.
inline constexpr int32_t kSineDistortionEffect = 13;
bool sineDistortionPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 49, kaleidoscope: slots 3, 4 centre, 5 segments (held to at most 360), 6 style (0
// mirrored, 1 repeated).
inline constexpr int32_t kKaleidoscopeEffect = 49;
bool kaleidoscopePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 16, waves: slot 3 wavelength and 4 amplitude (tenths of a pixel), 6 direction, 5
// transverse.
inline constexpr int32_t kWavesEffect = 16;
bool wavesPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 50, zoom: slot 3 magnification in percent (1..10000), 4, 5 the fixed point (per mille
// of the half sides from the centre), 7 smooth.
inline constexpr int32_t kZoomEffect = 50;
bool zoomPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 54, tilt: slots 3, 4 the tilt of the top and of the right edge away from the viewer
// (per mille of 60 degrees, held to ±1000).
inline constexpr int32_t kTiltEffect = 54;
bool tiltPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 56, scratch: slot 3 seed, 4 density (held to 0..100), 5 length (held to 0..1000), 6
// direction, 7 random directions, 9 fading.
inline constexpr int32_t kScratchEffect = 56;
bool scratchPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 17, divider: slot 3 strips, 4 shift of every second strip (percent of the height).
inline constexpr int32_t kDividerEffect = 17;
bool dividerPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 18, carpet: slots 3, 4 the tile's width and height.
inline constexpr int32_t kCarpetEffect = 18;
bool carpetPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 39, glass: slot 3 seed, 4 strength (tenths of a pixel), 5 bump size.
inline constexpr int32_t kGlassEffect = 39;
bool glassPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 22, voxel: slot 3 block size.
inline constexpr int32_t kVoxelEffect = 22;
bool voxelPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// 52, seamless: slot 3 width of the blended border.
inline constexpr int32_t kSeamlessEffect = 52;
bool seamlessPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

}  // namespace rvl::fxscript
