// Effect 19: edges. Each colour channel becomes the magnitude of its 3 × 3 Sobel gradient
// (edges repeating the border pixel), scaled so that a full 0 to 255 step gives 255 at
// gain 64, dropped to 0 below the threshold, with the picture's own value added back by
// the mix. Alpha is kept.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/fxscript/effects_artistic.h"
#include "external/fxscript/memory.h"

namespace rvl::fxscript {

bool edgePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  // (in single precision)
  const float gain = float(std::clamp(values.slot[kEdgeGainSlot], 0, 255) / 64.0 / 4.0);
  const float threshold = float(std::clamp(values.slot[kEdgeThresholdSlot], 0, 100) * 255 / 100.0);
  const float mix = float(std::clamp(values.slot[kEdgeMixSlot], 0, 100) / 100.0);
  const size_t rowBytes = size_t(width) * 4;
  uint8_t* source = allocateArray<uint8_t>(rowBytes * size_t(height));
  if (!source) return false;
  std::memcpy(source, picture, rowBytes * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* up = source + rowBytes * size_t(std::max(y - 1, 0));
    const uint8_t* mid = source + rowBytes * size_t(y);
    const uint8_t* down = source + rowBytes * size_t(std::min(y + 1, height - 1));
    uint8_t* out = picture + rowBytes * size_t(y);
    for (int32_t x = 0; x < width; ++x) {
      const size_t l = size_t(std::max(x - 1, 0)) * 4, c = size_t(x) * 4, r = size_t(std::min(x + 1, width - 1)) * 4;
      for (size_t k = 0; k < 3; ++k) {
        const int32_t gx = (up[r + k] + 2 * mid[r + k] + down[r + k]) - (up[l + k] + 2 * mid[l + k] + down[l + k]);
        const int32_t gy = (down[l + k] + 2 * down[c + k] + down[r + k]) - (up[l + k] + 2 * up[c + k] + up[r + k]);
        float e = std::sqrt(float(gx * gx + gy * gy)) * gain;
        if (e < threshold) e = 0;
        const float v = e + mid[c + k] * mix;
        out[c + k] = v >= 255 ? 255 : uint8_t(v + 0.5f);
      }
    }
  }
  deallocate(source);
  return true;
}

}  // namespace rvl::fxscript
