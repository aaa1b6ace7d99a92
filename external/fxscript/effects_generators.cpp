// The generators: scattered shapes, noise, plasma and patterns.
#include "external/fxscript/effect_families.h"

namespace rvl::fxscript {

const std::span<const EffectEntry> kGeneratorScriptEffects{};

}  // namespace rvl::fxscript
