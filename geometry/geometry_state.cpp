#include "geometry/geometry.h"

namespace rvl {

// Page geometry keeps only the engine font between calls: every export's working
// buffers live for that call only.
namespace geometry {
GeometryState state;
}

void resetGeometryState() { geometry::state = geometry::GeometryState{}; }

}  // namespace rvl
