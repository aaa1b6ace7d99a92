// "Lua Filter", the catalogue's door to the scripting subsystem, which stands above this
// one: the runner is handed down at load (engine/services.cpp); until then the effect
// does nothing.
#pragma once

#include <array>
#include <cstdint>

#include "effects/effect.h"

namespace rvl {

// Runs the filter script at path over the working buffers with the effect's sliders,
// styles and flags; the script writes the layer itself.
using LuaFilterRunner = void (*)(const char* path, const int32_t sliders[6], int32_t style1, int32_t style2,
                                 const int32_t flags[6]);
void setLuaFilterRunner(LuaFilterRunner runner) noexcept;

void luaFilter(const EffectArgs& a);

inline constexpr auto kScriptEffects = std::to_array<Effect>({
    {"Lua Filter", luaFilter},
});

}  // namespace rvl
