// Cropping every layer to a rectangle of the page.
#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

void cropLayers(const int32_t rect[4]) {
  const int32_t w = page.pageWidth, h = page.pageHeight;
  const int32_t width = rect[2] - rect[0], height = rect[3] - rect[1];
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(width, height)) throw OutOfMemory();
  bool allReplaced = true;
  eachVisitedLayer([&](int32_t index) {
    readLayer(index, work.copy);
    if (imaging::IS3CropImage(work.copy, uint32_t(w), uint32_t(h), uint32_t(w) * 4, work.result, uint32_t(width) * 4,
                              rect, 4))
      allReplaced &= replaceLayer(index, work.result, width, height);
    else
      allReplaced = false;
  });
  // A layer that could not be transformed or given new pixels stays as it was (each
  // layer is whole, of its old size or its new one): the export fails with its text.
  if (!allReplaced) throw OutOfMemory();
}

}  // namespace

}  // namespace rvl::geometry

// The rectangle (right and bottom exclusive) must lie inside the page and hold pixels;
// any other changes nothing.
extern "C" void RVL_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
  rvl::guarded("IPLCrop Excpt", [&] {
    const rvl::PageState& p = rvl::page;
    if (left < 0 || top < 0 || right > p.pageWidth || bottom > p.pageHeight || left >= right || top >= bottom) return;
    const int32_t rect[4] = {left, top, right, bottom};
    rvl::geometry::cropLayers(rect);
  });
}
