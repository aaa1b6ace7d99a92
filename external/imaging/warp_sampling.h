// What the warps share (internal to the library): the bilinear sampler of source points and
// the split of a picture's rows into bands that may run at the same time.
//
// Sampling: pixel (x, y) has its centre at the point (x, y). A source point is read
// bilinearly from its four nearest pixels a (top left), b (right of it), c (below it) and
// d: with its offsets fx, fy past a (worked out in double precision, then taken as
// floats), top = a + (b − a) fx, bottom = c + (d − c) fx and the value top + (bottom − top)
// fy, in float, rounded to the nearest byte (halves up). A point on a pixel centre gives
// that pixel exactly, one halfway between two pixels their mean rounded up; elsewhere the
// float result is within a few millionths of the exact one. Pixels a point needs outside
// the picture come from the edge mode; a point that is not a finite number takes the fill
// colour in every mode.
#pragma once

#include <cstdint>

#include "external/imaging/image_view.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

// Edge modes of the sampler (ISE3TransformProcess takes them as they are).
inline constexpr uint32_t kSampleClamp = 0;  // the nearest edge pixel
inline constexpr uint32_t kSampleWrap = 1;   // the picture repeats in both directions
inline constexpr uint32_t kSampleFill = 2;   // the fill colour

class Sampler {
 public:
  // src is a valid view of 1, 3 or 4 bytes per pixel; fillColour has byte n for channel n.
  Sampler(ConstImageView src, uint32_t edgeMode, uint32_t fillColour);

  // The source point (x, y) into the bytesPerPixel bytes at out.
  void sample(double x, double y, uint8_t* out) const;
  // The n points (xs[i], ys[i]) into n packed pixels from out on.
  void sampleRow(const double* xs, const double* ys, int64_t n, uint8_t* out) const;

 private:
  template <int Bpp>
  void sampleRowOf(const double* xs, const double* ys, int64_t n, uint8_t* out) const;
  double bounded(double v, int64_t n) const;
  const uint8_t* pixel(int64_t x, int64_t y) const;

  ConstImageView src_;
  uint32_t edge_;
  uint8_t fill_[4];
};

// Whether the two views share any byte.
bool viewsOverlap(ConstImageView a, ConstImageView b);

}  // namespace rvl::imaging
