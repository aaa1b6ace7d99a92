// The dab that paints the blend buffer's load, an image brush above all, without the
// per-pixel variations: no tip rotation, no random colour or luminance per pixel, the
// normal paint kind, not erasing. The same arithmetic as the general dab loop (dab.cpp),
// with the tests that cannot change within a dab decided once for the whole dab.
#pragma once

#include <cstdint>

#include "page/page.h"

namespace rvl {

// The dab's clipped rectangle on the page (x1, y1 exclusive), the tip column of a clipped
// left edge, the table index of its first row, and its side in page pixels.
struct BlendDabRect {
  int32_t x0, y0, x1, y1;
  int32_t srcX0;
  int32_t srcRowIndex;
  int32_t n;
};

// Paints the dab from the blend buffer into destination; dabColour is the dab's R, G, B,
// A (mixed in by the primary colour strength). grit is the pattern the dab reads, or null.
void paintBlendDab(const BlendDabRect& rect, LayerSlot* destination, const uint8_t* grit,
                   const uint32_t dabColour[4], bool writeAlpha);

}  // namespace rvl
