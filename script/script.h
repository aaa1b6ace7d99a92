// The scripting subsystem: Lua filter scripts and the paint-script recorder.
//
// A Lua filter run (RVL_LuaFilterRun) creates a fresh Lua 5.1 state, gives the script its
// globals and its 51 functions, runs the script file and, when it succeeds, stores the
// destination working buffer into the current layer. Scripts are shared between users,
// so a script is untrusted input and the state is a sandbox:
//  - only the base, string, table and math libraries are opened, and of os only clock,
//    time, date and difftime; dofile, loadfile and newproxy are removed, and load and
//    loadstring refuse precompiled chunks (first byte 27), as the script file does;
//  - the string functions that match patterns refuse a pattern with magic characters
//    longer than kMaxPatternBytes (their matcher recurses once per pattern item);
//  - the state's memory is capped (kLuaMemoryCap): a script that allocates without end
//    fails with Lua's own memory error;
//  - every kEscapePollInstructions instructions the Escape key is polled; once a press
//    has been seen (there or through is_escape()), a script still running
//    kEscapeGracePolls polls later is stopped with an error, again at every poll.
// Every failure ends as a "Lua Script Error" box, and the run still does its closing
// steps (single-buffer copy, paint-script file closed, state closed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace rvl {

struct ScriptState {
  // While set, the pixel getters read the destination buffer instead of the source.
  uint8_t luaSingleBuffer = 0;
  // The paint-script file while a run records one.
  std::FILE* paintFile = nullptr;
};

extern ScriptState script;

inline constexpr size_t kLuaMemoryCap = size_t(1) << 30;  // 1 GiB
inline constexpr int kEscapePollInstructions = 100000;
inline constexpr int kEscapeGracePolls = 10;
inline constexpr size_t kMaxPatternBytes = 4096;

// Runs the Lua filter script at path with the sliders (each x 0.001), styles (each + 1)
// and flags (their low bytes) as globals. Nothing happens unless both 32-bit working
// buffers exist.
void runLuaFilter(const char* path, const int32_t sliders[6], int32_t style1, int32_t style2,
                  const int32_t flags[6]) noexcept;

// Closes the paint-script file, if one is open, without writing anything more.
void closePaintScript() noexcept;

// Returns the subsystem to its load-time state (an open paint-script file is closed).
void resetScriptState();

namespace testing {
// The memory cap of later runs' Lua states; 0 returns to kLuaMemoryCap.
void setLuaMemoryCap(size_t bytes);
// The largest number of bytes the last run's Lua state held at once.
size_t lastLuaPeakMemory();
}  // namespace testing

}  // namespace rvl
