// The artistic and edge effects of the catalogue.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

inline constexpr std::array<Effect, 0> kArtisticEffects{};

}  // namespace rvl
