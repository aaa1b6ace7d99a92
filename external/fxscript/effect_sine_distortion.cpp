// Effect 13: sine distortion. Rows shift sideways and columns up and down along sine waves.
//
// With the pixel centre (x, y): the source point is
//   (x + a3 × sin(2π × n5 × (y − p8) / H), y + a4 × sin(2π × n6 × (x − p7) / W))
// where a3 and a4 (slots 3 and 4) are the amplitudes in pixels, n5 and n6 (slots 5 and 6)
// the number of whole waves over the height and over the width, and p7 and p8 (slots 7
// and 8) the column and the row where the waves start (any whole numbers). Points outside
// the picture give transparent pixels. Slot 9 = 1 samples smoothly (bilinear), anything
// else copies the nearest pixel. Zero amplitudes or zero waves leave the picture as it is.
// The shifts of every row and column are worked out once (W + H doubles of the library's
// memory; without them the run fails and the picture is untouched).
#include <cmath>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/memory.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool sineDistortionPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const double ax = values.slot[3], ay = values.slot[4];
  const double kx = 2.0 * std::numbers::pi * values.slot[5] / height;
  const double ky = 2.0 * std::numbers::pi * values.slot[6] / width;
  const double startX = values.slot[7], startY = values.slot[8];
  if ((ax == 0 || kx == 0) && (ay == 0 || ky == 0)) return true;
  // The shift across depends on the row only, the shift down on the column only: both
  // worked out once.
  double* const acrossOfRow = allocateArray<double>(static_cast<size_t>(height) + static_cast<size_t>(width));
  if (!acrossOfRow) return false;
  double* const downOfColumn = acrossOfRow + height;
  for (int32_t y = 0; y < height; ++y) acrossOfRow[y] = ax * std::sin(kx * (y + 0.5 - startY));
  for (int32_t x = 0; x < width; ++x) downOfColumn[x] = ay * std::sin(ky * (x + 0.5 - startX));
  const bool done = warpRuns(picture, width, height, values.slot[9] == 1, Outside::Transparent,
                             [&](double cy, int32_t x0, int32_t n, double* xs, double* ys) {
                               const double across = acrossOfRow[static_cast<int32_t>(cy)];
                               for (int32_t i = 0; i < n; ++i) {
                                 xs[i] = x0 + i + 0.5 + across;
                                 ys[i] = cy + downOfColumn[x0 + i];
                               }
                             });
  deallocate(acrossOfRow);
  return done;
}

}  // namespace rvl::fxscript
