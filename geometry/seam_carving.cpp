// Narrowing or widening every layer by seam carving; while the mask is enabled the seams
// go round the selected area.
#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "geometry/layer_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

// How strongly a fully selected pixel keeps seams away (added to its energy), and the
// most a seam moves sideways between rows.
constexpr uint32_t kProtectionStrength = 1000;
constexpr uint32_t kSeamStep = 1;

void carveLayers(int32_t width) {
  const int32_t w = page.pageWidth, h = page.pageHeight;
  WorkBuffers work;
  if (pagePixels() == 0) return;
  if (!work.allocate(width, h)) throw OutOfMemory();
  const uint16_t* protect = page.maskEnabled ? page.mask.get() : nullptr;
  const uint32_t protectPitch = protect ? uint32_t(w) * 2 : 0;
  bool allReplaced = true;
  eachVisitedLayer([&](int32_t index) {
    readLayer(index, work.copy);
    if (imaging::IS3SeamCarveImage(work.copy, uint32_t(w), uint32_t(h), 4, uint32_t(w) * 4, protect, protectPitch,
                                   work.result, uint32_t(width) * 4, width - w, kProtectionStrength, kSeamStep))
      allReplaced &= replaceLayer(index, work.result, width, h);
    else
      allReplaced = false;
  });
  // A layer that could not be transformed or given new pixels stays as it was (each
  // layer is whole, of its old size or its new one): the export fails with its text.
  if (!allReplaced) throw OutOfMemory();
}

}  // namespace

}  // namespace rvl::geometry

// Only the width is carved: a height other than the page's changes nothing.
extern "C" void RVL_IPLSeamCarvingRGBA(int32_t width, int32_t height, int32_t ignored) noexcept {
  (void)ignored;
  rvl::guarded("IPLResize Excpt", [&] {
    if (!rvl::geometry::validLayerSize(width, height) || height != rvl::page.pageHeight) return;
    rvl::geometry::carveLayers(width);
  });
}
