// The blur, noise and sharpening effects of the catalogue.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

inline constexpr std::array<Effect, 0> kBlurEffects{};

}  // namespace rvl
