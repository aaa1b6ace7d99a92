// Effect 49: kaleidoscope. The wedge of the picture between the angles 0 and 360 / n
// about a centre is repeated round the circle.
//
// Slots 3 and 4 are the centre (x, y) in pixels, slot 5 the number of segments n (held to
// at most 360), slot 6 the style: 0 mirrors every second segment (so neighbouring
// segments meet without a seam), 1 repeats the wedge as it is. The point at angle φ
// (counter-clockwise as seen, 0 towards the right, taken in [0, 360)) and distance r from
// the centre lies in segment k = floor(φ / w) (w = 360 / n) and shows the point at the
// same distance and angle φ − k w, or (k + 1) w − φ in the mirrored segments (k odd): the
// point turned back by k w, or reflected across the line at (k + 1) w / 2. Smooth
// sampling; points outside the picture give transparent pixels. Fewer than 2 segments
// leave the picture as it is; a style other than 0 or 1 refuses the run.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool kaleidoscopePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t style = values.slot[6];
  if (style != 0 && style != 1) return false;
  constexpr int32_t kMostSegments = 360;
  const int32_t segments = held(values.slot[5], 1, kMostSegments);
  if (segments < 2) return true;
  const double wedge = 2.0 * std::numbers::pi / segments;
  // Segment k: the cosine and sine of the angle it is turned back by (k w) or, mirrored,
  // of twice the angle of the line it is reflected across ((k + 1) w).
  double cosOf[kMostSegments], sinOf[kMostSegments];
  bool mirrored[kMostSegments];
  for (int32_t k = 0; k < segments; ++k) {
    mirrored[k] = style == 0 && k % 2 == 1;
    const double angle = (mirrored[k] ? k + 1 : k) * wedge;
    cosOf[k] = std::cos(angle);
    sinOf[k] = std::sin(angle);
  }
  const double cx = values.slot[3], cy = values.slot[4];
  return warpPicture(picture, width, height, true, Outside::Transparent,
                     [&](double x, double y, double& sx, double& sy) {
                       const double px = x - cx, py = cy - y;  // y up, as the angles go
                       double phi = std::atan2(py, px);
                       if (phi < 0) phi += 2.0 * std::numbers::pi;
                       const int32_t k = std::min(static_cast<int32_t>(phi / wedge), segments - 1);
                       const double c = cosOf[k], s = sinOf[k];
                       const double qx = px * c + py * s;
                       const double qy = mirrored[k] ? px * s - py * c : py * c - px * s;
                       sx = cx + qx;
                       sy = cy - qy;
                     });
}

}  // namespace rvl::fxscript
