// The clipboard: one picture shared between programs, held as a global memory block in
// one format.
//
// The clipboard is opened for the length of one exchange and closed again. While it is
// open its holder may empty it, hand it a block (which the clipboard then owns) or look at
// the block it holds (which stays the clipboard's). On an X display the clipboard is the
// desktop's CLIPBOARD selection (platform/clipboard_x11.*): copies are offered to other
// programs as PNG and BMP pictures, and their pictures are pasted. Without a display the
// clipboard is kept inside the process: pictures copied are there for the next paste of
// any caller in the process. Tests can make it busy (it cannot be opened), make it refuse
// hand-overs, and put any bytes on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/global_memory.h"
#include "platform/window.h"

namespace rvl::platform {

// The device-independent bitmap format: an info header (with masks or colour table when
// it has them) followed by the pixel rows.
inline constexpr uint32_t kClipboardDIB = 8;

// Opens the clipboard for the calling thread (owner may be null); false when it is busy
// or already open.
bool openClipboard(WindowHandle owner) noexcept;
// Frees what the clipboard holds; false when it is not open.
bool emptyClipboard() noexcept;
// Hands block over as format; on success the clipboard owns the block and returns it, on
// failure (not open, refused, unknown format) it returns null and the caller still owns
// the block.
GlobalBlock setClipboardData(uint32_t format, GlobalBlock block) noexcept;
// The block held in format, owned by the clipboard; null when it is not open or holds
// nothing in that format.
GlobalBlock getClipboardData(uint32_t format) noexcept;
// Closes the clipboard; false when it was not open.
bool closeClipboard() noexcept;

namespace testing {
// A busy clipboard cannot be opened.
void setClipboardBusy(bool busy) noexcept;
// A refusing clipboard opens and empties but takes no block.
void setClipboardRefuses(bool refuses) noexcept;
// Empties the clipboard (also when it is closed) and clears both switches.
void resetClipboard() noexcept;
// Puts bytes on the clipboard as a DIB block; false when no block could be had.
bool putClipboardBytes(const uint8_t* bytes, size_t size) noexcept;
// A copy of the DIB block held (empty when none).
std::vector<uint8_t> clipboardBytes();
bool clipboardIsOpen() noexcept;
}  // namespace testing

}  // namespace rvl::platform
