/*
 * Carries out the fixed steps that the pipeline templates chain together, each a thin call on
 * page-sized working buffers. Each step reads the page's sides or the current layer's index from
 * the shared page state. The write-back and merge steps do nothing when there is no current slot
 * or buffer.
 */
#include "effects/pipelines.h"

#include "compose/compose.h"
#include "page/layer_load.h"
#include "page/layer_read.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

void premultiplyBuffer(uint8_t* rgba32) { RVL_AdjustRGBA32PreFilter(rgba32, page.pageWidth, page.pageHeight); }

void unpremultiplyBuffer(uint8_t* rgba32) { RVL_AdjustRGBA32PostFilter(rgba32, page.pageWidth, page.pageHeight); }

void writeBackMasked(const uint8_t* rgba32) {
  const LayerSlot* slot = currentSlot();
  if (!slot || !rgba32) return;
  // Rows are read at the page's stride, but only the slot's own width and height are written,
  // starting at the origin.
  loadRGBA32Layer(rgba32, page.pageWidth * 4, page.currentLayerIndex, 0, 0, slot->width, slot->height, true);
}

void writeBackRGB24Masked(const uint8_t* rgb24) {
  if (rgb24) RVL_LoadRGB24(rgb24, page.pageWidth * 3, 1);
}

void restrictBuffer(uint8_t* rgba32) { RVL_AdjustRGBA32ByMaskAndTexture(rgba32, page.pageWidth, page.pageHeight); }

void mergeIntoCurrentLayer(const uint8_t* rgba32, int32_t mergeMode, int32_t opacity) {
  const LayerSlot* slot = currentSlot();
  if (!slot || !rgba32) return;
  mergeRGBA32IntoLayer(rgba32, page.currentLayerIndex, mergeMode, 0, opacity, slot->lockTransparency != 0);
}

void refreshFromLayer(uint8_t* rgba32) { getRGBA32Layer(rgba32, page.pageWidth * 4, page.currentLayerIndex); }

}  // namespace rvl
