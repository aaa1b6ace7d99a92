// The clipboard: one block in the device-independent bitmap format, kept inside the
// process, and on an X display also offered to and fetched from the desktop's CLIPBOARD
// selection (platform/clipboard_x11.*).
#include "platform/clipboard.h"

#include <cstring>

#include "platform/clipboard_x11.h"

namespace rvl::platform {

namespace {

struct ClipboardState {
  GlobalBlock dib = nullptr;      // the block we hold (and offer on the desktop)
  GlobalBlock fetched = nullptr;  // another program's picture, kept while the clipboard is open
  bool open = false;
  bool busy = false;
  bool refuses = false;
  bool desktop = false;  // this opening stands on the desktop's selection
  bool changed = false;  // emptied or given a block since it was opened
};

ClipboardState clipboard;

// Holds block from now on (the desktop is told before the old block goes).
void hold(GlobalBlock block) noexcept {
  if (clipboard.dib == block) return;
  offerDesktopClipboard(block);
  globalFree(clipboard.dib);
  clipboard.dib = block;
}

void freeFetched() noexcept {
  globalFree(clipboard.fetched);
  clipboard.fetched = nullptr;
}

}  // namespace

bool openClipboard(WindowHandle) noexcept {
  if (clipboard.busy || clipboard.open) return false;
  clipboard.open = true;
  clipboard.changed = false;
  clipboard.desktop = desktopClipboardActive();
  // Another program took the selection: what we held is no longer the clipboard's.
  if (clipboard.desktop && desktopClipboardTaken()) hold(nullptr);
  return true;
}

bool emptyClipboard() noexcept {
  if (!clipboard.open) return false;
  hold(nullptr);
  freeFetched();
  clipboard.changed = true;
  return true;
}

GlobalBlock setClipboardData(uint32_t format, GlobalBlock block) noexcept {
  if (!clipboard.open || clipboard.refuses || format != kClipboardDIB || !block) return nullptr;
  hold(block);
  clipboard.changed = true;
  return block;
}

GlobalBlock getClipboardData(uint32_t format) noexcept {
  if (!clipboard.open || format != kClipboardDIB) return nullptr;
  if (!clipboard.desktop || clipboard.changed) return clipboard.dib;
  if (clipboard.fetched) return clipboard.fetched;
  GlobalBlock block = nullptr;
  switch (fetchDesktopClipboard(block)) {
    case DesktopFetch::ours:
      return clipboard.dib;
    case DesktopFetch::fetched:
      clipboard.fetched = block;
      return block;
    case DesktopFetch::none:
      break;
  }
  return nullptr;
}

bool closeClipboard() noexcept {
  if (!clipboard.open) return false;
  // What changed goes to the desktop as the clipboard closes, as one claim.
  if (clipboard.desktop && clipboard.changed) claimDesktopClipboard();
  freeFetched();
  clipboard.open = false;
  return true;
}

namespace testing {

void setClipboardBusy(bool busy) noexcept { clipboard.busy = busy; }
void setClipboardRefuses(bool refuses) noexcept { clipboard.refuses = refuses; }

void resetClipboard() noexcept {
  hold(nullptr);
  freeFetched();
  clipboard = ClipboardState{};
  if (desktopClipboardActive()) claimDesktopClipboard();
}

bool putClipboardBytes(const uint8_t* bytes, size_t size) noexcept {
  GlobalBlock block = globalAlloc(size, false);
  if (!block) return false;
  if (size) std::memcpy(globalLock(block), bytes, size);
  globalUnlock(block);
  hold(block);
  if (desktopClipboardActive()) claimDesktopClipboard();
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
