// The geometric effects: twirls, waves, kaleidoscopes, tilts and the like (distortion.h).
#include "external/fxscript/distortion.h"
#include "external/fxscript/effect_families.h"

namespace rvl::fxscript {

namespace {

// Twirl starts at a 90-degree turn within half the shorter side. Falloff 50 gives the exponent 50
// / 25 = 2, which keeps the twist near the centre. Slot 7 = 1 samples smoothly.
constexpr SlotDefault kTwirlDefaults[] = {{3, 90}, {4, 100}, {5, 50}, {7, 1}};
constexpr SlotDefault kSineDistortionDefaults[] = {{3, 10}, {4, 10}, {5, 2}, {6, 2}, {9, 1}};
constexpr SlotDefault kKaleidoscopeDefaults[] = {{5, 6}};
// Both values are in tenths of a pixel: a 20-pixel wavelength and a 4-pixel amplitude. With slot 6
// left at 0 the waves travel to the right.
constexpr SlotDefault kWavesDefaults[] = {{3, 200}, {4, 40}};
// Percent 100 makes zoomPicture return at once, so a newly added zoom leaves the picture as it is
// until slot 3 changes.
constexpr SlotDefault kZoomDefaults[] = {{3, 100}, {7, 1}};
// 300 per mille of 60 degrees tilts the top edge away by 18 degrees. Slot 4 is left at 0, so there
// is no turn about the vertical line.
constexpr SlotDefault kTiltDefaults[] = {{3, 300}};
constexpr SlotDefault kScratchDefaults[] = {{4, 10}, {5, 100}};
constexpr SlotDefault kDividerDefaults[] = {{3, 8}, {4, 10}};
constexpr SlotDefault kCarpetDefaults[] = {{3, 64}, {4, 64}};
constexpr SlotDefault kGlassDefaults[] = {{4, 40}, {5, 4}};
// Blocks are 8 pixels square, and each shows the pixel 4 right and 4 down from its corner.
constexpr SlotDefault kVoxelDefaults[] = {{3, 8}};
constexpr SlotDefault kSeamlessDefaults[] = {{3, 32}};

constexpr EffectEntry kEntries[] = {
    {kTwirlEffect, "Twirl", twirlPicture, kTwirlDefaults},
    {kSineDistortionEffect, "Sine Distortion", sineDistortionPicture, kSineDistortionDefaults},
    {kKaleidoscopeEffect, "Kaleidoscope", kaleidoscopePicture, kKaleidoscopeDefaults},
    {kWavesEffect, "Waves", wavesPicture, kWavesDefaults},
    {kZoomEffect, "Zoom", zoomPicture, kZoomDefaults},
    {kTiltEffect, "Tilt", tiltPicture, kTiltDefaults},
    {kScratchEffect, "Scratch", scratchPicture, kScratchDefaults},
    {kDividerEffect, "Divider", dividerPicture, kDividerDefaults},
    {kCarpetEffect, "Carpet", carpetPicture, kCarpetDefaults},
    {kGlassEffect, "Glass", glassPicture, kGlassDefaults},
    {kVoxelEffect, "Voxel", voxelPicture, kVoxelDefaults},
    {kSeamlessEffect, "Seamless", seamlessPicture, kSeamlessDefaults},
};

}  // namespace

const std::span<const EffectEntry> kDistortionScriptEffects{kEntries};

}  // namespace rvl::fxscript
