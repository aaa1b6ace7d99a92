// Effect 56: scratch. Straight streaks drag the colour of their first pixel along a line,
// like scratches through wet paint.
//
// Slot 3 is the seed; slot 4 the density (held to 0..100): density × W × H / 10000
// scratches (rounded down); slot 5 the length in pixels (held to 0..1000); slot 6 the
// direction in degrees (0 to the right, 90 up as seen); slot 7 = 1 gives every scratch a
// random direction instead; slot 9 = 1 fades each streak out along its length. The
// scratches are drawn one after another, in place, from a splitmix64 sequence of the seed
// (random.h): each takes its start pixel (x, y) uniformly over the picture, its length
// uniformly in (L/2, L] and, with slot 7, its direction uniformly in [0, 360). Its k-th
// pixel, k = 1 .. length − 1, is the start plus k × the unit direction, rounded to the
// nearest pixel, and stops at the picture's edge; it takes the start pixel's four bytes,
// or with fading the blend c + (start − c) × (1 − k / length), rounded. The same seed
// draws the same scratches, so an alpha plane run through the effect moves exactly as
// the colours do. Density or length 0 leaves the picture as it is.
#include <cmath>
#include <cstring>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/random.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool scratchPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int64_t density = held(values.slot[4], 0, 100), length = held(values.slot[5], 0, 1000);
  const int64_t count = density * width * height / 10000;
  if (count == 0 || length == 0) return true;
  const bool randomDirection = values.slot[7] == 1, fading = values.slot[9] == 1;
  const double fixed = values.slot[6] * (std::numbers::pi / 180.0);
  SeededRandom random(values.slot[3]);
  auto at = [&](int64_t x, int64_t y) { return picture + (y * width + x) * 4; };
  for (int64_t i = 0; i < count; ++i) {
    const int64_t x0 = static_cast<int64_t>(random.unit() * width);
    const int64_t y0 = static_cast<int64_t>(random.unit() * height);
    const double span = length * (1.0 - random.unit() / 2.0);  // (L/2, L]
    const double direction = randomDirection ? random.unit() * 2.0 * std::numbers::pi : fixed;
    const double ux = std::cos(direction), uy = -std::sin(direction);
    uint8_t start[4];
    std::memcpy(start, at(x0, y0), 4);
    for (int64_t k = 1; k < span; ++k) {
      const double fx = std::floor(x0 + k * ux + 0.5), fy = std::floor(y0 + k * uy + 0.5);
      if (fx < 0 || fy < 0 || fx >= width || fy >= height) break;
      uint8_t* p = at(static_cast<int64_t>(fx), static_cast<int64_t>(fy));
      if (!fading) {
        std::memcpy(p, start, 4);
        continue;
      }
      const double keep = 1.0 - k / span;
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::floor(p[c] + (start[c] - p[c]) * keep + 0.5));
    }
  }
  return true;
}

}  // namespace rvl::fxscript
