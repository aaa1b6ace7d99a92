// The artistic and edge effects.
#include "external/fxscript/effect_families.h"

namespace rvl::fxscript {

const std::span<const EffectEntry> kArtisticScriptEffects{};

}  // namespace rvl::fxscript
