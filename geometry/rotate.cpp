// Quarter turns of every layer: each becomes pageHeight × pageWidth.
#include "external/imaging/geometry.h"
#include "frame/guard.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

void turnLayers(uint32_t code) {
  const int32_t w = page.pageWidth, h = page.pageHeight;
  WorkBuffers work;
  if (!work.allocate(h, w)) return;
  eachVisitedLayer([&](int32_t index) {
    readLayer(index, work.copy);
    if (imaging::IS3QuickRotateImage(work.copy, uint32_t(w), uint32_t(h), uint32_t(w) * 4, work.result,
                                     uint32_t(h) * 4, code, 4))
      replaceLayer(index, work.result, h, w);
  });
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLRotateLeft(void) noexcept {
  rvl::guarded("IPLRotateLeft Excpt", [] { rvl::geometry::turnLayers(rvl::imaging::kRotateLeft); });
}

extern "C" void RVL_IPLRotateRight(void) noexcept {
  rvl::guarded("IPLRotateRight Excpt", [] { rvl::geometry::turnLayers(rvl::imaging::kRotateRight); });
}
