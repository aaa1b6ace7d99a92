// Page geometry (mirror, quarter turns, resize, seam carving, canvas size, crop) and the
// drawn shapes and text.
#pragma once

namespace rvl {

// Returns the subsystem to its load-time state.
void resetGeometryState();

}  // namespace rvl
