// How the geometric effects rewrite a picture (internal to the library): every pixel takes
// the source point a mapping gives for its centre, read from a copy of the picture as it
// was (see distortion.h for positions, sampling and the outside).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "external/imaging/row_bands.h"

namespace rvl::fxscript {

enum class Outside {
  Transparent,  // all four bytes 0
  Edge,         // the nearest edge pixel
};

// A copy of a width × height picture (4 bytes a pixel) taken from the library's memory;
// empty (false) when none could be had.
class PictureCopy {
 public:
  PictureCopy(const uint8_t* picture, int32_t width, int32_t height) noexcept;
  ~PictureCopy();
  PictureCopy(const PictureCopy&) = delete;
  PictureCopy& operator=(const PictureCopy&) = delete;
  explicit operator bool() const noexcept { return pixels_ != nullptr; }
  const uint8_t* pixels() const noexcept { return pixels_; }

 private:
  uint8_t* pixels_;
};

// The points of one run of a row, as the mapping gave them (pixel centres at +0.5).
inline constexpr int32_t kWarpRun = 128;
struct WarpRun {
  double xs[kWarpRun], ys[kWarpRun];
};

// Samples n points of a run of the copy into n pixels from out on (the points are
// changed on the way). Smooth sampling is the imaging library's bilinear sampler
// (external/imaging/warp_sampling.h) at the point less half a pixel, edge pixels
// repeated; otherwise the pixel under the point is copied. A point outside the picture
// gives a transparent pixel (Outside::Transparent) or the nearest edge (Outside::Edge); a
// point that is not a finite number gives a transparent pixel.
void sampleRun(const uint8_t* copy, int32_t width, int32_t height, bool smooth, Outside outside, WarpRun& run,
               int32_t n, uint8_t* out) noexcept;

// Rewrites every pixel of the picture from the source points mapRun(cy, x0, n, xs, ys)
// gives for a run of n pixels of one row: the centres (x0 + i + 0.5, cy), i = 0 .. n − 1,
// their source points into xs[i], ys[i]. mapRun must not change anything else, since the
// rows go in bands through the imaging library's band runner (which may run them at the
// same time). False, the picture untouched, without memory for the copy.
template <class MapRun>
bool warpRuns(uint8_t* picture, int32_t width, int32_t height, bool smooth, Outside outside, MapRun&& mapRun) noexcept {
  const PictureCopy copy(picture, width, height);
  if (!copy) return false;
  imaging::eachBand(height, width, [&](int64_t firstRow, int64_t endRow) noexcept {
    WarpRun run;
    for (int64_t y = firstRow; y < endRow; ++y)
      for (int32_t x0 = 0; x0 < width; x0 += kWarpRun) {
        const int32_t n = width - x0 < kWarpRun ? width - x0 : kWarpRun;
        mapRun(y + 0.5, x0, n, run.xs, run.ys);
        sampleRun(copy.pixels(), width, height, smooth, outside, run, n,
                  picture + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)) * 4);
      }
  });
  return true;
}

// warpRuns with a mapping of one point: map(cx, cy, sx, sy) sets the source point (sx, sy)
// of the pixel centre (cx, cy).
template <class Map>
bool warpPicture(uint8_t* picture, int32_t width, int32_t height, bool smooth, Outside outside, Map&& map) noexcept {
  return warpRuns(picture, width, height, smooth, outside,
                  [&](double cy, int32_t x0, int32_t n, double* xs, double* ys) {
                    for (int32_t i = 0; i < n; ++i) map(x0 + i + 0.5, cy, xs[i], ys[i]);
                  });
}

// A slot value held to lo..hi.
inline int32_t held(int32_t v, int32_t lo, int32_t hi) noexcept { return v < lo ? lo : v > hi ? hi : v; }

// (dx, dy) turned by theta radians: (dx cos θ − dy sin θ, dx sin θ + dy cos θ), the source
// of content turned counter-clockwise (as seen) by theta.
inline void turnPoint(double& dx, double& dy, double theta) noexcept {
  const double c = std::cos(theta), s = std::sin(theta);
  const double tx = dx * c - dy * s;
  dy = dx * s + dy * c;
  dx = tx;
}

}  // namespace rvl::fxscript
