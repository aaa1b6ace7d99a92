// Effect 6: twirl. Content within the radius turns about the picture's centre, by the
// whole angle at the centre and less further out, none at the rim.
//
// Slot 3 is the angle at the centre (any whole number of degrees; positive turns
// counter-clockwise as seen), slot 4 the radius R in percent of half the shorter side
// (held to 1..1000), slot 5 the falloff p (held to 1..100): the point at distance r < R
// from the centre turns by angle × (1 − r / R)^(p / 25), so 25 falls off linearly and
// larger values keep the twist near the centre. Slot 7 = 1 samples smoothly (bilinear),
// anything else copies the nearest pixel. Angle 0 leaves the picture as it is.
#include <cmath>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool twirlPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t angle = values.slot[3];
  if (angle == 0) return true;
  const double radius = held(values.slot[4], 1, 1000) / 100.0 * (width < height ? width : height) / 2.0;
  const double power = held(values.slot[5], 1, 100) / 25.0;
  const double theta = angle * (std::numbers::pi / 180.0);
  const double cx = width / 2.0, cy = height / 2.0;
  return warpPicture(picture, width, height, values.slot[7] == 1, Outside::Transparent,
                     [&](double x, double y, double& sx, double& sy) {
                       double dx = x - cx, dy = y - cy;
                       const double r = std::sqrt(dx * dx + dy * dy);
                       if (r < radius) turnPoint(dx, dy, theta * std::pow(1.0 - r / radius, power));
                       sx = cx + dx;
                       sy = cy + dy;
                     });
}

}  // namespace rvl::fxscript
