// The blur family's kernels that other families build on (internal to the library).
#pragma once

#include <cstdint>

#include "external/imaging/image_view.h"

namespace rvl::imaging {

// Gaussian blur of every channel of src into dst (valid views of the same size and
// format, 1, 3 or 4 bytes per pixel; dst may be src), sigma above 0, taken as at most
// 2 × max(width, height): below sigma 8 OpenCV's GaussianBlur on the bytes themselves,
// from there the box cascade of IS40_GaussianBlurImage. Non-zero on success.
uint32_t gaussianBlurAllChannels(ConstImageView src, ImageView dst, double sigma);

}  // namespace rvl::imaging
