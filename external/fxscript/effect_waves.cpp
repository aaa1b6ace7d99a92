// Effect 16: waves. Plane waves run across the picture in one direction.
//
// Slot 3 is the wavelength L and slot 4 the amplitude A, both in tenths of a pixel; slot 6
// the direction of travel in degrees (0 to the right, 90 up as seen); slot 5 = 1 makes the
// waves transverse (content moves across the direction, like a flag), anything else
// longitudinal (content moves along it). With u the unit vector of the direction, u' the
// one a quarter turn clockwise from it, and t = ((x, y) − centre) · u the distance along
// it, the pixel centre (x, y) shows (x, y) + s × (u or u') with s = A / 10 ×
// sin(2π t / (L / 10)). Smooth sampling; past the picture's edges the edge pixels repeat.
// A wavelength of 0 or less or an amplitude of 0 leaves the picture as it is.
#include <cmath>
#include <numbers>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool wavesPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t wavelength = values.slot[3], amplitude = values.slot[4];
  if (wavelength <= 0 || amplitude == 0) return true;
  const double direction = values.slot[6] * (std::numbers::pi / 180.0);
  const double ux = std::cos(direction), uy = -std::sin(direction);  // y grows downwards
  const double mx = values.slot[5] == 1 ? -uy : ux, my = values.slot[5] == 1 ? ux : uy;
  const double k = 2.0 * std::numbers::pi / (wavelength / 10.0), a = amplitude / 10.0;
  const double cx = width / 2.0, cy = height / 2.0;
  return warpPicture(picture, width, height, true, Outside::Edge, [&](double x, double y, double& sx, double& sy) {
    const double s = a * std::sin(k * ((x - cx) * ux + (y - cy) * uy));
    sx = x + s * mx;
    sy = y + s * my;
  });
}

}  // namespace rvl::fxscript
