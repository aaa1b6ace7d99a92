// Imaging library: text drawn on RGBA32 pictures in a font described by the desktop
// system's logical font record (platform/font_dialog.h).
//
// fontconfig finds the installed face closest to the record (face name, or its default
// sans-serif face for an empty name; weight; italic), FreeType renders its glyphs and
// HarfBuzz shapes the text (kerning, ligatures, marks; runs of right-to-left scripts laid
// right to left, a line whose first strong letter is right-to-left ordering its runs so).
#pragma once

#include <cstdint>

#include "platform/font_dialog.h"

namespace rvl::imaging {

// The largest em the text call renders, in pixels: bigger fonts draw at this size.
inline constexpr int32_t kMaxTextPixels = 2048;
// Text beyond this many bytes is left out.
inline constexpr uint32_t kMaxTextBytes = 1u << 20;

// Draws text (zero-terminated; UTF-8, or Windows-1252 when it is not valid UTF-8) on the
// RGBA32 picture with its top-left at the top-left of rect = {left, top, right, bottom}
// (right and bottom excluded), every line break (LF, CR LF or CR) starting a new line one
// line height lower, and every pixel drawn clipped to rect and the picture. The font's
// height is the record's (negative: the em; positive: the cell, ascent plus descent; 0:
// 16 pixels), held to kMaxTextPixels. smoothing 1 draws plain (two-level) glyphs on whole
// pixels; 2 or more antialiased glyphs at the positions as shaped (to 1/64 pixel). colour is packed
// red | green << 8 | blue << 16 | alpha << 24. Each glyph pixel of coverage k lays the
// colour over the pixel with weight w = k / 255 (straight alpha, alpha a0 to a = A w +
// a0 (1 − w), colour to (C A w + c0 a0 (1 − w)) / a), so full coverage gives exactly the
// colour. flags and reserved are accepted and ignored (callers pass 0). Returns non-zero
// on success; 0 for a bad picture, a null text, font or rect, or smoothing 0
// (kBadArgument), or when no font can be found or loaded (kLibraryFailure).
uint32_t IS40_DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t pitch, const char* text,
                             const platform::LogFont* font, uint32_t smoothing, const int32_t rect[4],
                             uint32_t flags, uint32_t reserved, uint32_t colour) noexcept;

}  // namespace rvl::imaging
