// Effect 42: geometric patterns in black and white, laid over the picture by the blend
// code with an opacity.
//
// Slots: 6 kind (0..7, others refused), 3 cell size (pixels, held to 2..10000), 4 fill
// (percent of the cell, held to 0..100), 12 angle (held to 0..100, × 3.6 degrees),
// 5 softness (pixels, held to 0..100), 11 opacity (percent, held to 0..100), 13 invert,
// 10 blend. No colour: the pattern is white where it is on and black where it is off.
//
// The pixel's centre, taken from the picture's centre and turned by the angle, is (u, v)
// (u = dx cos a − dy sin a, v = dx sin a + dy cos a). With the cell size P, the fill
// w = fill × P / 100, q mod P in [0, P) and band(q) = w / 2 − |(q mod P) − P / 2| (a band
// of width w in the middle of every cell), each kind gives a signed distance d, positive
// where the pattern is on:
//  0 stripes:  band(u)
//  1 grid:     max(band(u), band(v))
//  2 checker:  ± the distance to the nearest cell edge, on in the cells where
//              floor(u / P) + floor(v / P) is even (the fill is not used)
//  3 dots:     w / 2 − the distance to the cell's middle
//  4 diamonds: (w / 2 − |cu − P / 2| − |cv − P / 2|) / √2, (cu, cv) = (u mod P, v mod P)
//  5 bricks:   rows of height P / 2, every other one shifted by P / 2; the distance to
//              the brick's nearest edge less half the mortar, (1 − fill / 100) × P / 4
//  6 waves:    band(v + P / 4 × sin(2π u / P))
//  7 rings:    band(√(u² + v²))
// The pattern's value is t = 0.5 + d / softness held to 0..1 (softness 0: 1 where d ≥ 0,
// else 0), 1 − t when inverted, and its colour grey 255 t.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/fxscript/generator_effects.h"
#include "external/fxscript/paint.h"

namespace rvl::fxscript {

namespace {

struct PatternShape {
  int32_t kind;
  double cell, fill;

  double wrap(double q) const { return q - cell * std::floor(q / cell); }
  double band(double q) const { return fill * 0.5 - std::fabs(wrap(q) - cell * 0.5); }

  double distance(double u, double v) const {
    switch (kind) {
      case 0: return band(u);
      case 1: return std::max(band(u), band(v));
      case 2: {
        const double cu = wrap(u), cv = wrap(v);
        const double edge = std::min(std::min(cu, cell - cu), std::min(cv, cell - cv));
        const bool on = (static_cast<int64_t>(std::floor(u / cell) + std::floor(v / cell)) & 1) == 0;
        return on ? edge : -edge;
      }
      case 3: return fill * 0.5 - std::hypot(wrap(u) - cell * 0.5, wrap(v) - cell * 0.5);
      case 4:
        return (fill * 0.5 - std::fabs(wrap(u) - cell * 0.5) - std::fabs(wrap(v) - cell * 0.5)) *
               (1.0 / std::numbers::sqrt2);
      case 5: {
        const double h = cell * 0.5;
        const double row = std::floor(v / h);
        const double shifted = (static_cast<int64_t>(row) & 1) ? u + cell * 0.5 : u;
        const double cu = wrap(shifted), cv = v - h * row;
        const double mortar = (1.0 - fill / cell) * cell * 0.25;
        return std::min(std::min(cu, cell - cu), std::min(cv, h - cv)) - mortar;
      }
      case 6: return band(v + cell * 0.25 * std::sin(2.0 * std::numbers::pi * u / cell));
      default: return band(std::hypot(u, v));
    }
  }
};

}  // namespace

bool drawPattern(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[10];
  const int32_t kind = v.slot[6];
  if (!knownBlend(blend) || kind < 0 || kind > 7) return false;
  const double cell = held(v.slot[3], 2, 10000);
  const PatternShape shape{kind, cell, held(v.slot[4], 0, 100) / 100.0 * cell};
  const double angle = held(v.slot[12], 0, 100) * 3.6 * (std::numbers::pi / 180.0);
  const double c = std::cos(angle), s = std::sin(angle);
  const double softness = held(v.slot[5], 0, 100);
  const bool invert = v.slot[13] != 0;
  const double cx = width * 0.5, cy = height * 0.5;
  paintField(picture, width, height, blend, held(v.slot[11], 0, 100) / 100.0, 2,
             [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
               const double dy = y + 0.5 - cy;
               for (int32_t t = 0; t < count; ++t) {
                 const double dx = x0 + t + 0.5 - cx;
                 const double d = shape.distance(dx * c - dy * s, dx * s + dy * c);
                 double value = softness > 0.0 ? std::clamp(0.5 + d / softness, 0.0, 1.0) : (d >= 0.0 ? 1.0 : 0.0);
                 if (invert) value = 1.0 - value;
                 bgr[t][0] = bgr[t][1] = bgr[t][2] = 255.0 * value;
               }
             });
  return true;
}

}  // namespace rvl::fxscript
