// Layers out to host pictures; none of these changes a layer.
#include <algorithm>
#include <climits>
#include <cstring>

#include "frame/guard.h"
#include "frame/parallel_rows.h"
#include "page/layer_read.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

// Reduces the slot's page-sized walk into a host buffer, one row converter per format.
template <class RowConverter>
int32_t readLayer(const LayerSlot* slot, uint8_t* destination, int32_t pitch, RowConverter convert) {
  // A null slot or null destination writes nothing and returns 0; otherwise the page height is
  // returned, whatever number of rows the walk covered.
  if (!slot || !destination) return 0;
  // The walk's rows and columns bound both the slot rows read and the host rows written, so the
  // destination needs walk.rows rows of pitch bytes.
  const PageWalk walk = pageWalk(*slot);
  // Each worker gets its own [first, end) row range and writes only those destination rows, so the
  // workers share no output and need no locking.
  parallelRows(int32_t(walk.rows), int32_t(walk.columns), kSplitPagePixels, [&](int32_t first, int32_t end, int32_t) {
    for (size_t row = size_t(first); row < size_t(end); ++row)
      convert(slotRow(*slot, row), destination + int64_t(row) * pitch, walk.columns);
  });
  return page.pageHeight;
}

// Reads the slot at the given index, not the current layer as RVL_GetRGBA32 does.
int32_t getRGBA32Layer(uint8_t* destination, int32_t pitch, int32_t index) {
  return readLayer(filledSlotAt(index), destination, pitch, reduceRowRGBA32);
}

}  // namespace rvl

using namespace rvl;

namespace {

// Greys out the alpha: the high byte of the 16-bit alpha goes into all three bytes of each 3-byte
// pixel, and the colour channels are not read. An alpha of 0x8040 becomes 0x80, 0x80, 0x80.
void alphaRowGrey(const uint16_t* s, uint8_t* d, size_t count) {
  for (size_t i = 0; i < count; ++i, s += 4, d += 3) d[0] = d[1] = d[2] = uint8_t(s[3] >> 8);
}

// Reduces height rows of width pixels from a source whose first pixel is given.
template <class RowConverter>
void reduceRect(uint8_t* destination, int32_t destinationPitch, const uint16_t* source,
                int32_t sourcePitch, int32_t width, int32_t height, RowConverter convert) {
  // Null pointers or a non-positive size write nothing. Rows are stepped through a byte pointer,
  // so both pitches count bytes, not pixels.
  if (!destination || !source || width <= 0 || height <= 0) return;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
  for (int32_t row = 0; row < height; ++row)
    convert(reinterpret_cast<const uint16_t*>(s + int64_t(row) * sourcePitch),
            destination + int64_t(row) * destinationPitch, size_t(width));
}

// A rectangle at pixel (x, y) of a source whose rows are sourceWidth pixels long, reduced
// into a packed destination of bytesPerPixel bytes a pixel. The packed forms compute their
// pitches from the widths: widths whose pitch would not fit 32 bits are refused.
template <class RowConverter>
void reducePackedRect(const uint16_t* source, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t sourceWidth, uint8_t* destination, int32_t bytesPerPixel, RowConverter convert) {
  // Negative x or y is refused. A sourceWidth above INT32_MAX / 8 (268435455) is refused because
  // its 8-byte pitch would overflow. A width above it is refused so that width * bytesPerPixel, at
  // most 4, still fits. A non-positive width or height is left for reduceRect to refuse.
  if (!source || x < 0 || y < 0 || sourceWidth <= 0 || sourceWidth > INT32_MAX / 8 || width > INT32_MAX / 8) return;
  // The offset is taken in 64 bits, in uint16 units of 4 per pixel. For x 2, y 1 and sourceWidth
  // 10, that is (1 * 10 + 2) * 4 = 48 values, or 96 bytes, in.
  reduceRect(destination, width * bytesPerPixel, source + (int64_t(y) * sourceWidth + x) * 4, sourceWidth * 8,
             width, height, convert);
}

}  // namespace

