// Filling layers and host buffers with one colour.
#include <algorithm>
#include <array>

#include "frame/allocator.h"
#include "frame/guard.h"
#include "frame/pixel_generation.h"
#include "page/coverage.h"
#include "page/layer_load.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

using namespace rvl;

namespace {

// Fills rows pixels of columns four-channel pixels, rows pitch bytes apart, with one
// colour (8- or 16-bit channels).
template <class T>
void fillRows(void* destination, int64_t pitch, size_t columns, size_t rows, std::array<T, 4> colour) {
  uint8_t* base = static_cast<uint8_t*>(destination);
  for (size_t row = 0; row < rows; ++row) {
    // The row offset is computed in 64 bits from a signed pitch, so a large pitch does not
    // overflow 32-bit arithmetic, and a negative pitch steps to rows at lower addresses.
    T* d = reinterpret_cast<T*>(base + int64_t(row) * pitch);
    // Each pixel is four consecutive T values, so d moves four elements per column.
    for (size_t i = 0; i < columns; ++i, d += 4)
      for (int c = 0; c < 4; ++c) d[c] = colour[size_t(c)];
  }
}

void fill32(uint8_t* destination, int64_t pitch, int32_t width, int32_t height, int32_t r, int32_t g,
            int32_t b, int32_t a) {
  // Null or non-positive sizes are rejected before the casts to size_t, where a negative width
  // would become a huge count.
  if (!destination || width <= 0 || height <= 0) return;
  // Only the low 8 bits of each channel are kept; for example 300 becomes 44.
  fillRows<uint8_t>(destination, pitch, size_t(width), size_t(height),
                    {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
}

}  // namespace

extern "C" void RVL_Clear(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
  rvl::guarded(nullptr, [&] {
    LayerSlot* slot = currentSlot();
    if (!slot) return;
    const PageWalk walk = pageWalk(*slot);
    // A slot row holds width pixels of four 16-bit channels, so the pitch is width*8 bytes. Each
    // 8-bit value goes into the high byte; for example 255 becomes 65280 and 1 becomes 256.
    fillRows<uint16_t>(slot->pixels, int64_t(slot->width) * 8, walk.columns, walk.rows,
                       {uint16_t(uint8_t(red) << 8), uint16_t(uint8_t(green) << 8), uint16_t(uint8_t(blue) << 8),
                        uint16_t(uint8_t(alpha) << 8)});
  });
}

extern "C" void RVL_ClearRGBA64(uint16_t* destination, int32_t pitch, int32_t red, int32_t green,
                                int32_t blue, int32_t alpha) noexcept {
  rvl::guarded(nullptr, [&] {
    // The fill size comes from the page, not from the buffer, so the caller's buffer must cover
    // pageHeight rows of pitch bytes.
    if (!destination || page.pageWidth <= 0 || page.pageHeight <= 0) return;
    // Channels are used as 16-bit values without scaling, and only their low 16 bits are kept.
    fillRows<uint16_t>(destination, pitch, size_t(page.pageWidth), size_t(page.pageHeight),
                       {uint16_t(red), uint16_t(green), uint16_t(blue), uint16_t(alpha)});
  });
}

extern "C" void RVL_ClearRGBA32(uint8_t* destination, int32_t pitch, int32_t red, int32_t green,
                                int32_t blue, int32_t alpha) noexcept {
  rvl::guarded(nullptr, [&] {
    fill32(destination, pitch, page.pageWidth, page.pageHeight, red, green, blue, alpha);
  });
}

extern "C" void RVL_ClearRGBA32Buf(uint8_t* destination, int32_t width, int32_t height, int32_t red,
                                   int32_t green, int32_t blue, int32_t alpha) noexcept {
  rvl::guarded(nullptr, [&] {
    // The buffer is tightly packed at four bytes per pixel; for example a width of 100 gives a
    // pitch of 400.
    fill32(destination, int64_t(width) * 4, width, height, red, green, blue, alpha);
  });
}

// Through the mask: the mask value is the coverage of the colour. A fully selected pixel
// takes the colour with its alpha, a partly selected one the colour blended by the mask
// and full alpha.
extern "C" void RVL_ClearMasked(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
  // This is called before any early return, including the fallback to RVL_Clear.
  rvl::pixelsMayChange();
  LayerSlot* slot = currentSlot();
  if (!slot) return;
  if (!page.maskEnabled || !page.mask) {
    RVL_Clear(red, green, blue, alpha);
    return;
  }
  // The colour is put on the 16-bit scale and held in 32 bits, which is the form
  // blendByPartialCoverage takes.
  const uint32_t v[3] = {uint32_t(uint8_t(red)) << 8, uint32_t(uint8_t(green)) << 8, uint32_t(uint8_t(blue)) << 8};
  const uint16_t a = uint16_t(uint8_t(alpha) << 8);
  const PageWalk walk = pageWalk(*slot);
  for (size_t row = 0; row < walk.rows; ++row) {
    uint16_t* d = slotRow(*slot, row);
    // Mask rows are pageWidth entries apart, with one 16-bit coverage value per pixel, independent
    // of the slot's own row stride.
    const uint16_t* m = page.mask + row * size_t(page.pageWidth);
    for (size_t i = 0; i < walk.columns; ++i, d += 4) {
      const uint32_t g = m[i];
      // Zero coverage leaves the existing pixel untouched.
      if (g == 0) continue;
      if (g == kFullCoverage) {
        for (int c = 0; c < 3; ++c) d[c] = uint16_t(v[c]);
        d[3] = a;
        continue;
      }
      for (int c = 0; c < 3; ++c) d[c] = uint16_t(blendByPartialCoverage(v[c], d[c], g));
      d[3] = 65535;
    }
  }
}

extern "C" void RVL_ClearMaskedAlpha(int32_t red, int32_t green, int32_t blue, int32_t alpha) noexcept {
  rvl::guarded(nullptr, [&] {
    // Only maskEnabled is checked here; a missing mask buffer does not cause the fallback.
    if (!page.maskEnabled) {
      RVL_Clear(red, green, blue, alpha);
      return;
    }
    LayerSlot* slot = currentSlot();
    if (!slot) return;
    // The scratch buffer is page-sized RGBA8; if allocation fails, nothing is written.
    uint8_t* buffer = allocArray<uint8_t>(pagePixels() * 4);
    if (!buffer) return;
    RVL_ClearRGBA32(buffer, page.pageWidth * 4, red, green, blue, alpha);
    // The page-sized colour goes through mask, texture and lock like any filtered write.
    loadRGBA32Layer(buffer, page.pageWidth * 4, page.currentLayerIndex, 0, 0,
                    std::min(slot->width, page.pageWidth), std::min(slot->height, page.pageHeight), true);
    // The buffer is released only after loadRGBA32Layer has copied from it.
    engineFree(buffer);
  });
}
