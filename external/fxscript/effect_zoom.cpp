// Effect 50: zoom. The picture is magnified (or shrunk) about a fixed point that stays in
// place.
//
// Slot 3 is the magnification in percent, 1..10000 (100 keeps the picture; other values
// refuse the run). Slots 4 and 5 place the fixed point, in per mille of the half sides
// from the centre: (W/2 × (1 + slot4 / 1000), H/2 × (1 + slot5 / 1000)), so ±1000 are the
// edges (any whole number is taken). The pixel centre p shows f + (p − f) × 100 / slot3;
// points outside the picture give transparent pixels. Slot 7 = 1 samples smoothly
// (bilinear), anything else copies the nearest pixel.
#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool zoomPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t percent = values.slot[3];
  if (percent < 1 || percent > 10000) return false;
  if (percent == 100) return true;
  const double fx = width / 2.0 * (1.0 + values.slot[4] / 1000.0);
  const double fy = height / 2.0 * (1.0 + values.slot[5] / 1000.0);
  const double shrink = 100.0 / percent;
  return warpPicture(picture, width, height, values.slot[7] == 1, Outside::Transparent,
                     [&](double x, double y, double& sx, double& sy) {
                       sx = fx + (x - fx) * shrink;
                       sy = fy + (y - fy) * shrink;
                     });
}

}  // namespace rvl::fxscript
