// The paper texture: one byte per page pixel, 4..250, made from the brightness of a
// layer. Dabs scale their coverage by it and results written back through mask and
// texture are restricted by it (page/coverage.h). It comes from a visible Texturize3
// layer that is not the current one, rebuilt when such a layer stops being current or has
// its options set; the host can also build it from any layer.
#include <algorithm>

#include "brush/brush.h"
#include "frame/guard.h"
#include "frame/parallel_rows.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

namespace {

// The texture byte of a pixel: (R + G + B) / 768, held to 4..250 (alpha plays no part).
inline uint8_t textureValue(const uint16_t* p) {
  const uint32_t t = (uint32_t(p[0]) + p[1] + p[2]) / 768;
  return uint8_t(std::clamp<uint32_t>(t, 4, 250));
}

bool isTextureSource(const LayerSlot* slot) {
  return slot && slot->visible && slot->mergeMode == kMergeModeTexturize3;
}

void buildTexture(int32_t index) {
  const LayerSlot* slot = filledSlotAt(index);
  if (!slot || pagePixels() == 0) return;
  if (!page.textureBuffer) page.textureBuffer.allocateOrThrow(pagePixels());
  const size_t width = size_t(page.pageWidth);
  const PageWalk walk = pageWalk(*slot);
  uint8_t* texture = page.textureBuffer;
  // Page pixels the layer does not hold (a layer of another size) read as black.
  eachRowInParallel(page.pageHeight, page.pageWidth, [&](size_t row) {
    uint8_t* out = texture + row * width;
    size_t x = 0;
    if (row < walk.rows) {
      const uint16_t* p = slotRow(*slot, row);
      for (; x < walk.columns; ++x, p += 4) out[x] = textureValue(p);
    }
    std::fill(out + x, out + width, uint8_t(4));
  });
}

}  // namespace

void createTexture(int32_t index) {
  guarded("CreateTexture Excpt", [&] { buildTexture(index); });
}

void textureLayerSelected(int32_t previous, int32_t index) {
  if (index != previous && isTextureSource(slotAt(previous))) createTexture(previous);
}

void textureLayerOptionsSet(int32_t index) {
  if (index != page.currentLayerIndex && isTextureSource(slotAt(index))) createTexture(index);
}

void releaseBrushPageBuffers() {
  releasePaintLayer();
  releaseShapeSource();
  brush.dabRows.release();
  // The grit position points into the grit buffers, which go with the page: the next
  // grit dab chooses a pattern in the new ones.
  brush.currentGrit = GritPosition{-1, 0};
}

}  // namespace rvl

extern "C" void RVL_CreateTexture(int32_t index) noexcept {
  rvl::guarded("CreateTexture Excpt", [&] { rvl::buildTexture(index); });
}
