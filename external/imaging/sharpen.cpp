// The 3 × 3 sharpen: every selected channel moves away from the mean of its eight
// neighbours, in exact integer arithmetic.
#include <algorithm>
#include <cstring>
#include <utility>

#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/memory.h"

namespace rvl::imaging {

namespace {
// Row y of the picture into a copy one pixel wider on either side, the border pixels
// repeated there, so the kernel reads every neighbour without a test.
void loadPaddedRow(ConstImageView src, int64_t y, uint8_t* padded) {
  const int64_t bpp = src.bytesPerPixel;
  const uint8_t* row = src.row(y);
  std::memcpy(padded + bpp, row, src.rowBytes());
  std::memcpy(padded, row, static_cast<size_t>(bpp));
  std::memcpy(padded + (src.width + 1) * bpp, row + (src.width - 1) * bpp,
              static_cast<size_t>(bpp));
}

// out = c + amount × (8c − S) / 200 with S the sum of the eight neighbours (that is
// c + amount / 25 × (c − S / 8)), the quotient rounded half away from zero, clamped to a
// byte. |amount × (8c − S)| ≤ 100 × 2040 fits easily.
uint8_t sharpened(int32_t centre, int32_t neighbours, int32_t amount) {
  const int32_t v = amount * (8 * centre - neighbours);
  const int32_t step = v >= 0 ? (v + 100) / 200 : -((-v + 100) / 200);
  return static_cast<uint8_t>(std::clamp(centre + step, 0, 255));
}

// Three padded source rows (above, centre, below) move down the picture; source row y + 2
// is read only after destination row y is written, so dst may be src with the same pitch.
// rows holds 3 × (width + 2) × bytesPerPixel bytes.
void sharpenKernel(ConstImageView src, ImageView dst, int32_t amount, uint32_t channels,
                   uint8_t* rows) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const int64_t padded = (w + 2) * bpp;
  uint8_t* above = rows;
  uint8_t* centre = rows + padded;
  uint8_t* below = rows + 2 * padded;
  loadPaddedRow(src, 0, above);
  loadPaddedRow(src, 0, centre);
  loadPaddedRow(src, std::min<int64_t>(1, h - 1), below);
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* out = dst.row(y);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t left = x * bpp, middle = left + bpp, right = middle + bpp;
      for (int64_t c = 0; c < bpp; ++c) {
        const int32_t value = centre[middle + c];
        if (!((channels >> c) & 1u)) {
          out[left + c] = static_cast<uint8_t>(value);
          continue;
        }
        const int32_t sum = above[left + c] + above[middle + c] + above[right + c] +
                            centre[left + c] + centre[right + c] + below[left + c] +
                            below[middle + c] + below[right + c];
        out[left + c] = sharpened(value, sum, amount);
      }
    }
    // Move down: the old row above takes source row y + 2.
    std::swap(above, centre);
    std::swap(centre, below);
    if (y + 1 < h) loadPaddedRow(src, std::min(y + 2, h - 1), below);
  }
}
}  // namespace

uint32_t IS3SharpenImage(const uint8_t* src, uint32_t width, uint32_t height,
                         uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                         int32_t amount, uint32_t channelMask) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  constexpr PixelSizes kFormats = kRGB24 | kRGBA32;
  if (!validView(in, kFormats) || !validView(out, kFormats) || amount < 0 || amount > 100 ||
      channelMask > 15)
    return badArgument();
  const size_t padded = (static_cast<size_t>(in.width) + 2) * static_cast<size_t>(in.bytesPerPixel);
  uint8_t* rows = allocateArray<uint8_t>(3 * padded);
  if (!rows) {
    setLastError(kOutOfMemory);
    return 0;
  }
  sharpenKernel(in, out, amount, selectedChannels(channelMask, bytesPerPixel), rows);
  deallocate(rows);
  return 1;
}

}  // namespace rvl::imaging
