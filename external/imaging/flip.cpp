// The flips (warp.h): pixels or rows swapped in place, pairwise from both ends.
#include <algorithm>
#include <cstring>

#include "external/imaging/image_view.h"
#include "external/imaging/warp.h"

namespace rvl::imaging {

namespace {

// Reverses each row by swapping the pixel at left with the one at right and stepping both inward;
// with an odd width the middle pixel is never touched.
void horizontalFlipKernel(ImageView image) {
  const int64_t bpp = image.bytesPerPixel;
  // Holds one pixel during a swap, so bytesPerPixel must not exceed eight.
  uint8_t held[8];
  for (int64_t y = 0; y < image.height; ++y)
    for (int64_t left = 0, right = image.width - 1; left < right; ++left, --right) {
      uint8_t* a = image.at(left, y);
      uint8_t* b = image.at(right, y);
      std::memcpy(held, a, static_cast<size_t>(bpp));
      std::memcpy(a, b, static_cast<size_t>(bpp));
      std::memcpy(b, held, static_cast<size_t>(bpp));
    }
}

void verticalFlipKernel(ImageView image) {
  // Swaps whole rows from both ends inward; a picture one row high swaps nothing, and the middle
  // row of an odd height stays.
  for (int64_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(image.row(top), image.row(top) + image.rowBytes(), image.row(bottom));
}

}  // namespace

uint32_t IS3HorizontalFlipImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                uint32_t pitch) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kGeometryFormats)) return badArgument();
  horizontalFlipKernel(view);
  return 1;
}

uint32_t IS3VerticalFlipImage(uint8_t* image, uint32_t rowBytes, uint32_t height) noexcept {
  // Treats the buffer as grey with rowBytes one-byte pixels per row and no padding, so a picture
  // of any format flips by rows alone.
  const ImageView view = imageView(image, rowBytes, height, rowBytes, 1);
  if (!validView(view, kGrey8)) return badArgument();
  verticalFlipKernel(view);
  return 1;
}

}  // namespace rvl::imaging
