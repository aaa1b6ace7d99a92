// A new canvas size: every layer is laid onto a fresh canvas (opaque white for the
// background layer, transparent black for the others) at the offset its anchor gives;
// what falls outside is cut off.
#include <cstring>

#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "geometry/geometry.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

// Anchor names: top, middle, bottom; left, centre, right.
constexpr const char* kAnchors[] = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};

void placeLayers(int32_t width, int32_t height, CanvasOffset at) {
  const int32_t w = page.pageWidth, h = page.pageHeight;
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(width, height)) throw OutOfMemory();
  const size_t resultBytes = size_t(width) * size_t(height) * 4;
  bool allReplaced = true;
  eachVisitedLayer([&](int32_t index) {
    std::memset(work.result, index == kBackgroundSlot ? 255 : 0, resultBytes);
    readLayer(index, work.copy);
    if (imaging::IS3OverlayImage(work.result, uint32_t(width), uint32_t(height), 4, uint32_t(width) * 4, work.copy,
                                 uint32_t(w), uint32_t(h), uint32_t(w) * 4, at.x, at.y, 1.0, 0))
      allReplaced &= replaceLayer(index, work.result, width, height);
    else
      allReplaced = false;
  });
  // A layer that could not be transformed or given new pixels stays as it was (each
  // layer is whole, of its old size or its new one): the export fails with its text.
  if (!allReplaced) throw OutOfMemory();
}

}  // namespace

bool canvasOffset(const char* anchor, int32_t width, int32_t height, CanvasOffset& at) noexcept {
  if (!anchor) return false;
  for (int a = 0; a < 9; ++a) {
    if (std::strcmp(anchor, kAnchors[a]) != 0) continue;
    // Column a % 3 and row a / 3 of the anchor grid; halves truncate toward zero.
    const int32_t dx = width - page.pageWidth, dy = height - page.pageHeight;
    at.x = a % 3 == 0 ? 0 : a % 3 == 1 ? dx / 2 : dx;
    at.y = a / 3 == 0 ? 0 : a / 3 == 1 ? dy / 2 : dy;
    return true;
  }
  return false;
}

}  // namespace rvl::geometry

extern "C" void RVL_IPLResizePage(int32_t width, int32_t height, const char* anchor) noexcept {
  rvl::guarded("IPLResizePage Excpt", [&] {
    rvl::geometry::CanvasOffset at{};
    if (!rvl::geometry::validLayerSize(width, height) || !rvl::geometry::canvasOffset(anchor, width, height, at))
      return;
    rvl::geometry::placeLayers(width, height, at);
  });
}