extern "C" int32_t RVL_GetRGBA32Layer(uint8_t* destination, int32_t pitch, int32_t index) noexcept {
  return rvl::guarded(nullptr, [&]() -> int32_t {
    return getRGBA32Layer(destination, pitch, index);
  });
}

// Reads the current layer, chosen by RVL_SetLayer.
extern "C" int32_t RVL_GetRGBA32(uint8_t* destination, int32_t pitch) noexcept {
  return rvl::guarded(nullptr, [&]() -> int32_t {
    return readLayer(currentSlot(), destination, pitch, reduceRowRGBA32);
  });
}

extern "C" int32_t RVL_GetRGB24Layer(uint8_t* destination, int32_t pitch, int32_t index) noexcept {
  return rvl::guarded(nullptr, [&]() -> int32_t {
    return readLayer(filledSlotAt(index), destination, pitch, reduceRowRGB24);
  });
}

extern "C" int32_t RVL_GetRGB24(uint8_t* destination, int32_t pitch) noexcept {
  return rvl::guarded(nullptr, [&]() -> int32_t {
    return readLayer(currentSlot(), destination, pitch, reduceRowRGB24);
  });
}

extern "C" void RVL_GetRGB24FromAlpha(uint8_t* destination, int32_t pitch) noexcept {
  rvl::guarded(nullptr, [&] {
    readLayer(currentSlot(), destination, pitch, alphaRowGrey);
  });
}

extern "C" void RVL_GetRGBA64LayerRect(uint16_t* destination, int32_t pitch, int32_t index, int32_t x,
                                       int32_t y, int32_t width, int32_t height) noexcept {
  LayerSlot* slot = filledSlotAt(index);
  if (!slot || !destination || width <= 0 || height <= 0) return;
  // Only the part of the rectangle inside the slot is copied; the rest of the
  // destination is left as it is.
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  // Clipping is done in 64 bits so that x + width cannot overflow. With x -5, width 20 and a slot
  // 10 wide, left is 0 and right is 10, and the 10 pixels land (0 - (-5)) * 8 = 40 bytes into each
  // destination row.
  const int64_t right = std::min<int64_t>(int64_t(x) + width, slot->width);
  const int64_t bottom = std::min<int64_t>(int64_t(y) + height, slot->height);
  // A rectangle lying wholly outside the slot returns here and leaves the destination untouched.
  if (left >= right || top >= bottom) return;
  // Destination rows are placed at row - y, so the destination's origin stays at (x, y) even when
  // the top is clipped away.
  uint8_t* d = reinterpret_cast<uint8_t*>(destination);
  for (int64_t row = top; row < bottom; ++row)
    std::memcpy(d + (row - y) * pitch + (left - x) * 8, slotRow(*slot, size_t(row)) + left * 4,
                size_t(right - left) * 8);
}

extern "C" void RVL_GetRGBA64Layer(uint16_t* destination, int32_t pitch, int32_t index) noexcept {
  // The full page at the origin. The rectangle code clips it to the slot, so for a slot smaller
  // than the page the rest of the destination keeps its old bytes.
  RVL_GetRGBA64LayerRect(destination, pitch, index, 0, 0, page.pageWidth, page.pageHeight);
}

extern "C" void RVL_GetLayerData(void* destination, int32_t index) noexcept {
  LayerSlot* slot = filledSlotAt(index);
  if (!slot || !destination) return;
  // The byte count matches rawBytes in layer_load.cpp, so RVL_GetLayerData and RVL_SetLayerData
  // move the same raw block in the slot's own layout.
  const size_t bytes = std::min(pagePixels(), size_t(slot->width) * size_t(slot->height)) * 8;
  std::memcpy(destination, slot->pixels, bytes);
}

