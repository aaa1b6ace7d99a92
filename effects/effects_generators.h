// The generators, backgrounds and textures of the catalogue.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

inline constexpr std::array<Effect, 0> kGeneratorEffects{};

}  // namespace rvl
