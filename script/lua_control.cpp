// The script API beyond single pixels: storing and merging the destination buffer,
// single-buffer mode, talking to the user, and the bit functions on 32-bit two's
// complement integers.
#include <cstring>

#include "effects/pipelines.h"
#include "frame/guard.h"
#include "page/page.h"
#include "platform/debug_output.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "ravelin.h"
#include "script/lua_api.h"
#include "script/script.h"

namespace rvl::lua {

namespace {

size_t bufferBytes() { return size_t(run.width) * size_t(run.height) * 4; }

// Argument i as a 32-bit two's-complement integer.
int32_t argInt32(lua_State* L, int i) { return int32_t(wrap32(lua_tonumber(L, i))); }

int pushInt32(lua_State* L, int32_t v) {
  lua_pushnumber(L, v);
  return 1;
}

// Argument i as text: a string, or a number converted in place; null for anything else.
const char* argText(lua_State* L, int i) { return lua_isstring(L, i) ? lua_tostring(L, i) : nullptr; }

}  // namespace

// The destination stored into the whole current layer through the mask and the paper
// texture, then copied over the source, so later reads see it.
int flush(lua_State*) {
  RVL_LoadRGBA32(run.dst, run.width * 4, 1);
  std::memcpy(run.src, run.dst, bufferBytes());
  return 0;
}

// The destination restricted by the mask and the paper texture and merged over the
// current layer with the merge mode trunc(mode) at opacity trunc(opacity) * 255 (so only
// whole opacities count: 1 is full, anything from 0 up to 1 is nothing); the source then
// reads the merged layer back.
int merge(lua_State* L) {
  const int32_t mode = colour::truncToInt(lua_tonumber(L, 1));
  const int64_t opacity = int64_t(colour::truncToInt(lua_tonumber(L, 2))) * 255;
  const int32_t heldOpacity = int32_t(opacity < 0 ? 0 : opacity > 65535 ? 65535 : opacity);
  RVL_AdjustRGBA32ByMaskAndTexture(run.dst, run.width, run.height);
  guarded(nullptr, [&] { mergeIntoCurrentLayer(run.dst, mode, heldOpacity); });
  RVL_GetRGBA32Layer(run.src, run.width * 4, page.currentLayerIndex);
  return 0;
}

// nil and false turn single-buffer mode off; every other value (0 too) turns it on.
int singleBuffer(lua_State* L) {
  script.luaSingleBuffer = lua_toboolean(L, 1) ? 1 : 0;
  return 0;
}

int progress(lua_State*) { return 0; }

int messageBox(lua_State* L) {
  const char* text = argText(L, 1);
  const char* caption = argText(L, 2);
  platform::messageBox(nullptr, text, caption, platform::kBoxOk);
  return 0;
}

// 1 when Escape was pressed since the last query (a press the Escape poll saw first
// counts too), else 0. A press seen here starts the script's time to end (see
// escapeHook).
int isEscape(lua_State* L) {
  const bool pressed =
      run.escapeUnreported || (platform::asyncKeyState(platform::kKeyEscape) & platform::kKeyPressedSinceQuery) != 0;
  run.escapeUnreported = false;
  if (pressed && !run.escapeSeen) {
    run.escapeSeen = true;
    run.pollsSinceEscape = 0;
  }
  lua_pushnumber(L, pressed ? 1 : 0);
  return 1;
}

int outputDebugString(lua_State* L) {
  if (const char* text = argText(L, 1)) platform::outputDebugString(text);
  return 0;
}

int bitNot(lua_State* L) { return pushInt32(L, ~argInt32(L, 1)); }
int bitAnd(lua_State* L) { return pushInt32(L, argInt32(L, 1) & argInt32(L, 2)); }
int bitOr(lua_State* L) { return pushInt32(L, argInt32(L, 1) | argInt32(L, 2)); }
int bitXor(lua_State* L) { return pushInt32(L, argInt32(L, 1) ^ argInt32(L, 2)); }

// Arithmetic: the sign bit is copied in.
int bitShiftRight(lua_State* L) { return pushInt32(L, argInt32(L, 1) >> (argInt32(L, 2) & 31)); }

// The low 32 bits are kept.
int bitShiftLeft(lua_State* L) {
  return pushInt32(L, int32_t(uint32_t(argInt32(L, 1)) << (argInt32(L, 2) & 31)));
}

}  // namespace rvl::lua
