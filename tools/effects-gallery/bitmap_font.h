// A tiny bitmap font for the gallery's labels: printable ASCII in cells of 5 × 7 pixels,
// drawn one pixel per set bit, no font files needed.
#pragma once

#include <cstdint>
#include <string_view>

namespace gallery {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kAdvance = kGlyphWidth + 1;  // one blank column between letters

// The width of text in pixels (the last letter's blank column not counted).
inline int textWidth(std::string_view text) {
  return text.empty() ? 0 : int(text.size()) * kAdvance - 1;
}

// Draws text with its top-left corner at (x, y) in colour (RGB) into an RGBA32 picture of
// width × height (rows width × 4 bytes apart), clipped to the picture. Characters outside
// printable ASCII are drawn as a box.
void drawText(uint8_t* rgba, int width, int height, int x, int y, std::string_view text, const uint8_t colour[3]);

}  // namespace gallery
