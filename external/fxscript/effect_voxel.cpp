// Effect 22: voxel. The picture is cut into square blocks and every block takes the one
// pixel at its centre, so it reads as large cubes of colour.
//
// Slot 3 is the block size b in pixels (held to 1..max(W, H)). Blocks start at the top-left
// corner; the block whose first pixel is (bx, by) shows pixel (min(bx + b / 2, W − 1),
// min(by + b / 2, H − 1)) (b / 2 rounded down) everywhere. Size 1 leaves the picture as it
// is. Every pixel shows one source pixel exactly.
#include <algorithm>
#include <cstring>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool voxelPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int64_t block = held(values.slot[3], 1, std::max(width, height));
  if (block == 1) return true;
  for (int64_t by = 0; by < height; by += block) {
    const int64_t cy = std::min<int64_t>(by + block / 2, height - 1), endY = std::min<int64_t>(by + block, height);
    for (int64_t bx = 0; bx < width; bx += block) {
      const int64_t cx = std::min<int64_t>(bx + block / 2, width - 1), endX = std::min<int64_t>(bx + block, width);
      uint8_t colour[4];
      std::memcpy(colour, picture + (cy * width + cx) * 4, 4);
      for (int64_t y = by; y < endY; ++y)
        for (int64_t x = bx; x < endX; ++x) std::memcpy(picture + (y * width + x) * 4, colour, 4);
    }
  }
  return true;
}

}  // namespace rvl::fxscript
