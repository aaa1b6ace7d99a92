// Quarter turns of every layer: each becomes pageHeight × pageWidth.
#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

void turnLayers(uint32_t code) {
  const int32_t w = page.pageWidth, h = page.pageHeight;
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(h, w)) throw OutOfMemory();
  bool allReplaced = true;
  eachVisitedLayer([&](int32_t index) {
    readLayer(index, work.copy);
    if (imaging::IS3QuickRotateImage(work.copy, uint32_t(w), uint32_t(h), uint32_t(w) * 4, work.result,
                                     uint32_t(h) * 4, code, 4))
      allReplaced &= replaceLayer(index, work.result, h, w);
    else
      allReplaced = false;
  });
  // A layer that could not be transformed or given new pixels stays as it was (each
  // layer is whole, of its old size or its new one): the export fails with its text.
  if (!allReplaced) throw OutOfMemory();
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLRotateLeft(void) noexcept {
  rvl::guarded("IPLRotateLeft Excpt", [] { rvl::geometry::turnLayers(rvl::imaging::kRotateLeft); });
}

extern "C" void RVL_IPLRotateRight(void) noexcept {
  rvl::guarded("IPLRotateRight Excpt", [] { rvl::geometry::turnLayers(rvl::imaging::kRotateRight); });
}
