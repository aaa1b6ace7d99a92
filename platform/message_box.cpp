#include "platform/message_box.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace rvl::platform {

namespace {

struct BoxLog {
  std::mutex lock;
  std::deque<testing::MessageBoxRecord> boxes;
  int64_t count = 0;
  bool echo = true;
};

// Constructed on first use and never destroyed: a box may be shown from load-time or
// exit-time code.
BoxLog& log() {
  static BoxLog* instance = new BoxLog;
  return *instance;
}

std::string recorded(const char* text) {
  return std::string(text, strnlen(text, testing::kRecordedBoxTextBytes));
}

}  // namespace

int32_t messageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type) noexcept {
  if (!text) text = "";
  if (!caption) caption = "";
  BoxLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  ++l.count;
  if (l.echo) std::fprintf(stderr, "%s: %s\n", caption, text);
  try {
    if (l.boxes.size() == testing::kRecordedBoxes) l.boxes.pop_front();
    l.boxes.push_back({owner, recorded(text), recorded(caption), type});
  } catch (...) {
    // No memory for the record: the box was still shown.
  }
  return kButtonOk;
}

namespace testing {

std::vector<MessageBoxRecord> messageBoxes() {
  BoxLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  return {l.boxes.begin(), l.boxes.end()};
}

int64_t messageBoxCount() {
  BoxLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.count;
}

void clearMessageBoxes() {
  BoxLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  l.boxes.clear();
  l.count = 0;
}

void setMessageBoxEcho(bool on) {
  BoxLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  l.echo = on;
}

}  // namespace testing

}  // namespace rvl::platform
