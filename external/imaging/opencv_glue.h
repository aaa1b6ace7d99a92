// The imaging library's door to OpenCV. No OpenCV type or exception passes it: views go
// in, failures come back as 0 with the last error recorded. The views are wrapped as
// cv::Mat headers over the caller's memory, never copied.
#pragma once

#include <cstdint>
#include <type_traits>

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

// Neighbourhood operations over the (2 radius + 1)² pixels around each pixel, every
// channel on its own, edges repeating the border pixel. src and dst are valid views of the
// same size and format (1, 3 or 4 bytes per pixel) that do not overlap; radius is 1 .. 2^20
// (the caller keeps it to what the picture can use). Non-zero on success.

// The mean (OpenCV `blur`), rounded to the nearest byte.
uint32_t boxMeanWithOpenCV(ConstImageView src, ImageView dst, int64_t radius) noexcept;
// The median (OpenCV `medianBlur`).
uint32_t medianWithOpenCV(ConstImageView src, ImageView dst, int64_t radius) noexcept;
// The smallest (OpenCV `erode`) or largest (OpenCV `dilate`) value, rectangular window.
enum class RankFilter { Minimum, Maximum };
uint32_t rankWithOpenCV(ConstImageView src, ImageView dst, int64_t radius, RankFilter which) noexcept;

// Row parallelism of the library's own loops, on OpenCV's thread pool (the one its
// filters run on): body(context, stripe) is called once for every stripe 0 .. stripes − 1
// (at most kMaxStripes), stripes running at the same time in any order, and the call
// returns when all are done. A body must not throw. Non-zero when every stripe ran; 0 (the last error set) when the
// pool failed, some stripes perhaps not run. stripeCount gives the stripes worth making
// for rows rows of workPerRow units each (1 for small work: the calling thread alone).
inline constexpr int64_t kMaxStripes = 4096;
uint32_t runStripes(int64_t stripes, void (*body)(void* context, int64_t stripe), void* context) noexcept;
int64_t stripeCount(int64_t rows, int64_t workPerRow) noexcept;

// The rows first .. end − 1 of stripe s of rows rows cut into stripes equal parts.
struct RowRange {
  int64_t first, end;
};
inline RowRange stripeRows(int64_t rows, int64_t stripes, int64_t s) {
  return {rows * s / stripes, rows * (s + 1) / stripes};
}

// runStripes with a callable: body(stripe).
template <class Body>
uint32_t forEachStripe(int64_t stripes, Body&& body) noexcept {
  using Callable = std::remove_reference_t<Body>;
  return runStripes(
      stripes, [](void* context, int64_t stripe) { (*static_cast<Callable*>(context))(stripe); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace rvl::imaging
