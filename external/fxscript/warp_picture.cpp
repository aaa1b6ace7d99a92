// The geometric effects' copy of the picture and their sampling (warp_picture.h).
#include "external/fxscript/warp_picture.h"

#include <algorithm>
#include <cstring>

#include "external/fxscript/memory.h"
#include "external/imaging/image_view.h"
#include "external/imaging/warp_sampling.h"

namespace rvl::fxscript {

// Takes a packed copy of the picture. Without memory pixels_ stays null, so the copy tests false
// and warpRuns leaves the picture untouched.
PictureCopy::PictureCopy(const uint8_t* picture, int32_t width, int32_t height) noexcept
    : pixels_(allocateArray<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)) {
  if (pixels_) std::memcpy(pixels_, picture, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

PictureCopy::~PictureCopy() { deallocate(pixels_); }

void sampleRun(const uint8_t* copy, int32_t width, int32_t height, bool smooth, Outside outside, WarpRun& run,
               int32_t n, uint8_t* out) noexcept {
  const double w = width, h = height;
  if (!smooth) {
    for (int32_t i = 0; i < n; ++i, out += 4) {
      const double sx = run.xs[i], sy = run.ys[i];
      const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      // With Outside::Edge an outside point still goes on to clamping. A non-finite point cannot
      // be clamped, so it is always transparent.
      if (!inside && (outside == Outside::Transparent || !std::isfinite(sx) || !std::isfinite(sy))) {
        std::memset(out, 0, 4);
        continue;
      }
      // Clamping picks the nearest edge pixel: sx = −3.2 floors to −4 and is held to 0.
      const int64_t x = static_cast<int64_t>(std::clamp(std::floor(sx), 0.0, w - 1));
      const int64_t y = static_cast<int64_t>(std::clamp(std::floor(sy), 0.0, h - 1));
      std::memcpy(out, copy + (y * width + x) * 4, 4);
    }
    return;
  }
  // Runs of points the sampler reads (the edge pixels repeating past the edges); the
  // rest transparent.
  const imaging::Sampler sampler(imaging::imageView(copy, width, height, int64_t(width) * 4, 4), imaging::kSampleClamp,
                                 0);
  // Each pass gathers a stretch of readable points for one sampleRow call. The point that stops a
  // stretch becomes transparent.
  for (int32_t i = 0; i < n;) {
    int32_t j = i;
    while (j < n) {
      const double sx = run.xs[j], sy = run.ys[j];
      const bool inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      if (!inside && (outside == Outside::Transparent || !std::isfinite(sx) || !std::isfinite(sy))) break;
      // Shifts the point by half a pixel, so a centre such as 2.5 reads pixel 2 exactly.
      run.xs[j] = sx - 0.5;
      run.ys[j] = sy - 0.5;
      ++j;
    }
    if (j > i) sampler.sampleRow(run.xs + i, run.ys + i, j - i, out + int64_t(i) * 4);
    if (j < n) std::memset(out + int64_t(j) * 4, 0, 4);
    // Skips the transparent point already written; when j equals n the loop ends.
    i = j + 1;
  }
}

}  // namespace rvl::fxscript
