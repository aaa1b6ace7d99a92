/*
 * Implements the working source that a fill or wand call borrows, and the mask search over it.
 * ToolSource allocates the shared RGBA32 source and fills it from the current layer when built,
 * and empties that slot when destroyed. A caller must therefore keep one alive for as long as it
 * uses pixels(), at() or floodMask on those pixels.
 */
#include "effects/flood_region.h"

#include <cstring>

#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "external/imaging/fill.h"
#include "page/page.h"
#include "page/pixel_convert.h"

namespace rvl {

ToolSource::ToolSource() {
  allocSrcBuffer32();
  pixels_ = iplSrc32();
  // allocateFor leaves the buffer absent for a page with no area, so a zero-sized page also ends
  // in OutOfMemory here.
  if (!pixels_) throw OutOfMemory();
  const LayerSlot* slot = currentSlot();
  if (slot && (slot->width < page.pageWidth || slot->height < page.pageHeight)) {
    // The layer's walk leaves the rest of the page as it was: clear it first.
    std::memset(pixels_, 0, pagePixels() * 4);
    refreshFromLayer(pixels_);
  }
}

ToolSource::~ToolSource() { ipl.iplSrcBuffer32 = IplBuffer{}; }

const uint8_t* ToolSource::at(int32_t x, int32_t y) const noexcept {
  // Rows are pageWidth * 4 bytes apart; the size_t products keep offsets on a 10000 x 10000 page
  // from overflowing int.
  return pixels_ + (size_t(y) * size_t(page.pageWidth) + size_t(x)) * 4;
}

bool toolCanStart(int32_t x, int32_t y) noexcept {
  return currentSlot() && x >= 0 && y >= 0 && x < page.pageWidth && y < page.pageHeight;
}

Buffer<uint8_t> floodMask(const uint8_t* source, int32_t x, int32_t y, uint32_t tolerance, uint32_t matchFlags,
                          bool connected) {
  Buffer<uint8_t> mask;
  mask.allocateOrThrow(pagePixels());
  const uint32_t w = uint32_t(page.pageWidth), h = uint32_t(page.pageHeight);
  if (!imaging::IS3GetColorMatchMaskFromImage(source, w, h, 4, w * 4, mask, w, x, y, tolerance, matchFlags,
                                              connected ? 1 : 0))
    mask.reset();
  return mask;
}

}  // namespace rvl
