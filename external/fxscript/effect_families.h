// The numbered effects by family, each family's table in its own file; the registry
// (effect_registry.cpp) looks a number up in all of them.
#pragma once

#include <span>
#include <vector>

#include "external/fxscript/effects.h"

namespace rvl::fxscript {

extern const std::span<const EffectEntry> kDistortionScriptEffects;  // effects_distortion.cpp
extern const std::span<const EffectEntry> kArtisticScriptEffects;    // effects_artistic.cpp
extern const std::span<const EffectEntry> kGeneratorScriptEffects;   // effects_generators.cpp

// Every registered effect number, for checks that they are unique.
std::vector<int32_t> effectNumbers();

}  // namespace rvl::fxscript
