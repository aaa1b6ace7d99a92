// Message boxes: a modal box with a text, a caption and buttons, which blocks its caller
// until the user presses a button.
//
// A headless system has nobody to show a box to. Each box is written to standard error
// as "caption: text" (tests and fuzzing may turn that off) and recorded for tests, and
// the OK button counts as pressed at once. The record keeps the last kRecordedBoxes boxes,
// each text cut to kRecordedBoxTextBytes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace rvl::platform {

// Box types (the values the desktop system uses) and the button a box returns.
inline constexpr uint32_t kBoxOk = 0x0000;  // one OK button
inline constexpr int32_t kButtonOk = 1;

// Shows the box (owner null: no owner window) and returns the button pressed; a null text
// or caption shows as empty.
int32_t messageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type) noexcept;

namespace testing {

inline constexpr size_t kRecordedBoxes = 64;
inline constexpr size_t kRecordedBoxTextBytes = 65536;

struct MessageBoxRecord {
  WindowHandle owner;
  std::string text;
  std::string caption;
  uint32_t type;
};

// The recorded boxes, oldest first, and how many were shown since the last clear.
std::vector<MessageBoxRecord> messageBoxes();
int64_t messageBoxCount();
void clearMessageBoxes();
// Whether boxes are also written to standard error (on at load).
void setMessageBoxEcho(bool on);

}  // namespace testing

}  // namespace rvl::platform
