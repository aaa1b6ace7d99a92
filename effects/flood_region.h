// The bucket fill and the magic wand: the current layer taken out into the RGBA32 working
// source for the length of one call, and the regions the two tools find in it.
//
// Both work on the shared working source because that is the page-sized 8-bit copy of the
// current layer every image operation uses: a fill or wand call makes it, fills it from
// the layer and releases it again when it ends, so a 10000 x 10000 page never holds a
// second copy beside it.
#pragma once

#include <cstdint>

#include "frame/buffer.h"

namespace rvl {

// The working source, made and filled from the current layer when constructed (raises
// OutOfMemory when it cannot be had) and released when destroyed. Where the layer does not
// cover the page, the rest of the source reads as transparent black.
class ToolSource {
 public:
  ToolSource();
  ~ToolSource();
  ToolSource(const ToolSource&) = delete;
  ToolSource& operator=(const ToolSource&) = delete;

  uint8_t* pixels() const noexcept { return pixels_; }
  // The four bytes of pixel (x, y), which must lie on the page.
  const uint8_t* at(int32_t x, int32_t y) const noexcept;

 private:
  uint8_t* pixels_ = nullptr;
};

// Whether a fill or wand call has something to work on: a current layer with pixels and
// a click (x, y) on the page.
bool toolCanStart(int32_t x, int32_t y) noexcept;

// The compared channels of the imaging library's match mask.
inline constexpr uint32_t kMatchColour = 0x00ffffff;
inline constexpr uint32_t kMatchAlpha = 0xff000000;

// A page-sized flood mask (1 in the region, 0 elsewhere) of the source's pixels whose
// matched channels lie within tolerance of pixel (x, y): all of them, or with connected
// only its 4-connected region. An empty buffer when the library refused; raises
// OutOfMemory when the mask cannot be had.
Buffer<uint8_t> floodMask(const uint8_t* source, int32_t x, int32_t y, uint32_t tolerance, uint32_t matchFlags,
                          bool connected);

// The colour of a pixel packed red | green << 8 | blue << 16.
inline uint32_t packedColour(const uint8_t* p) noexcept {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

}  // namespace rvl
