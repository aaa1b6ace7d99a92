// The font dialog: the user picks a face, a size, a weight and a slant, which come back
// in the desktop system's logical font record.
//
// A headless system has nobody to ask. Its dialog chooses the configured font at once: the
// font a test set, else the environment variable RAVELIN_FONT read as a fontconfig
// pattern ("DejaVu Serif-14:bold:italic"; a size in points, or a pixelsize), else
// "DejaVu Sans" at 12 points. Tests may also put a dialog of their own in its place, to
// play a user who cancels or a dialog that fails.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace rvl::platform {

// The logical font record (60 bytes): height in pixels (negative: the character height,
// the em; positive: the cell height, ascent plus descent; 0: a default size), width,
// escapement and orientation (unused here), weight 0..1000 (0: regular, 400 regular, 700
// bold), the italic, underline and strike-out switches, five bytes of character set,
// precision, quality and pitch the system keeps, and the face name, zero-terminated.
struct LogFont {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[32];
};
static_assert(sizeof(LogFont) == 60, "the logical font record is 60 bytes");

// Dialog flags: screen fonts only, and start from the record's font.
inline constexpr uint32_t kFontScreenFonts = 0x1;
inline constexpr uint32_t kFontInitFromRecord = 0x40;

// Extended errors of a failed dialog (0: the user cancelled).
inline constexpr uint32_t kFontErrDialogFailure = 0xFFFF;
inline constexpr uint32_t kFontErrInitialization = 2;
inline constexpr uint32_t kFontErrLoadString = 5;
inline constexpr uint32_t kFontErrFindResource = 6;
inline constexpr uint32_t kFontErrLoadResource = 7;
inline constexpr uint32_t kFontErrLockResource = 8;
inline constexpr uint32_t kFontErrMemAlloc = 9;
inline constexpr uint32_t kFontErrMemLock = 10;
inline constexpr uint32_t kFontErrNoFonts = 0x2001;
inline constexpr uint32_t kFontErrMaxLessThanMin = 0x2002;

struct FontDialogRequest {
  uint32_t structSize;  // 60, the record's size
  WindowHandle owner;
  LogFont* font;        // in: the starting font (with kFontInitFromRecord); out: the choice
  uint32_t flags;
};

// Shows the dialog. Non-zero when a font was chosen (written into request.font); 0 when
// the user cancelled or the dialog failed, and then fontDialogError() tells which (0 for a
// cancel). A request without a record fails with kFontErrInitialization.
int32_t chooseFont(FontDialogRequest& request) noexcept;
uint32_t fontDialogError() noexcept;

// The font the headless dialog chooses (see above).
LogFont configuredFont() noexcept;

namespace testing {

// A dialog in place of the headless one: returns what chooseFont returns and sets
// extendedError when it returns 0. Null restores the headless dialog.
using FontDialogHook = int32_t (*)(FontDialogRequest& request, uint32_t& extendedError);
void setFontDialogHook(FontDialogHook hook);
// The configured font, ahead of RAVELIN_FONT; null forgets it.
void setConfiguredFont(const LogFont* font);

}  // namespace testing

}  // namespace rvl::platform
