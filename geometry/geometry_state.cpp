#include "geometry/geometry.h"

namespace rvl {

void resetGeometryState() {}

}  // namespace rvl
