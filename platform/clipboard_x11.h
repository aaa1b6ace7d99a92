// The desktop's clipboard on an X display: the CLIPBOARD selection.
//
// Where DISPLAY names a display the process can reach (and the X libraries are built in),
// the clipboard (platform/clipboard.h) stands on the CLIPBOARD selection. The platform
// layer keeps its own connection, a hidden window that owns the selection and an event
// thread that answers other programs, so the host never pumps X events. The block the
// clipboard holds is offered as image/png and image/bmp (and TARGETS, TIMESTAMP); what
// other programs hold is fetched as image/png, else image/bmp, and turned into a DIB
// block. Large transfers go in INCR steps either way.
//
// The connection opens on first use, opens again when DISPLAY names another display or the
// server went away, and closes (the thread stopped, the selection given up) on engine
// reset, when DISPLAY is unset and when the library is unloaded. Without a display every
// call here reports "no desktop" and the clipboard stays inside the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/global_memory.h"

namespace rvl::platform {

// Whether the X selection stands behind the clipboard now; connects (or reconnects) as
// DISPLAY asks. False without X libraries, without DISPLAY, when the display cannot be
// reached or when tests switched the desktop off.
bool desktopClipboardActive() noexcept;

// Tells the event thread which DIB block to offer from now on (null: nothing); the
// clipboard calls it before it frees or replaces the block, so the thread never reads a
// freed block. Cheap, and harmless without a display.
void offerDesktopClipboard(GlobalBlock dib) noexcept;

// Makes the hidden window the owner of CLIPBOARD (offering the block of the last
// offerDesktopClipboard); false when the server did not give it within a second.
bool claimDesktopClipboard() noexcept;

// Whether the selection went to another program since the last call (the clipboard then
// drops the block it held).
bool desktopClipboardTaken() noexcept;

enum class DesktopFetch {
  ours,     // the hidden window owns CLIPBOARD: the clipboard's own block is the picture
  none,     // no owner, or the owner gave no picture we read (timeout, refusal, bad data)
  fetched,  // block holds the owner's picture as a DIB (the caller frees it)
};
// Asks the owner of CLIPBOARD for its picture (image/png, else image/bmp), waiting at most
// a second for each answer.
DesktopFetch fetchDesktopClipboard(GlobalBlock& block) noexcept;

// Stops the event thread and closes the connection (the selection goes with it).
void closeDesktopClipboard() noexcept;

namespace testing {
// Off: the clipboard stays inside the process whatever DISPLAY says (on by default).
void setDesktopClipboardEnabled(bool enabled) noexcept;
// Largest property the event thread writes in one piece; larger transfers go in INCR
// steps of this size (0: the size the server allows).
void setDesktopTransferChunk(size_t bytes) noexcept;

// The conversions the transfers use, which need no display. A DIB this layer converts has
// 24 or 32 bits, BI_RGB or (at 32 bits) bit fields, any of the usual headers and either row
// order; a 32-bit BI_RGB DIB whose fourth bytes are all 0 is opaque.
// The DIB as a PNG file (8-bit RGBA) or as a BMP file; empty when it cannot be converted.
std::vector<uint8_t> pngFromDib(const uint8_t* dib, size_t size);
std::vector<uint8_t> bmpFromDib(const uint8_t* dib, size_t size);
// A DIB block (the caller frees it) from a PNG file (a V5 header with an alpha mask, rows
// bottom-up) or from a BMP file (its own header and rows); null for what cannot be read
// whole or is too large.
GlobalBlock dibFromPng(const uint8_t* bytes, size_t size);
GlobalBlock dibFromBmp(const uint8_t* bytes, size_t size);
}  // namespace testing

}  // namespace rvl::platform
