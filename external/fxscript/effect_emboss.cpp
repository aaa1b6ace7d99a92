// Effect 23: emboss. The brightness (77 R + 150 G + 29 B + 128) >> 8 of the picture is a
// height field whose full 0 to 255 rise is depth / 32 pixels high; its slope is the 3 × 3
// Sobel response / 8 (levels per pixel, edges repeating the border), its normal
// N = (−gx k, −gy k, 1) with k = depth / 32 / 255. The light comes from the azimuth a
// (degrees counter-clockwise from the right, y down) and elevation e: L = (cos e cos a,
// −cos e sin a, sin e), and the shade is s = max(0, N·L) / |N| (Lambert). Every colour
// channel v becomes s × (v × (100 − p) + 255 × p) / 100 with p the grey percentage: the
// picture's own colours lit at 0, a grey relief (the classic emboss) at 100. Alpha is
// kept.
#include <algorithm>
#include <cmath>

#include "external/fxscript/effects_artistic.h"
#include "external/fxscript/generators.h"
#include "external/fxscript/memory.h"

namespace rvl::fxscript {

bool embossPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const float k = float(std::clamp(values.slot[kEmbossDepthSlot], 0, 1000) / 32.0 / 255.0 / 8.0);
  double ca, sa, ce, se;
  degreesCosSin(values.slot[kEmbossAzimuthSlot], ca, sa);
  degreesCosSin(values.slot[kEmbossElevationSlot], ce, se);
  // (the shading in single precision)
  const float lx = float(ce * ca), ly = float(-ce * sa), lz = float(se);
  const float p = float(std::clamp(values.slot[kEmbossGreySlot], 0, 100) / 100.0);
  const size_t w = size_t(width), h = size_t(height);
  uint8_t* heights = allocateArray<uint8_t>(w * h);
  if (!heights) return false;
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* px = picture + i * 4;  // blue, green, red
    heights[i] = uint8_t((77 * px[2] + 150 * px[1] + 29 * px[0] + 128) >> 8);
  }
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* up = heights + w * (y > 0 ? y - 1 : 0);
    const uint8_t* mid = heights + w * y;
    const uint8_t* down = heights + w * std::min(y + 1, h - 1);
    uint8_t* out = picture + w * 4 * y;
    for (size_t x = 0; x < w; ++x) {
      const size_t l = x > 0 ? x - 1 : 0, r = std::min(x + 1, w - 1);
      const int32_t gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
      const int32_t gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
      const float nx = float(-gx) * k, ny = float(-gy) * k;
      const float shade = std::max(0.0f, nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0f);
      for (size_t c = 0; c < 3; ++c) {
        const float v = shade * (out[x * 4 + c] * (1.0f - p) + 255.0f * p);
        out[x * 4 + c] = v >= 255 ? 255 : uint8_t(v + 0.5f);
      }
    }
  }
  deallocate(heights);
  return true;
}

}  // namespace rvl::fxscript
