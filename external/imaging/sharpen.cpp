// The 3 × 3 sharpen: every selected channel moves away from the mean of its eight
// neighbours, in exact integer arithmetic; and the unsharp mask, which moves it away from
// a Gaussian blur of itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "external/imaging/blur_kernels.h"
#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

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

// Three padded source rows (above, centre, below) move down the rows of rows; source row
// y + 2 is read only after destination row y is written, so dst may be src with the same
// pitch (as one stripe of all the rows). rows holds 3 × (width + 2) × bytesPerPixel bytes.
void sharpenRows(ConstImageView src, ImageView dst, int32_t amount, uint32_t channels, uint8_t* padded,
                 RowRange rows) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const int64_t rowBytes = (w + 2) * bpp;
  uint8_t* above = padded;
  uint8_t* centre = padded + rowBytes;
  uint8_t* below = padded + 2 * rowBytes;
  loadPaddedRow(src, std::max<int64_t>(rows.first - 1, 0), above);
  loadPaddedRow(src, rows.first, centre);
  loadPaddedRow(src, std::min(rows.first + 1, h - 1), below);
  for (int64_t y = rows.first; y < rows.end; ++y) {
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
    if (y + 1 < rows.end) loadPaddedRow(src, std::min(y + 2, h - 1), below);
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
  // Stripes of rows at the same time, unless the picture is sharpened in place (then the
  // rows must follow each other).
  const size_t padded = (static_cast<size_t>(in.width) + 2) * static_cast<size_t>(in.bytesPerPixel);
  const int64_t stripes = overlaps(in, out) ? 1 : stripeCount(in.height, in.width * in.bytesPerPixel * 4);
  uint8_t* rows = allocateArray<uint8_t>(3 * padded * static_cast<size_t>(stripes));
  if (!rows) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const uint32_t channels = selectedChannels(channelMask, bytesPerPixel);
  const uint32_t done = forEachStripe(stripes, [&](int64_t s) {
    sharpenRows(in, out, amount, channels, rows + 3 * padded * static_cast<size_t>(s), stripeRows(in.height, stripes, s));
  });
  deallocate(rows);
  return done;
}

uint32_t IS3UnsharpMaskImage(const uint8_t* src, uint32_t width, uint32_t height,
                             uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst,
                             uint32_t dstPitch, int32_t threshold, double amount, double radius,
                             uint32_t channelMask) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  constexpr PixelSizes kFormats = kGrey8 | kRGB24 | kRGBA32;
  if (!validView(in, kFormats) || !validView(out, kFormats) || overlaps(in, out) || std::isnan(amount) ||
      std::isnan(radius) || channelMask > 15)
    return badArgument();
  if (!(radius > 0)) {
    for (int64_t y = 0; y < in.height; ++y) std::memcpy(out.row(y), in.row(y), in.rowBytes());
    return 1;
  }
  // The blur goes into dst, then each row is mixed with the source in place.
  if (!gaussianBlurAllChannels(in, out, radius)) return 0;
  const int32_t limit = std::clamp(threshold, 0, 255);
  const double gain = std::clamp(amount, 0.0, 5.0);
  const uint32_t channels = selectedChannels(channelMask, bytesPerPixel);
  const int64_t rowBytes = static_cast<int64_t>(in.rowBytes()), bpp = in.bytesPerPixel;
  const int64_t stripes = stripeCount(in.height, rowBytes);
  return forEachStripe(stripes, [&](int64_t s) {
    const RowRange rows = stripeRows(in.height, stripes, s);
    for (int64_t y = rows.first; y < rows.end; ++y) {
      const uint8_t* original = in.row(y);
      uint8_t* target = out.row(y);
      for (int64_t i = 0; i < rowBytes; ++i) {
        const int32_t c = original[i], difference = c - target[i];
        const bool sharpened = ((channels >> (i % bpp)) & 1u) && std::abs(difference) > limit;
        target[i] = sharpened ? roundToByte(c + gain * difference) : static_cast<uint8_t>(c);
      }
    }
  });
}

}  // namespace rvl::imaging
