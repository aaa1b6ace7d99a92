// The in-process clipboard: one block in the device-independent bitmap format.
#include "platform/clipboard.h"

#include <cstring>

namespace rvl::platform {

namespace {

struct ClipboardState {
  GlobalBlock dib = nullptr;
  bool open = false;
  bool busy = false;
  bool refuses = false;
};

ClipboardState clipboard;

void freeHeld() noexcept {
  globalFree(clipboard.dib);
  clipboard.dib = nullptr;
}

}  // namespace

bool openClipboard(WindowHandle) noexcept {
  if (clipboard.busy || clipboard.open) return false;
  clipboard.open = true;
  return true;
}

bool emptyClipboard() noexcept {
  if (!clipboard.open) return false;
  freeHeld();
  return true;
}

GlobalBlock setClipboardData(uint32_t format, GlobalBlock block) noexcept {
  if (!clipboard.open || clipboard.refuses || format != kClipboardDIB || !block) return nullptr;
  if (clipboard.dib != block) freeHeld();
  clipboard.dib = block;
  return block;
}

GlobalBlock getClipboardData(uint32_t format) noexcept {
  if (!clipboard.open || format != kClipboardDIB) return nullptr;
  return clipboard.dib;
}

bool closeClipboard() noexcept {
  if (!clipboard.open) return false;
  clipboard.open = false;
  return true;
}

namespace testing {

void setClipboardBusy(bool busy) noexcept { clipboard.busy = busy; }
void setClipboardRefuses(bool refuses) noexcept { clipboard.refuses = refuses; }

void resetClipboard() noexcept {
  freeHeld();
  clipboard = ClipboardState{};
}

bool putClipboardBytes(const uint8_t* bytes, size_t size) noexcept {
  GlobalBlock block = globalAlloc(size, false);
  if (!block) return false;
  if (size) std::memcpy(globalLock(block), bytes, size);
  globalUnlock(block);
  freeHeld();
  clipboard.dib = block;
  return true;
}

std::vector<uint8_t> clipboardBytes() {
  if (!clipboard.dib) return {};
  const auto* p = static_cast<const uint8_t*>(globalLock(clipboard.dib));
  std::vector<uint8_t> copy(p, p + globalSize(clipboard.dib));
  globalUnlock(clipboard.dib);
  return copy;
}

bool clipboardIsOpen() noexcept { return clipboard.open; }

}  // namespace testing

}  // namespace rvl::platform
