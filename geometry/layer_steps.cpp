// The shared steps of the page-geometry exports (layer_steps.h).
#include "geometry/layer_steps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects/generator_steps.h"
#include "frame/lifecycle.h"
#include "page/layer_load.h"
#include "page/layer_read.h"

namespace rvl::geometry {

namespace {

// Clears a layer's transparency lock for as long as it lives, then puts it back.
class LockLifted {
 public:
  // std::exchange saves the current lock and zeroes it in one step; the destructor puts the saved
  // value back, so the lock is restored even when the load between them throws.
  explicit LockLifted(LayerSlot& slot) noexcept : slot_(slot), lock_(std::exchange(slot.lockTransparency, 0)) {}
  ~LockLifted() { slot_.lockTransparency = lock_; }
  LockLifted(const LockLifted&) = delete;
  LockLifted& operator=(const LockLifted&) = delete;

 private:
  LayerSlot& slot_;
  uint8_t lock_;
};

}  // namespace

// Both bounds are inclusive, so a 1 × kMaxPageSide layer passes, while 0 or a negative side fails.
bool validLayerSize(int32_t width, int32_t height) noexcept {
  return width >= 1 && height >= 1 && width <= kMaxPageSide && height <= kMaxPageSide;
}

// The copy is always page-sized, and the result is allocated only when it has bytes: mirrorLayers
// calls allocate(0, 0) and gets the copy alone. If the result cannot be had, the copy is released
// again so the caller holds nothing.
bool WorkBuffers::allocate(int32_t resultWidth, int32_t resultHeight) noexcept {
  if (pagePixels() == 0 || resultWidth < 0 || resultHeight < 0) return false;
  if (!copy.allocate(pagePixels() * 4)) return false;
  const size_t resultBytes = size_t(resultWidth) * size_t(resultHeight) * 4;
  if (resultBytes > 0 && !result.allocate(resultBytes)) {
    release(copy);
    return false;
  }
  return true;
}

void readLayer(int32_t index, uint8_t* copy) {
  const LayerSlot* slot = filledSlotAt(index);
  if (!slot) return;
  // The copy is reused from layer to layer, and only the overlap with the page is read. On a 100 ×
  // 80 page, a 50 × 80 layer would otherwise leave columns 50..99 holding the previous layer's
  // pixels.
  if (slot->width < page.pageWidth || slot->height < page.pageHeight) std::memset(copy, 0, pagePixels() * 4);
  getRGBA32Layer(copy, page.pageWidth * 4, index);
}

void writeBack(int32_t index, const uint8_t* copy) {
  LayerSlot* slot = filledSlotAt(index);
  if (!slot) return;
  // With the lock lifted, the alpha of the copy is written as well; the lock returns when this
  // scope ends.
  const LockLifted lifted(*slot);
  loadRGBA32Layer(copy, page.pageWidth * 4, index, 0, 0, std::min(slot->width, page.pageWidth),
                  std::min(slot->height, page.pageHeight), false);
}

bool replaceLayer(int32_t index, const uint8_t* picture, int32_t width, int32_t height) {
  LayerSlot* slot = filledSlotAt(index);
  if (!slot || !validLayerSize(width, height)) return false;
  // A layer that keeps its size reuses its pixel buffer, and only the load below runs.
  if (slot->width != width || slot->height != height) {
    Buffer<uint16_t> fresh;
    const size_t channels = size_t(width) * size_t(height) * 4;
    // The request is the new pixels' size in kilobytes, at two bytes per channel: 1000 × 1000
    // gives 4000000 channels, 8000000 bytes, 7812 KB.
    const int32_t wantedKB = static_cast<int32_t>(channels * 2 / 1024);
    // The allocation is tried again after each successful reclaim. When reclaiming fails, the
    // function returns with the slot's old pixels and size untouched.
    while (!fresh.allocate(channels))
      if (!lifecycle::reclaimMemory(wantedKB)) return false;
    // The old pixels are replaced only once the new ones exist.
    slot->pixels = std::move(fresh);
    slot->width = width;
    slot->height = height;
    slot->stride = width * 4;
  }
  const LockLifted lifted(*slot);
  loadRGBA32Layer(picture, width * 4, index, 0, 0, width, height, false);
  return true;
}

}  // namespace rvl::geometry
