// A Lua filter run: a fresh, sandboxed Lua 5.1 state per run, the script's globals and
// functions, the script file loaded and called, and the result stored into the current
// layer when it succeeds.
//
// All work inside the state (opening the libraries, registering, loading, calling) runs
// under one protected call, so no Lua error, memory errors included, can reach the
// state's panic handler; whatever fails is shown in one "Lua Script Error" box with the
// text Lua gives, and the closing steps run in every case.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "effects/ipl.h"
#include "frame/pixel_generation.h"
#include "page/page.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "ravelin.h"
#include "script/lua_api.h"
#include "script/script.h"

namespace rvl::lua {

Run run{};

const Function kFunctions[kFunctionCount] = {
    {"get_value", getValue},
    {"set_value", setValue},
    {"get_rgb", getRgb},
    {"set_rgb", setRgb},
    {"get_alpha", getAlpha},
    {"set_alpha", setAlpha},
    {"get_rgba", getRgba},
    {"set_rgba", setRgba},
    {"get_hsv", getHsv},
    {"set_hsv", setHsv},
    {"get_hsl", getHsl},
    {"set_hsl", setHsl},
    {"get_lab", getLab},
    {"set_lab", setLab},
    {"get_cmyk", getCmyk},
    {"set_cmyk", setCmyk},
    {"get_mask", getMask},
    {"set_mask", setMask},
    {"get_color", getColor},
    {"get_color1", getColor1},
    {"get_color2", getColor2},
    {"get_color3", getColor3},
    {"get_color4", getColor4},
    {"flush", flush},
    {"merge", merge},
    {"single_buffer", singleBuffer},
    {"progress", progress},
    {"message_box", messageBox},
    {"is_escape", isEscape},
    {"bit_not", bitNot},
    {"bit_and", bitAnd},
    {"bit_or", bitOr},
    {"bit_xor", bitXor},
    {"bit_shfr", bitShiftRight},
    {"bit_shfl", bitShiftLeft},
    {"paint_open", paintOpen},
    {"paint_close", paintClose},
    {"paint_stroke_start", paintStrokeStart},
    {"paint_stroke_stop", paintStrokeStop},
    {"paint_stroke_pos", paintStrokePos},
    {"paint_select_brush", paintSelectBrush},
    {"paint_brush_size", paintBrushSize},
    {"paint_brush_density", paintBrushDensity},
    {"paint_brush_opacity", paintBrushOpacity},
    {"paint_brush_color", paintBrushColor},
    {"paint_set_color_banks", paintSetColorBanks},
    {"paint_line", paintLine},
    {"paint_spline", paintSpline},
    {"paint_dab", paintDab},
    {"paint_filter", paintFilter},
    {"output_debug_string", outputDebugString},
};

namespace {

constexpr const char* kErrorCaption = "Lua Script Error";
constexpr char kBinaryChunkMark = 27;  // the first byte of a precompiled chunk

// ---- The state's memory ------------------------------------------------------------

struct Memory {
  size_t cap;
  size_t used;
  size_t peak;
};

size_t memoryCap = kLuaMemoryCap;
size_t lastPeak = 0;

// Lua's allocator over realloc and free, refusing any growth beyond the cap (Lua then
// raises its memory error). Shrinking never fails.
void* cappedAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
  auto* m = static_cast<Memory*>(ud);
  if (!block) oldSize = 0;
  if (newSize == 0) {
    std::free(block);
    m->used -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && newSize - oldSize > m->cap - m->used) return nullptr;
  void* moved = std::realloc(block, newSize);
  if (!moved) return nullptr;
  m->used = m->used - oldSize + newSize;
  if (m->used > m->peak) m->peak = m->used;
  return moved;
}

// ---- Stopping with Escape ------------------------------------------------------------

[[noreturn]] void raiseInterrupted(lua_State* L, int level) {
  luaL_where(L, level);
  lua_pushliteral(L, "interrupted: the Escape key was pressed");
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

// Polls Escape every kEscapePollInstructions instructions. Once a press has been seen,
// here or by the script through is_escape(), the script has until the kEscapeGracePolls-th
// poll after it to end by itself; then it is interrupted: an error at this and every later
// poll, which the protected calls (pcall, xpcall, coroutine.resume, load) pass on instead
// of catching, so neither ignoring is_escape() nor catching the error keeps it running.
void escapeHook(lua_State* L, lua_Debug*) {
  if (run.escapeSeen) {
    if (run.pollsSinceEscape < kEscapeGracePolls) ++run.pollsSinceEscape;
  } else if (platform::asyncKeyState(platform::kKeyEscape) & platform::kKeyPressedSinceQuery) {
    run.escapeSeen = true;
    run.escapeUnreported = true;
    run.pollsSinceEscape = 0;
  }
  if (run.pollsSinceEscape < kEscapeGracePolls) return;
  run.interrupted = true;
  raiseInterrupted(L, 0);
}

// A protected call of the library (its original as upvalue 1) that passes an
// interruption on.
int passInterruption(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  if (run.interrupted) raiseInterrupted(L, 1);
  return lua_gettop(L);
}

// ---- Loading chunks, never precompiled ones --------------------------------------------

// Reads a chunk through another reader and ends it before its first piece when that
// begins with the mark of a precompiled chunk.
struct SourceOnly {
  lua_Reader next;
  void* data;
  bool started = false;
  bool refused = false;
};

const char* sourceOnlyReader(lua_State* L, void* ud, size_t* size) {
  auto* s = static_cast<SourceOnly*>(ud);
  const char* piece = s->next(L, s->data, size);
  if (!s->started && piece && *size > 0) {
    s->started = true;
    if (piece[0] == kBinaryChunkMark) {
      s->refused = true;
      *size = 0;
      return nullptr;
    }
  }
  return piece;
}

[[noreturn]] void refusePrecompiled(lua_State* L, int level, const char* what) {
  luaL_where(L, level);
  lua_pushfstring(L, "%s: precompiled chunks are refused", what);
  lua_concat(L, 2);
  lua_error(L);
  __builtin_unreachable();
}

// lua_load through SourceOnly, for the load function named what; a refused chunk raises
// an error (at the caller's line), and so does an interruption while a reader ran.
int loadSourceOnly(lua_State* L, lua_Reader reader, void* data, const char* chunkName, const char* what) {
  SourceOnly s{reader, data};
  const int status = lua_load(L, sourceOnlyReader, &s, chunkName);
  if (run.interrupted) raiseInterrupted(L, 1);
  if (s.refused) refusePrecompiled(L, 1, what);
  return status;
}

// A string as one piece.
struct StringPiece {
  const char* text;
  size_t size;
};

const char* stringReader(lua_State*, void* ud, size_t* size) {
  auto* s = static_cast<StringPiece*>(ud);
  if (s->size == 0) return nullptr;
  *size = s->size;
  s->size = 0;
  return s->text;
}

// The result of a load as the base library gives it: the function, or nil and the message.
int loadResult(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// loadstring(text [, chunkname]).
int safeLoadstring(lua_State* L) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const char* chunkName = luaL_optstring(L, 2, text);
  StringPiece piece{text, size};
  return loadResult(L, loadSourceOnly(L, stringReader, &piece, chunkName, "loadstring"));
}

// The pieces of load(function): each call's string, until nil or an empty string.
const char* functionReader(lua_State* L, void*, size_t* size) {
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, 3);  // kept in a reserved slot while the parser reads it
  return lua_tolstring(L, 3, size);
}

// load(function [, chunkname]).
int safeLoad(lua_State* L) {
  const char* chunkName = luaL_optstring(L, 2, "=(load)");
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_settop(L, 3);
  return loadResult(L, loadSourceOnly(L, functionReader, nullptr, chunkName, "load"));
}

// The script file, read a buffer at a time. A first line beginning with '#' is skipped
// (its line end kept, so line numbers stay right).
struct FileChunk {
  std::FILE* file;
  bool lineEndFirst;
  char buffer[4096];
};

const char* fileReader(lua_State*, void* ud, size_t* size) {
  auto* f = static_cast<FileChunk*>(ud);
  if (f->lineEndFirst) {
    f->lineEndFirst = false;
    *size = 1;
    return "\n";
  }
  if (std::feof(f->file)) return nullptr;
  *size = std::fread(f->buffer, 1, sizeof f->buffer, f->file);
  return *size > 0 ? f->buffer : nullptr;
}

// Loads the script file and leaves its function on the stack, or raises the error Lua
// gives (with the texts of the standard file loader). The file is closed before any
// error is raised.
void loadScriptFile(lua_State* L, const char* path) {
  if (!path) luaL_error(L, "cannot open script: no file name");
  lua_pushfstring(L, "@%s", path);
  const char* chunkName = lua_tostring(L, -1);
  FileChunk chunk{std::fopen(path, "rb"), false, {}};
  if (!chunk.file) {
    const int error = errno;
    luaL_error(L, "cannot open %s: %s", path, std::strerror(error));
  }
  int c = std::getc(chunk.file);
  if (c == '#') {
    while ((c = std::getc(chunk.file)) != EOF && c != '\n') {
    }
    chunk.lineEndFirst = c == '\n';
    c = std::getc(chunk.file);
  }
  if (c == kBinaryChunkMark) {
    std::fclose(chunk.file);
    refusePrecompiled(L, 1, path);
  }
  if (c != EOF) std::ungetc(c, chunk.file);
  const int status = lua_load(L, fileReader, &chunk, chunkName);
  const bool readError = std::ferror(chunk.file) != 0;
  std::fclose(chunk.file);
  if (readError) luaL_error(L, "cannot read %s", path);
  if (status != 0) lua_error(L);
  lua_remove(L, -2);  // the chunk name
}

// ---- The sandbox -------------------------------------------------------------------------

void openLibrary(lua_State* L, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void setGlobalFunction(lua_State* L, const char* name, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_setglobal(L, name);
}

// string.find, match, gmatch and gsub with a pattern that has magic characters and is
// longer than kMaxPatternBytes are refused: their matcher recurses once per pattern item
// on the C stack. (find with its plain flag does not match patterns.)
bool hasMagic(const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (std::strchr("^$*+?.([%-", pattern[i]) && pattern[i] != '\0') return true;
  return false;
}

int patternGuard(lua_State* L) {
  size_t length = 0;
  const char* pattern = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &length) : nullptr;
  const bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
  if (pattern && !plain && length > kMaxPatternBytes && hasMagic(pattern, length))
    return luaL_error(L, "pattern too long (more than %d bytes)", int(kMaxPatternBytes));
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void guardPatternFunction(lua_State* L, const char* name, bool hasPlainFlag) {
  lua_getglobal(L, "string");
  lua_getfield(L, -1, name);
  lua_pushboolean(L, hasPlainFlag);
  lua_pushcclosure(L, patternGuard, 2);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// base (without dofile, loadfile and newproxy; load and loadstring refuse precompiled
// chunks; pcall, xpcall and coroutine.resume pass an interruption on), string, table,
// math, and os with clock, time, date and difftime only.
void openSandbox(lua_State* L) {
  openLibrary(L, luaopen_base, "");
  openLibrary(L, luaopen_string, LUA_STRLIBNAME);
  openLibrary(L, luaopen_table, LUA_TABLIBNAME);
  openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
  openLibrary(L, luaopen_os, LUA_OSLIBNAME);

  for (const char* name : {"dofile", "loadfile", "newproxy"}) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  for (const char* name : {"pcall", "xpcall"}) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, passInterruption, 1);
    lua_setglobal(L, name);
  }
  lua_getglobal(L, "coroutine");
  lua_getfield(L, -1, "resume");
  lua_pushcclosure(L, passInterruption, 1);
  lua_setfield(L, -2, "resume");
  lua_pop(L, 1);
  setGlobalFunction(L, "load", safeLoad);
  setGlobalFunction(L, "loadstring", safeLoadstring);
  guardPatternFunction(L, "find", true);
  guardPatternFunction(L, "match", false);
  guardPatternFunction(L, "gmatch", false);
  guardPatternFunction(L, "gsub", false);

  lua_getglobal(L, LUA_OSLIBNAME);
  lua_createtable(L, 0, 4);
  for (const char* name : {"clock", "time", "date", "difftime"}) {
    lua_getfield(L, -2, name);
    lua_setfield(L, -2, name);
  }
  lua_pushvalue(L, -1);
  lua_setglobal(L, LUA_OSLIBNAME);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");  // the full table goes from there too
  lua_insert(L, -2);
  lua_setfield(L, -2, LUA_OSLIBNAME);
  lua_pop(L, 2);
}

// ---- Globals -------------------------------------------------------------------------------

struct RunArgs {
  const char* path;
  const int32_t* sliders;
  int32_t style1, style2;
  const int32_t* flags;
};

void setNumber(lua_State* L, const char* name, double v) {
  lua_pushnumber(L, v);
  lua_setglobal(L, name);
}

void setGlobals(lua_State* L, const RunArgs& a) {
  setNumber(L, "width", run.width);
  setNumber(L, "height", run.height);
  setNumber(L, "bound_x0", 0);
  setNumber(L, "bound_y0", 0);
  setNumber(L, "bound_x1", run.width - 1);
  setNumber(L, "bound_y1", run.height - 1);
  const char* sliderNames[] = {"sliderVal1", "sliderVal2", "sliderVal3", "sliderVal4", "sliderVal5", "sliderVal6"};
  for (int i = 0; i < 6; ++i) setNumber(L, sliderNames[i], a.sliders[i] * 0.001);
  const char* flagNames[] = {"flagVal1", "flagVal2", "flagVal3", "flagVal4", "flagVal5", "flagVal6"};
  for (int i = 0; i < 6; ++i) {
    lua_pushboolean(L, uint8_t(a.flags[i]) != 0);
    lua_setglobal(L, flagNames[i]);
  }
  setNumber(L, "styleVal1", double(a.style1) + 1);
  setNumber(L, "styleVal2", double(a.style2) + 1);
  const char* mergeNames[] = {"MERGE_NORMAL",     "MERGE_MULTIPLY",   "MERGE_SCREEN",     "MERGE_DARKEN",
                              "MERGE_LIGHTEN",    "MERGE_DIFFERENCE", "MERGE_NEGATION",   "MERGE_EXCLUSIO",
                              "MERGE_OVERLAY",    "MERGE_HARD_LIGHT", "MERGE_SOFT_LIGHT", "MERGE_DODGE",
                              "MERGE_BURN",       "MERGE_REFLECT",    "MERGE_GLOW",       "MERGE_ADD",
                              "MERGE_SUBTRACT",   "MERGE_TEXTURIZE",  "MERGE_TEXTURIZE2", "MERGE_TEXTURIZE3"};
  for (int code = 0; code < 20; ++code) setNumber(L, mergeNames[code], code);
}

// Everything the run does inside the state: libraries, functions, globals, the script
// loaded and called (with one result asked for).
int runProtected(lua_State* L) {
  const auto* a = static_cast<const RunArgs*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  openSandbox(L);
  for (const Function& f : kFunctions) setGlobalFunction(L, f.name, f.function);
  setGlobals(L, *a);
  loadScriptFile(L, a->path);
  lua_call(L, 0, 1);
  return 0;
}

// The error on top of the stack in a "Lua Script Error" box. Nothing here allocates in
// the state: a number is formatted here, not converted by Lua.
void showError(lua_State* L) {
  char number[64];
  const char* text = "(error object is not a string)";
  if (lua_type(L, -1) == LUA_TSTRING) {
    text = lua_tostring(L, -1);
  } else if (lua_type(L, -1) == LUA_TNUMBER) {
    std::snprintf(number, sizeof number, LUA_NUMBER_FMT, lua_tonumber(L, -1));
    text = number;
  }
  platform::messageBox(nullptr, text, kErrorCaption, platform::kBoxOk);
  lua_pop(L, 1);
}

}  // namespace

}  // namespace rvl::lua

