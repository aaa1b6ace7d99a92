// The geometric effects: twirls, waves, kaleidoscopes, tilts and the like.
#include "external/fxscript/effect_families.h"

namespace rvl::fxscript {

const std::span<const EffectEntry> kDistortionScriptEffects{};

}  // namespace rvl::fxscript
