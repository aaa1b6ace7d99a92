// Effect 28: colorize. Every pixel takes one hue and saturation and keeps its own
// lightness, moved up or down by slot 5; alpha is kept.
//
// Slot 3 is the hue (0..255 for 0..360 degrees), slot 4 the saturation (0..255 for 0..1),
// slot 5 the lightness (128 keeps it; 255 moves every pixel all the way to white, 0 to
// black); values outside 0..255 are held to it. With the pixel's HSL lightness
// L = (max + min) / 510 of its bytes, the new lightness is L + (1 - L) * (v - 128) / 127
// for v > 128 and L * v / 128 otherwise; the colour is the HSL colour (hue, saturation,
// new lightness), each channel rounded to the nearest byte.
#include <algorithm>
#include <cmath>

#include "external/fxscript/effects.h"

namespace rvl::fxscript {

namespace {

int32_t clampByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

double hueChannel(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

uint8_t toByte(double unit) { return static_cast<uint8_t>(std::lround(unit * 255)); }

}  // namespace

bool colorizePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const double hue = clampByte(values.slot[kColorizeHueSlot]) / 256.0;
  const double saturation = clampByte(values.slot[kColorizeSaturationSlot]) / 255.0;
  const int32_t lightness = clampByte(values.slot[kColorizeLightnessSlot]);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = picture + i * 4;  // blue, green, red, alpha
    const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
    double L = (hi + lo) / 510.0;
    L = lightness > 128 ? L + (1 - L) * (lightness - 128) / 127.0 : L * lightness / 128.0;
    const double m2 = L <= 0.5 ? L * (1 + saturation) : L + saturation - L * saturation;
    const double m1 = 2 * L - m2;
    p[2] = toByte(hueChannel(m1, m2, hue + 1.0 / 3));
    p[1] = toByte(hueChannel(m1, m2, hue));
    p[0] = toByte(hueChannel(m1, m2, hue - 1.0 / 3));
  }
  return true;
}

}  // namespace rvl::fxscript
