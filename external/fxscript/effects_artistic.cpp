// The artistic and edge effects.
#include "external/fxscript/effects_artistic.h"

#include "external/fxscript/effect_families.h"

namespace rvl::fxscript {

namespace {

// Gain 64 is a factor of 1 in the edge formula; threshold and mix at 0 keep every gradient and add
// none of the picture back.
constexpr SlotDefault kEdgeDefaults[] = {{kEdgeGainSlot, 64}, {kEdgeThresholdSlot, 0}, {kEdgeMixSlot, 0}};
// Grey 100 gives a grey relief rather than the lit colours, lit from azimuth 135 (the upper left)
// at 45 degrees.
constexpr SlotDefault kEmbossDefaults[] = {
    {kEmbossDepthSlot, 32}, {kEmbossAzimuthSlot, 135}, {kEmbossElevationSlot, 45}, {kEmbossGreySlot, 100}};
// Maximum and minimum both start from this list: radius 1, a 3 × 3 window.
constexpr SlotDefault kExtremeDefaults[] = {{kExtremeRadiusSlot, 1}};
constexpr SlotDefault kBumpDefaults[] = {{kBumpDepthSlot, 32}, {kBumpSizeSlot, 1}, {kBumpBrightnessSlot, 0}};

constexpr EffectEntry kEffects[] = {
    {kEdgeEffect, "Edge", edgePicture, kEdgeDefaults},
    {kEmbossEffect, "Emboss", embossPicture, kEmbossDefaults},
    {kMaximumEffect, "Maximum", maximumPicture, kExtremeDefaults},
    {kMinimumEffect, "Minimum", minimumPicture, kExtremeDefaults},
    {kBumpEffect, "Bump", bumpPicture, kBumpDefaults},
};

}  // namespace

const std::span<const EffectEntry> kArtisticScriptEffects{kEffects};

}  // namespace rvl::fxscript
