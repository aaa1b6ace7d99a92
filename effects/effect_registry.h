// The effect catalogue: every family's table, joined once, names unique.
#pragma once

#include <span>
#include <string_view>

#include "effects/effect.h"

namespace rvl {

// The row whose name equals name exactly (case and blanks count); null for none.
const Effect* findEffect(std::string_view name);

// Every effect, family by family.
std::span<const Effect> allEffects();

}  // namespace rvl
