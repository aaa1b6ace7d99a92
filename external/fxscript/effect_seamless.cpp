// Effect 52: seamless. The borders are blended with the opposite side mirrored, so the
// picture tiles without a visible seam: the left and right columns end up equal, and so
// do the top and bottom rows.
//
// Slot 3 is the border width b in pixels (held to 0..min(W, H) / 2, rounded down). First
// across: with d = min(x, W − 1 − x), the distance to the nearer side, and
// t = max(0, 1 − d / b) / 2, pixel x becomes (1 − t) × p(x) + t × p(W − 1 − x), rounded
// to the nearest byte; then down the columns the same way with rows. Width 0 leaves the
// picture as it is.
#include <algorithm>
#include <cmath>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

namespace {

// Pixels a and b (4 bytes each), mirror images of each other, blended by t both ways.
void blendPair(uint8_t* a, uint8_t* b, double t) {
  for (int c = 0; c < 4; ++c) {
    const double pa = a[c], pb = b[c];
    a[c] = static_cast<uint8_t>(std::floor(pa + (pb - pa) * t + 0.5));
    b[c] = static_cast<uint8_t>(std::floor(pb + (pa - pb) * t + 0.5));
  }
}

double weight(int64_t distance, int64_t border) { return std::max(0.0, 1.0 - double(distance) / border) / 2.0; }

}  // namespace

bool seamlessPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int64_t border = held(values.slot[3], 0, std::min(width, height) / 2);
  if (border == 0) return true;
  const int64_t pitch = int64_t(width) * 4;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < border && x < width - 1 - x; ++x)
      blendPair(picture + y * pitch + x * 4, picture + y * pitch + (width - 1 - x) * 4, weight(x, border));
  for (int64_t y = 0; y < border && y < height - 1 - y; ++y)
    for (int64_t x = 0; x < width; ++x)
      blendPair(picture + y * pitch + x * 4, picture + (height - 1 - y) * pitch + x * 4, weight(y, border));
  return true;
}

}  // namespace rvl::fxscript
