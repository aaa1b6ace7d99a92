/*
 * Keeps the runner that the "Lua Filter" effect calls and passes it the effect's six sliders, two
 * styles and six flags. With no runner set, the effect only updates the source buffer.
 */
#include "effects/effects_script.h"

namespace rvl {

namespace {
LuaFilterRunner luaFilterRunner = nullptr;
}  // namespace

void setLuaFilterRunner(LuaFilterRunner runner) noexcept { luaFilterRunner = runner; }

void luaFilter(const EffectArgs& a) {
  updateSrcBuffer32();
  if (!luaFilterRunner) return;
  const int32_t sliders[6] = {a.slider1, a.slider2, a.slider3, a.slider4, a.slider5, a.slider6};
  const int32_t flags[6] = {a.flag1, a.flag2, a.flag3, a.flag4, a.flag5, a.flag6};
  luaFilterRunner(a.path, sliders, a.style1, a.style2, flags);
}

}  // namespace rvl
