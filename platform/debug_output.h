// The system debugger's output: texts a program passes for an attached debugger to show.
//
// A headless system has no debugger. Each text is written to standard error as it is
// (tests and fuzzing may turn that off) and recorded for tests: the last kRecordedTexts
// texts, each cut to kRecordedDebugTextBytes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rvl::platform {

// Passes the text on; null is ignored.
void outputDebugString(const char* text) noexcept;

namespace testing {

inline constexpr size_t kRecordedTexts = 64;
inline constexpr size_t kRecordedDebugTextBytes = 65536;

// The recorded texts, oldest first, and how many were passed since the last clear.
std::vector<std::string> debugOutput();
int64_t debugOutputCount();
void clearDebugOutput();
// Whether texts are also written to standard error (on at load).
void setDebugOutputEcho(bool on);

}  // namespace testing

}  // namespace rvl::platform
