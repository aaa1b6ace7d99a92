// The steps every page-geometry export shares: which layers it visits, the page-sized
// RGBA32 copy a layer is read into, the write-back of a mirrored copy and the re-creation
// of a layer at a new size from a transformed copy.
#pragma once

#include <cstdint>

#include "frame/buffer.h"
#include "page/page.h"

namespace rvl::geometry {

// Sizes a page and so a layer may have: 1 to 10000 on each side.
bool validLayerSize(int32_t width, int32_t height) noexcept;

// The two working buffers of an export: the page-sized copy and the result of
// resultWidth × resultHeight RGBA32 pixels (none when either side is 0). False, nothing
// held, when the page has no pixels or either cannot be had.
struct WorkBuffers {
  Buffer<uint8_t> copy;
  Buffer<uint8_t> result;
  bool allocate(int32_t resultWidth, int32_t resultHeight) noexcept;
};

// Calls visit(index) for the layer slots 1 to topLayerIndex that hold pixels, in rising
// order; the trace layer (slot 0) is never visited.
template <class Visit>
void eachVisitedLayer(Visit visit) {
  const int32_t top = page.topLayerIndex < kLayerSlots ? page.topLayerIndex : kLayerSlots - 1;
  for (int32_t index = kBackgroundSlot; index <= top; ++index)
    if (filledSlotAt(index)) visit(index);
}

// Reads the slot's part on the page into the page-sized copy (rows of pageWidth × 4
// bytes); where a layer of another size does not reach, the copy is transparent black.
void readLayer(int32_t index, uint8_t* copy);

// Writes the page-sized copy back over the slot's part on the page, every channel,
// alpha included, whether or not the layer's transparency is locked (the lock stays).
void writeBack(int32_t index, const uint8_t* copy);

// Gives the slot the width × height RGBA32 picture (rows of width × 4 bytes) as its
// pixels, alpha included whatever the lock (which stays as it was). Pixels of a new size
// are allocated before the old ones go, making room in the undo store if need be; when
// they cannot be had the layer stays as it was and the result is false.
bool replaceLayer(int32_t index, const uint8_t* picture, int32_t width, int32_t height);

}  // namespace rvl::geometry
