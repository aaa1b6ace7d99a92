// The crop of the geometry family (geometry.h): the rectangle's rows copied as they are.
#include <cstring>

#include "external/imaging/geometry.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"

namespace rvl::imaging {

uint32_t IS3CropImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                      uint32_t dstPitch, const int32_t* rect, uint32_t bytesPerPixel) {
  const ConstImageView in = imageView(src, w, h, srcPitch, bytesPerPixel);
  if (!rect || !validView(in, kGeometryFormats, Channels::Wide16)) return badArgument();
  const int64_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  // Right and bottom are exclusive and an empty rectangle is refused, so rect {2, 1, 5, 4} gives a
  // 3 × 3 crop.
  if (left < 0 || top < 0 || right > in.width || bottom > in.height || left >= right || top >= bottom)
    return badArgument();
  const ImageView out = imageView(dst, right - left, bottom - top, dstPitch, bytesPerPixel);
  // Overlapping views are refused because memcpy needs source and destination apart.
  if (!validView(out, kGeometryFormats, Channels::Wide16) || overlaps(in, out)) return badArgument();
  const ConstImageView part = in.part(left, top, out.width, out.height);
  // Only the pixel bytes of each row are copied, so the two pitches may differ.
  for (int64_t y = 0; y < out.height; ++y) std::memcpy(out.row(y), part.row(y), out.rowBytes());
  return 1;
}

}  // namespace rvl::imaging
