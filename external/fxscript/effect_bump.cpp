// Effect 27: bump. The brightness (77 R + 150 G + 29 B + 128) >> 8 of the picture, box
// blurred with radius size − 1 (the mean of the (2 (size − 1) + 1)² window, edges
// repeating the border, rounded), is a height field whose full 0 to 255 rise is depth / 8
// pixels high. Its slope is the central difference (h(x + 1) − h(x − 1)) / 2 in each
// direction (edges repeating the border), its normal N = (−gx k, −gy k, 1) with
// k = depth / 8 / 255, and the light comes from the upper left at 45 degrees:
// L = (−1/2, −1/2, √2/2). Every colour channel v becomes v × max(0, N·L) / |N| / L.z +
// brightness × 255 / 100: flat places keep their colour (for brightness 0), slopes facing the
// light brighten, the others darken. Alpha is kept.
#include <algorithm>
#include <cmath>

#include "external/fxscript/effects_artistic.h"
#include "external/fxscript/memory.h"

namespace rvl::fxscript {

namespace {

// Box mean of radius r along lines of a byte plane: n elements step apart, count lines
// lineStep apart, from in into out (edges repeating the end elements). The running sum
// takes one element in and one out per step; only the steps near the ends need the
// clamped index.
void boxLines(const uint8_t* in, uint8_t* out, size_t count, size_t lineStep, size_t n, size_t step, size_t r) {
  const uint32_t window = uint32_t(2 * r + 1);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* line = in + i * lineStep;
    uint8_t* target = out + i * lineStep;
    auto at = [&](int64_t j) { return line[size_t(std::clamp<int64_t>(j, 0, int64_t(n) - 1)) * step]; };
    uint32_t sum = 0;
    for (int64_t j = -int64_t(r); j <= int64_t(r); ++j) sum += at(j);
    for (size_t j = 0; j < n; ++j) {
      target[j * step] = uint8_t((sum + window / 2) / window);
      if (j >= r && j + r + 1 < n)
        sum += uint32_t(line[(j + r + 1) * step]) - line[(j - r) * step];
      else
        sum += uint32_t(at(int64_t(j + r + 1))) - at(int64_t(j) - int64_t(r));
    }
  }
}

}  // namespace

bool bumpPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const double k = std::clamp(values.slot[kBumpDepthSlot], 0, 1000) / 8.0 / 255.0;
  const size_t radius = size_t(std::clamp(values.slot[kBumpSizeSlot], 1, 100) - 1);
  const double lift = std::clamp(values.slot[kBumpBrightnessSlot], -100, 100) * 255 / 100.0;
  const size_t w = size_t(width), h = size_t(height);
  uint8_t* planes = allocateArray<uint8_t>(2 * w * h);
  if (!planes) return false;
  uint8_t* heights = planes;
  uint8_t* across = planes + w * h;
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* px = picture + i * 4;  // blue, green, red
    heights[i] = uint8_t((77 * px[2] + 150 * px[1] + 29 * px[0] + 128) >> 8);
  }
  if (radius > 0) {
    boxLines(heights, across, h, w, w, 1, radius);
    boxLines(across, heights, w, 1, h, w, radius);
  }
  // (the shading in single precision)
  const float kf = float(k), lift32 = float(lift);
  const float lx = -0.5f, ly = -0.5f, lz = float(std::sqrt(0.5));
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* up = heights + w * (y > 0 ? y - 1 : 0);
    const uint8_t* mid = heights + w * y;
    const uint8_t* down = heights + w * std::min(y + 1, h - 1);
    uint8_t* out = picture + w * 4 * y;
    for (size_t x = 0; x < w; ++x) {
      const float gx = float(mid[std::min(x + 1, w - 1)] - mid[x > 0 ? x - 1 : 0]) * 0.5f;
      const float gy = float(down[x] - up[x]) * 0.5f;
      const float nx = -gx * kf, ny = -gy * kf;
      const float gain = std::max(0.0f, nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0f) / lz;
      for (size_t c = 0; c < 3; ++c) {
        const float v = out[x * 4 + c] * gain + lift32;
        out[x * 4 + c] = v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v + 0.5f);
      }
    }
  }
  deallocate(planes);
  return true;
}

}  // namespace rvl::fxscript