namespace rvl {

void runLuaFilter(const char* path, const int32_t sliders[6], int32_t style1, int32_t style2,
                  const int32_t flags[6]) noexcept {
  using namespace lua;
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst) return;
  const size_t bytes = pagePixels() * 4;
  std::memcpy(dst, src, bytes);
  script.luaSingleBuffer = 0;
  run = Run{src, dst, page.mask.get(), page.pageWidth, page.pageHeight};

  Memory memory{memoryCap, 0, 0};
  lua_State* L = lua_newstate(cappedAlloc, &memory);
  if (L) {
    lua_sethook(L, escapeHook, LUA_MASKCOUNT, kEscapePollInstructions);
    RunArgs args{path, sliders, style1, style2, flags};
    if (lua_cpcall(L, runProtected, &args) == 0)
      RVL_LoadRGBA32(dst, page.pageWidth * 4, 1);
    else
      showError(L);
  } else {
    platform::messageBox(nullptr, "not enough memory", kErrorCaption, platform::kBoxOk);
  }

  if (script.luaSingleBuffer) std::memcpy(src, dst, bytes);
  closePaintScript();
  if (L) lua_close(L);
  lastPeak = memory.peak;
  run = Run{};
}

namespace testing {
void setLuaMemoryCap(size_t bytes) { lua::memoryCap = bytes ? bytes : kLuaMemoryCap; }
size_t lastLuaPeakMemory() { return lua::lastPeak; }
}  // namespace testing

}  // namespace rvl

extern "C" void RVL_LuaFilterRun(const char* path, int32_t slider1, int32_t slider2, int32_t slider3,
                                 int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2,
                                 int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5,
                                 int32_t flag6) noexcept {
  rvl::pixelsMayChange();
  const int32_t sliders[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
  const int32_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
  rvl::runLuaFilter(path, sliders, style1, style2, flags);
}
