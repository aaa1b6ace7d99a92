// The steps the drawn shapes, gradients and pans share.
#pragma once

#include <cstdint>

namespace rvl::geometry {

// Opacity 0..255 from a percent: trunc(percent × 2.559), the percent held to 0..100.
int32_t opacityOfPercent(int32_t percent) noexcept;

// A colour value 0..255 from the host's (its low byte).
inline uint32_t channel(int32_t value) noexcept { return uint32_t(value) & 255u; }

// Limits the page-sized RGBA32 picture by mask and texture when restrict is set, then
// merges it over the current layer (Normal, the opacity 0..255, the layer's transparency
// lock).
void mergeDrawn(uint8_t* rgba32, int32_t opacity, bool restrict);

// The corners of a drawn rectangle from the host's two corners: left..right takes the
// columns from the smaller x up to the larger, leaving out the column of x1; top..bottom
// both rows. Wide enough for every 32-bit corner.
struct Box {
  int64_t left, top, right, bottom;
};
Box boxOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept;

// A 64-bit value held to the 32-bit range.
int32_t saturate32(int64_t value) noexcept;

// Releases the working destination when the call that allocated it ends, on every path.
struct DstBufferRelease {
  DstBufferRelease() = default;
  DstBufferRelease(const DstBufferRelease&) = delete;
  DstBufferRelease& operator=(const DstBufferRelease&) = delete;
  ~DstBufferRelease();
};

}  // namespace rvl::geometry
