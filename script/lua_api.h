// The functions a Lua filter script calls, the run they work on, and the number
// conversions they share. Internal to script/.
//
// Every function reads its arguments with Lua's plain conversions (a missing argument or
// one that is not a number or numeric string reads as 0) and raises no Lua error of its
// own. They run inside Lua's C frames, where an error unwinds with longjmp: they hold no
// object with a destructor across a call into Lua, and nothing they call throws.
#pragma once

#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "page/colour_space.h"

namespace rvl::lua {

// What the running script works on, fixed for the whole run: the two RGBA32 working
// buffers and the mask, all page-sized (the mask may be absent).
struct Run {
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;
  uint16_t* mask = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Escape: a press has been seen (by the poll or by is_escape()), the polls since then,
  // and whether the poll saw it before the script asked.
  bool escapeSeen = false;
  int32_t pollsSinceEscape = 0;
  bool escapeUnreported = false;
  // The script has been stopped: protected calls pass the error on instead of catching it.
  bool interrupted = false;
};

extern Run run;

// The offset of pixel (trunc(x), trunc(y)) from the script's arguments first and
// first + 1, or -1 outside the page.
inline ptrdiff_t pixelIndex(lua_State* L, int first) {
  const double x = lua_tonumber(L, first), y = lua_tonumber(L, first + 1);
  if (!(x > -1.0 && x < double(run.width) && y > -1.0 && y < double(run.height))) return -1;
  return ptrdiff_t(int32_t(y)) * run.width + int32_t(x);
}

// trunc(v * scale) for a v read back from a byte or mask value, as an int that saturates
// at the int range (NaN gives 0). v * scale lands within a few units in the last place of
// the whole number it came from, on either side; a bias of 1e-9 away from zero before
// truncating brings it back onto that number, so every value read and written back keeps
// its bytes. Truncation stays truncation for everything else.
inline int32_t truncScaled(double v, double scale) {
  double t = v * scale;
  t += t < 0 ? -1e-9 : 1e-9;
  return colour::truncToInt(t);
}

// channel(v): the byte of a 0..1 value, truncated and clamped to 0..255.
inline uint8_t channelByte(double v) {
  const int32_t c = truncScaled(v, 255.0);
  return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
}

// A byte or mask value as a script sees it.
inline double channelValue(uint8_t c) { return c * colour::kInv255; }
inline constexpr double kInv65535 = 0.000015259021896696422;  // 1/65535

// The 32-bit two's-complement integer of trunc(v): the low 32 bits of the whole number
// (NaN and infinities give 0).
inline uint32_t wrap32(double v) {
  if (!std::isfinite(v)) return 0;
  double m = std::fmod(std::trunc(v), 4294967296.0);  // exact
  if (m < 0) m += 4294967296.0;
  return uint32_t(m);
}

// The registered functions, in the order a script's globals receive them.
struct Function {
  const char* name;
  lua_CFunction function;
};
inline constexpr int kFunctionCount = 51;
extern const Function kFunctions[kFunctionCount];

// The function groups (lua_pixels.cpp, lua_control.cpp, paint_recorder.cpp).
int getValue(lua_State* L);
int setValue(lua_State* L);
int getRgb(lua_State* L);
int setRgb(lua_State* L);
int getAlpha(lua_State* L);
int setAlpha(lua_State* L);
int getRgba(lua_State* L);
int setRgba(lua_State* L);
int getHsv(lua_State* L);
int setHsv(lua_State* L);
int getHsl(lua_State* L);
int setHsl(lua_State* L);
int getLab(lua_State* L);
int setLab(lua_State* L);
int getCmyk(lua_State* L);
int setCmyk(lua_State* L);
int getMask(lua_State* L);
int setMask(lua_State* L);
int getColor(lua_State* L);
int getColor1(lua_State* L);
int getColor2(lua_State* L);
int getColor3(lua_State* L);
int getColor4(lua_State* L);

int flush(lua_State* L);
int merge(lua_State* L);
int singleBuffer(lua_State* L);
int progress(lua_State* L);
int messageBox(lua_State* L);
int isEscape(lua_State* L);
int bitNot(lua_State* L);
int bitAnd(lua_State* L);
int bitOr(lua_State* L);
int bitXor(lua_State* L);
int bitShiftRight(lua_State* L);
int bitShiftLeft(lua_State* L);
int outputDebugString(lua_State* L);

int paintOpen(lua_State* L);
int paintClose(lua_State* L);
int paintStrokeStart(lua_State* L);
int paintStrokeStop(lua_State* L);
int paintStrokePos(lua_State* L);
int paintSelectBrush(lua_State* L);
int paintBrushSize(lua_State* L);
int paintBrushDensity(lua_State* L);
int paintBrushOpacity(lua_State* L);
int paintBrushColor(lua_State* L);
int paintSetColorBanks(lua_State* L);
int paintLine(lua_State* L);
int paintSpline(lua_State* L);
int paintDab(lua_State* L);
int paintFilter(lua_State* L);

}  // namespace rvl::lua
