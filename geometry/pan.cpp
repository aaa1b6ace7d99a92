// The panned copy: the RGBA32 working source moved by (dx, dy) into the working
// destination and merged over the current layer.
#include <cstring>

#include "effects/ipl.h"
#include "external/imaging/geometry.h"
#include "external/imaging/transform.h"
#include "frame/guard.h"
#include "geometry/shape_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

// Mode 0: uncovered parts transparent (an overlay on a cleared picture). Mode 1: the
// picture wraps round. Other modes: uncovered parts take the colour c1..c4 (red, green,
// blue, alpha).
bool panInto(const uint8_t* src, uint8_t* dst, int32_t dx, int32_t dy, int32_t mode, uint32_t fill) {
  const uint32_t w = uint32_t(page.pageWidth), h = uint32_t(page.pageHeight);
  if (mode == 0) {
    std::memset(dst, 0, size_t(w) * h * 4);
    return imaging::IS3OverlayImage(dst, w, h, 4, w * 4, src, w, h, w * 4, dx, dy, 1.0, 0) != 0;
  }
  imaging::ISE3ClearAllTransforms();
  const bool wrap = mode == 1;
  const bool done = imaging::ISE3AddOffsetTransform(w, h, dx, dy, wrap ? 1 : 0) &&
                    imaging::ISE3TransformProcess(src, w, h, w * 4, dst, w * 4, 4,
                                                  wrap ? imaging::kEdgeWrap : imaging::kEdgeFill, fill);
  imaging::ISE3ClearAllTransforms();
  return done;
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                           int32_t mask) noexcept {
  using namespace rvl::geometry;
  rvl::guarded("IPLPan Excpt", [&] {
    const uint8_t* src = rvl::iplSrc32();
    uint8_t* dst = rvl::iplDst32();
    if (!src || !dst) return;
    const uint32_t fill = channel(c4) << 24 | channel(c3) << 16 | channel(c2) << 8 | channel(c1);
    if (!panInto(src, dst, dx, dy, mode, fill)) return;
    mergeDrawn(dst, 255, (mask & 0xFF) != 0);
  });
}
