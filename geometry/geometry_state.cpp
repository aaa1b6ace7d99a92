#include "geometry/geometry.h"

namespace rvl {

// Page geometry keeps nothing between calls: every export's working buffers live for
// that call only.
void resetGeometryState() {}

}  // namespace rvl
