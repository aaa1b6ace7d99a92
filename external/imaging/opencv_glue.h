// The imaging library's door to OpenCV. No OpenCV type or exception passes it: views go
// in, failures come back as 0 with the last error recorded. The views are wrapped as
// cv::Mat headers over the caller's memory, never copied.
#pragma once

#include <cstdint>

#include "external/imaging/image_view.h"

namespace rvl::imaging {

enum class Resampling { Nearest, Area, Bilinear, Bicubic };

// Resamples src into dst, both valid views of the same geometry format (1, 2, 3, 4 or 8
// bytes per pixel). Non-zero on success.
uint32_t resampleWithOpenCV(ConstImageView src, ImageView dst, Resampling how) noexcept;

// Gaussian blur of src into dst (same size and format, 1, 3 or 4 bytes per pixel; dst may
// be src), sigma in pixels, edges repeating the border pixel. Non-zero on success.
uint32_t gaussianBlurWithOpenCV(ConstImageView src, ImageView dst, double sigma) noexcept;

// Float planes: width × height samples, rows packed (width floats apart), width and height
// in 1..kMaxSide. in and out are distinct planes of the same size; edges repeat the border
// sample. Non-zero on success.

// Gaussian blur of in into out, sigma in pixels (above 0), the kernel sampled out to four
// sigma on either side.
uint32_t gaussianBlurPlaneWithOpenCV(const float* in, float* out, int64_t width, int64_t height,
                                     double sigma) noexcept;
// The mean of boxWidth samples (odd, 1..2^31 - 1) centred on each sample, along rows when
// horizontal is set, else along columns.
uint32_t boxBlurPlaneWithOpenCV(const float* in, float* out, int64_t width, int64_t height,
                                int64_t boxWidth, bool horizontal) noexcept;

}  // namespace rvl::imaging
