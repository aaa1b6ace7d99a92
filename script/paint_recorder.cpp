// The paint-script recorder: the paint_ functions of the script API write a text file of
// keyword records (brush choices, colours, strokes, lines, splines, dabs, filters) for a
// player outside the engine. Every value stands on a line of its own, every line ends
// with CR LF, and a record is its keyword line followed by a fixed number of value lines.
//
// The file is scripts/luapaint.srp under the start directory (a separator is put between
// them when the directory does not end with one). paint_open creates or truncates it and
// writes the header; paint_close writes "ScriptEnd" and closes it; a run that ends with
// the file still open closes it without that last line. While no file is open every other
// paint_ function does nothing, and a file that cannot be created leaves none open.
//
// Value text: a string argument is written unchanged, a number as Lua 5.1 writes numbers
// ("%.14g"), and anything else (nil, a boolean, a table) as an empty line, so the record
// keeps its line count. Colour values are whole numbers, trunc(v * 255), not clamped.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frame/frame.h"
#include "script/lua_api.h"
#include "script/script.h"

namespace rvl::lua {

namespace {

constexpr char kPaintScriptName[] = "scripts/luapaint.srp";

void endLine(std::FILE* f) { std::fputs("\r\n", f); }

void writeLine(const char* text) {
  if (!script.paintFile) return;
  std::fputs(text, script.paintFile);
  endLine(script.paintFile);
}

// Argument i as its text on a line of its own.
void writeValue(lua_State* L, int i) {
  std::FILE* f = script.paintFile;
  if (!f) return;
  switch (lua_type(L, i)) {
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, i, &length);
      std::fwrite(text, 1, length, f);
      break;
    }
    case LUA_TNUMBER: {
      char text[64];
      std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, i));
      std::fputs(text, f);
      break;
    }
    default:
      break;
  }
  endLine(f);
}

// Argument i as the whole number trunc(v * 255) (held to the int range).
void writeColourValue(lua_State* L, int i) {
  if (!script.paintFile) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(truncScaled(lua_tonumber(L, i), 255.0)));
  writeLine(text);
}

// A keyword line and the text of arguments 1 to count.
int writeRecord(lua_State* L, const char* keyword, int count) {
  if (!script.paintFile) return 0;
  writeLine(keyword);
  for (int i = 1; i <= count; ++i) writeValue(L, i);
  return 0;
}

// The "SmoothPlot2" record of a stroke's start (start set) or end (start clear).
void writeStrokeMarker(bool start) {
  writeLine("SmoothPlot2");
  writeLine("0");
  writeLine("0");
  writeLine("0");
  writeLine(start ? "1" : "0");
  writeLine(start ? "0" : "1");
}

// The start directory with the file's name under it; false when it does not fit.
bool paintScriptPath(char* path, size_t size) {
  const size_t dirLength = strnlen(frame.startDir, sizeof frame.startDir);
  const bool separator = dirLength > 0 && frame.startDir[dirLength - 1] != '/';
  const int written = std::snprintf(path, size, "%.*s%s%s", int(dirLength), frame.startDir, separator ? "/" : "",
                                    kPaintScriptName);
  return written > 0 && size_t(written) < size;
}

}  // namespace

// Opens the file (an earlier one of this run is closed first, without "ScriptEnd") and
// writes the header: "1554", "Description", "1", " ", "RandomSeed" and the seed.
int paintOpen(lua_State* L) {
  closePaintScript();
  char path[sizeof frame.startDir + sizeof kPaintScriptName + 1];
  if (!paintScriptPath(path, sizeof path)) return 0;
  script.paintFile = std::fopen(path, "wb");
  if (!script.paintFile) return 0;
  for (const char* line : {"1554", "Description", "1", " ", "RandomSeed"}) writeLine(line);
  writeValue(L, 1);
  return 0;
}

int paintClose(lua_State*) {
  writeLine("ScriptEnd");
  closePaintScript();
  return 0;
}

int paintStrokeStart(lua_State* L) {
  if (!script.paintFile) return 0;
  writeRecord(L, "DrawStart", 2);
  writeLine("-1");
  writeStrokeMarker(true);
  return 0;
}

int paintStrokePos(lua_State* L) {
  if (!script.paintFile) return 0;
  writeRecord(L, "SmoothPlot2", 3);
  writeLine("0");
  writeLine("0");
  return 0;
}

int paintStrokeStop(lua_State*) {
  if (!script.paintFile) return 0;
  writeStrokeMarker(false);
  writeLine("DrawStop");
  writeLine("1");
  return 0;
}

int paintSelectBrush(lua_State* L) { return writeRecord(L, "SelectBrush", 3); }
int paintBrushSize(lua_State* L) { return writeRecord(L, "SetBrushSize", 1); }
int paintBrushDensity(lua_State* L) { return writeRecord(L, "SetBrushDensity", 1); }
int paintBrushOpacity(lua_State* L) { return writeRecord(L, "SetBrushOpacity", 1); }

int paintBrushColor(lua_State* L) {
  if (!script.paintFile) return 0;
  writeLine("SetColor");
  for (int i = 1; i <= 3; ++i) writeColourValue(L, i);
  return 0;
}

int paintSetColorBanks(lua_State* L) {
  if (!script.paintFile) return 0;
  writeRecord(L, "SetColorBanks", 1);
  for (int i = 2; i <= 13; ++i) writeColourValue(L, i);
  return 0;
}

int paintLine(lua_State* L) { return writeRecord(L, "Line2", 4); }
int paintSpline(lua_State* L) { return writeRecord(L, "Spline", 8); }
int paintDab(lua_State* L) { return writeRecord(L, "Dab", 3); }
int paintFilter(lua_State* L) { return writeRecord(L, "Filter", 20); }

}  // namespace rvl::lua
