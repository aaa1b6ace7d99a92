// Page geometry (mirror, quarter turns, resize, seam carving, canvas size, crop) and the
// drawn shapes and text.
#pragma once

#include <cstdint>

#include "platform/font_dialog.h"

namespace rvl {

// Returns the subsystem to its load-time state.
void resetGeometryState();

namespace geometry {

// The engine font: the logical font record text is drawn in, all zero until the user
// chooses one (text then draws in the platform's configured font).
struct GeometryState {
  platform::LogFont engineFont{};
};
extern GeometryState state;

// The imaging library's resize filter code for an exact filter name ("Bilinear",
// "Lanczos3", ...; case and spaces count), -1 for any other name or null.
int32_t resizeFilterCode(const char* name) noexcept;

// Where the old page's top-left pixel lands on a width × height canvas for an anchor
// name ("TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR": top, middle, bottom; left,
// centre, right). Centred offsets are halves truncated toward zero, negative when the
// canvas shrinks. False for any other name or null.
struct CanvasOffset {
  int32_t x, y;
};
bool canvasOffset(const char* anchor, int32_t width, int32_t height, CanvasOffset& at) noexcept;

}  // namespace geometry

}  // namespace rvl