extern "C" void RVL_RGBA64RectToRGBA32(const uint16_t* source, int32_t x, int32_t y, int32_t width,
                                       int32_t height, int32_t sourceWidth, int32_t /*ignored*/,
                                       uint8_t* destination) noexcept {
  rvl::guarded(nullptr, [&] {
    // Packed 4 bytes a pixel, so the destination pitch is width * 4.
    reducePackedRect(source, x, y, width, height, sourceWidth, destination, 4, reduceRowRGBA32);
  });
}

extern "C" void RVL_RGBA64RectToRGBA24(const uint16_t* source, int32_t x, int32_t y, int32_t width,
                                       int32_t height, int32_t sourceWidth, int32_t /*ignored*/,
                                       uint8_t* destination) noexcept {
  rvl::guarded(nullptr, [&] {
    // Despite the 24 in the name, this packs 3 bytes a pixel through the RGB24 row converter.
    reducePackedRect(source, x, y, width, height, sourceWidth, destination, 3, reduceRowRGB24);
  });
}

// The source address is the rectangle's first pixel: x and y do not move it.
extern "C" void RVL_GetRGBA32FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch,
                                            const uint16_t* source, int32_t sourcePitch, int32_t /*x*/,
                                            int32_t /*y*/, int32_t width, int32_t height) noexcept {
  rvl::guarded(nullptr, [&] {
    // x and y are never read: the source pointer must already be at the rectangle's first pixel.
    reduceRect(destination, destinationPitch, source, sourcePitch, width, height, reduceRowRGBA32);
  });
}

extern "C" void RVL_GetRGBA32FromRGBA64(uint8_t* destination, int32_t destinationPitch, int32_t width,
                                        int32_t height, const uint16_t* source, int32_t sourcePitch) noexcept {
  rvl::guarded(nullptr, [&] {
    reduceRect(destination, destinationPitch, source, sourcePitch, width, height, reduceRowRGBA32);
  });
}

extern "C" void RVL_GetRGB24FromRGBA64Rect(uint8_t* destination, int32_t destinationPitch,
                                           const uint16_t* source, int32_t sourcePitch, int32_t /*x*/,
                                           int32_t /*y*/, int32_t width, int32_t height) noexcept {
  rvl::guarded(nullptr, [&] {
    reduceRect(destination, destinationPitch, source, sourcePitch, width, height, reduceRowRGB24);
  });
}

extern "C" void RVL_GetRGB24FromRGBA64(uint8_t* destination, int32_t destinationPitch,
                                       const uint16_t* source, int32_t sourcePitch) noexcept {
  rvl::guarded(nullptr, [&] {
    // The rectangle is the whole page at the caller's pitches, so the destination must hold
    // pageHeight rows.
    reduceRect(destination, destinationPitch, source, sourcePitch, page.pageWidth, page.pageHeight,
               reduceRowRGB24);
  });
}

extern "C" void RVL_FindDataExtentsLayer(int32_t index, int32_t* left, int32_t* top, int32_t* right,
                                         int32_t* bottom) noexcept {
  LayerSlot* slot = filledSlotAt(index);
  // If any output pointer is null, all four are left unwritten.
  if (!slot || !left || !top || !right || !bottom) return;
  *left = page.pageWidth;
  *top = page.pageHeight;
  *right = 0;
  *bottom = 0;
  // The outputs start at left = pageWidth, top = pageHeight and right = bottom = 0. A layer with
  // no pixel of nonzero alpha keeps these values, so left comes out greater than right. Right and
  // bottom are inclusive: one visible pixel at (3, 5) yields 3, 5, 3, 5.
  const PageWalk walk = pageWalk(*slot);
  for (size_t row = 0; row < walk.rows; ++row) {
    const uint16_t* p = slotRow(*slot, row);
    for (size_t col = 0; col < walk.columns; ++col) {
      // Any nonzero alpha counts as data, even 1 of 65535.
      if (!p[col * 4 + 3]) continue;
      *left = std::min(*left, int32_t(col));
      *right = std::max(*right, int32_t(col));
      *top = std::min(*top, int32_t(row));
      *bottom = std::max(*bottom, int32_t(row));
    }
  }
}
