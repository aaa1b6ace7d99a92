// Mirroring every layer left to right or top to bottom: the layer's part on the page is
// read out, mirrored in place by the imaging library and written back, alpha and all.
#include <algorithm>
#include <atomic>

#include "external/imaging/warp.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "frame/parallel_rows.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

// Mirrors the w × h part of the page-sized copy; rows are independent when mirroring left
// to right, so they are split over the row workers.
bool mirrorCopy(uint8_t* copy, int32_t w, int32_t h, bool horizontal) {
  const uint32_t pitch = uint32_t(page.pageWidth) * 4;
  if (!horizontal) return imaging::IS3VerticalFlipImage(copy, pitch, uint32_t(h)) != 0;
  std::atomic<bool> ok{true};
  parallelRows(h, w, kSplitPagePixels, [&](int32_t first, int32_t end, int32_t) {
    if (!imaging::IS3HorizontalFlipImage(copy + size_t(first) * pitch, uint32_t(w), uint32_t(end - first), 4, pitch))
      ok.store(false, std::memory_order_relaxed);
  });
  return ok.load(std::memory_order_relaxed);
}

void mirrorLayers(bool horizontal) {
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(0, 0)) throw OutOfMemory();
  eachVisitedLayer([&](int32_t index) {
    const LayerSlot& slot = page.layerTable[index];
    const int32_t w = std::min(slot.width, page.pageWidth), h = std::min(slot.height, page.pageHeight);
    if (w < 1 || h < 1) return;
    readLayer(index, work.copy);
    if (mirrorCopy(work.copy, w, h, horizontal)) writeBack(index, work.copy);
  });
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLFlipHorizontal(void) noexcept {
  rvl::guarded("IPLFlipHorizontal Excpt", [] { rvl::geometry::mirrorLayers(true); });
}

extern "C" void RVL_IPLFlipVertical(void) noexcept {
  rvl::guarded("IPLVlipVertical Excpt", [] { rvl::geometry::mirrorLayers(false); });
}
