/*
 * Keeps one process-wide log, guarded by a mutex, that outputDebugString feeds and the testing
 * functions read, count, clear or silence. Each text is echoed to standard error while echo is on,
 * and kept in a queue of bounded length.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace rvl::platform {

namespace {

struct DebugLog {
  std::mutex lock;
  std::deque<std::string> texts;
  int64_t count = 0;
  bool echo = true;
};

DebugLog& log() {
  // Allocated on first use and never destroyed, so texts passed during load or exit still find the
  // log.
  static DebugLog* instance = new DebugLog;
  return *instance;
}

}  // namespace

void outputDebugString(const char* text) noexcept {
  if (!text) return;
  DebugLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  ++l.count;
  if (l.echo) std::fputs(text, stderr);
  try {
    // Once the queue holds kRecordedTexts records, the oldest is dropped, so the queue never grows
    // past that count; count still counts every text.
    if (l.texts.size() == testing::kRecordedTexts) l.texts.pop_front();
    l.texts.emplace_back(text, strnlen(text, testing::kRecordedDebugTextBytes));
  } catch (...) {
    // No memory for the record: the text was still passed on.
  }
}

namespace testing {

std::vector<std::string> debugOutput() {
  DebugLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  return {l.texts.begin(), l.texts.end()};
}

int64_t debugOutputCount() {
  DebugLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.count;
}

void clearDebugOutput() {
  DebugLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  l.texts.clear();
  l.count = 0;
}

void setDebugOutputEcho(bool on) {
  DebugLog& l = log();
  std::lock_guard<std::mutex> hold(l.lock);
  l.echo = on;
}

}  // namespace testing

}  // namespace rvl::platform
