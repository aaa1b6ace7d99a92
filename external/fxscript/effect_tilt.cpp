// Effect 54: tilt. The picture is seen in perspective, turned away from the viewer about
// its horizontal and vertical centre lines.
//
// Slot 3 tilts the top edge away (negative: the bottom edge), slot 4 the right edge away
// (negative: the left), each in per mille of 60 degrees (held to ±1000). The picture lies
// in the plane z = 0 about its centre, spanned by e1 = (cos b, 0, sin b) and
// e2 = (sin a sin b, cos a, −sin a cos b) once turned (a from slot 3, b from slot 4; z
// grows away from the viewer, y downwards), and the eye looks at its centre from
// distance f = the picture's diagonal. The pixel centre p (relative to the centre) shows
// the point where the ray from the eye (0, 0, −f) through (p, 0) meets the turned plane,
// in the plane's own coordinates (· e1, · e2). Smooth sampling; rays that miss the plane
// or points outside the picture give transparent pixels. Both 0 leave the picture as it
// is.
#include <cmath>
#include <limits>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool tiltPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t top = held(values.slot[3], -1000, 1000), right = held(values.slot[4], -1000, 1000);
  if (top == 0 && right == 0) return true;
  const double perMille = std::numbers::pi / 3.0 / 1000.0;
  const double a = top * perMille, b = right * perMille;
  const double e1[3] = {std::cos(b), 0.0, std::sin(b)};
  const double e2[3] = {std::sin(a) * std::sin(b), std::cos(a), -std::sin(a) * std::cos(b)};
  const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const double f = std::hypot(double(width), double(height));
  const double cx = width / 2.0, cy = height / 2.0;
  return warpPicture(picture, width, height, true, Outside::Transparent,
                     [&](double x, double y, double& sx, double& sy) {
                       // The ray (0, 0, −f) + t (px, py, f) meets the plane n · X = 0 at t.
                       const double px = x - cx, py = y - cy;
                       const double along = n[0] * px + n[1] * py + n[2] * f;
                       const double t = n[2] * f / along;
                       if (!(t > 0) || !std::isfinite(t)) {
                         sx = sy = std::numeric_limits<double>::quiet_NaN();
                         return;
                       }
                       const double hit[3] = {t * px, t * py, -f + t * f};
                       sx = cx + hit[0] * e1[0] + hit[1] * e1[1] + hit[2] * e1[2];
                       sy = cy + hit[0] * e2[0] + hit[1] * e2[1] + hit[2] * e2[2];
                     });
}

}  // namespace rvl::fxscript
