// Effects 21 (cell noise), 5 (plasma), 24 (sine plasma), 55 (fractal plasma) and 11
// (Perlin noise): fields that give every pixel a colour, laid over the picture by the
// blend code (paint.h, paintField). Rows are independent and run through the imaging
// library's band runner; the noise fields come from the octave sums of
// external/imaging/noise_rows.h (lattice spacings powers of two, pixels sampled at their
// centres).
//
// Slots (colour slots red, green, blue; c below is the colour, 0..255 per channel):
//  21 cell noise:     3 seed, 4 cell width, 5 cell height (each held to 1..10^6),
//                     6 amount (percent, held to 0..100: the noise's alpha), 14 colour
//                     noise, 7/8/9 colour, 13 blend. Cell (x div cell width, y div cell
//                     height) takes r = hash / 2^32 of the seed and the cell: the colour
//                     c × r; with colour noise every channel its own r.
//  5 plasma:          3 seed, 4 roughness (held to 0..500), 12 single colour, 5/6/7 colour,
//                     11 blend. Value noise from spacing ≈ max(W, H) / 2 down to 1 pixel,
//                     persistence 0.2 + 0.6 × roughness / 500; t = 0.5 + 2.5 × sum / Σ
//                     amplitudes, held to 0..1. Single colour: c × t; else the rainbow
//                     c × (0.5 + 0.5 cos(2π (1.5 t − k / 3))) for red, green, blue (k = 0,
//                     1, 2), from a table of 1024 steps of t.
//  24 sine plasma:    3 waves across, 4 waves down (each held to 0..1000), 5 rings
//                     (tenths of a ring from the centre to a corner, held to 0..10000),
//                     6 palette cycles (1 + value / 50, value held to 0..1000), 7/8/9
//                     colour, 13 blend. No seed. With a = waves across × (x + 0.5) / W,
//                     b = waves down × (y + 0.5) / H and d the distance of the pixel's
//                     centre from the picture's centre over half the diagonal:
//                     v = (sin 2πa + sin 2πb + sin π(a + b) + sin(2π rings / 10 × d)) / 4,
//                     t = 0.5 + 0.5 v, and the rainbow of plasma at frac(t × cycles)
//                     (the last sine from a table of 4096 steps).
//  55 fractal plasma: 3 seed, 11 ridges, 4/5/6 colour, 10 blend. Turbulence: |gradient
//                     noise| summed from spacing ≈ max(W, H) / 2 down to 2 pixels,
//                     persistence 0.5; t = 2 × sum / Σ amplitudes held to 0..1, with
//                     ridges 1 − t. Black to c for t up to 0.5, c to white above.
//  11 Perlin noise:   3 seed, 4 size (held to 1..1000: the first spacing is the power of
//                     two nearest size / 100 × max(W, H)), 5 persistence (percent, held
//                     to 0..100), 13 turbulence, 6/7/8 colour, 12 blend. Gradient noise
//                     down to 2 pixels; t = 0.5 + 0.875 × sum / Σ amplitudes (turbulence:
//                     2 × the sum of |n| / Σ amplitudes), held to 0..1; the colour c × t.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "external/fxscript/generator_effects.h"
#include "external/fxscript/memory.h"
#include "external/fxscript/paint.h"
#include "external/fxscript/random.h"
#include "external/imaging/noise_rows.h"

namespace rvl::fxscript {

namespace {

namespace noise = imaging::noise;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kPaletteSteps = 1024;
constexpr uint32_t kChannelSalt[3] = {0x68E31DA4u, 0xB5297A4Du, 0x1B56C4E9u};  // blue, green, red

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// The rainbow over one cycle, times the colour: entry m for phase m / 1024.
struct Palette {
  double bgr[kPaletteSteps + 1][3];
  Palette(const Colour& c, double cycles) {
    for (int32_t m = 0; m <= kPaletteSteps; ++m) {
      const double f = cycles * m / kPaletteSteps;
      for (int k = 0; k < 3; ++k)  // k = 0 red, 1 green, 2 blue
        bgr[m][2 - k] = c.bgr[2 - k] * (0.5 + 0.5 * std::cos(kTwoPi * (f - k / 3.0)));
    }
  }
  const double* at(double t) const { return bgr[static_cast<int32_t>(clamp01(t) * kPaletteSteps + 0.5)]; }
};

// The noise sum of a chunk, as the fields read it.
struct NoiseChunk {
  float sum[noise::kChunk];
  void fill(const noise::Plan& plan, int32_t y, int32_t x0, int32_t count) {
    std::fill(sum, sum + count, 0.0f);
    noise::addOctaves(plan, y, x0, count, sum);
  }
};

double maxSide(int32_t width, int32_t height) { return static_cast<double>(std::max(width, height)); }

}  // namespace

bool drawCellNoise(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[13];
  if (!knownBlend(blend)) return false;
  const int32_t cellW = held(v.slot[4], 1, 1000000), cellH = held(v.slot[5], 1, 1000000);
  const uint32_t seed = static_cast<uint32_t>(v.slot[3]);
  const bool perChannel = v.slot[14] != 0;
  const Colour c = colourFromSlots(v, 7);
  paintField(picture, width, height, blend, held(v.slot[6], 0, 100) / 100.0, 1,
             [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
               const int32_t j = y / cellH;
               double colour[3] = {};
               // Cell by cell: its colour once, then its pixels of this chunk.
               for (int32_t i = x0 / cellW, t = 0; t < count; ++i) {
                 for (int k = 0; k < 3; ++k) {
                   const uint32_t s = perChannel ? seed ^ kChannelSalt[k] : seed;
                   colour[k] = c.bgr[k] * (latticeHash(s, i, j) * 0x1.0p-32);
                 }
                 const int32_t end = static_cast<int32_t>(std::min<int64_t>(count, (int64_t{i} + 1) * cellW - x0));
                 for (; t < end; ++t)
                   for (int k = 0; k < 3; ++k) bgr[t][k] = colour[k];
               }
             });
  return true;
}

bool drawPlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[11];
  if (!knownBlend(blend)) return false;
  const double persistence = 0.2 + 0.6 * held(v.slot[4], 0, 500) / 500.0;
  const noise::Plan plan = noise::fractalPlan(noise::Kind::Value, false, noise::shiftNear(maxSide(width, height) * 0.5),
                                              0, persistence, static_cast<uint32_t>(v.slot[3]));
  const Colour c = colourFromSlots(v, 5);
  const bool single = v.slot[12] != 0;
  const Palette palette(c, 1.5);
  const float gain = 2.5f / plan.amplitudeSum;
  paintField(picture, width, height, blend, 1.0, plan.count,
             [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
               NoiseChunk n;
               n.fill(plan, y, x0, count);
               for (int32_t t = 0; t < count; ++t) {
                 const double value = clamp01(0.5 + n.sum[t] * gain);
                 if (single) {
                   for (int k = 0; k < 3; ++k) bgr[t][k] = c.bgr[k] * value;
                 } else {
                   const double* p = palette.at(value);
                   for (int k = 0; k < 3; ++k) bgr[t][k] = p[k];
                 }
               }
             });
  return true;
}

bool drawSinePlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[13];
  if (!knownBlend(blend)) return false;
  const double across = held(v.slot[3], 0, 1000), down = held(v.slot[4], 0, 1000);
  const double rings = held(v.slot[5], 0, 10000) / 10.0;
  const double cycles = 1.0 + held(v.slot[6], 0, 1000) / 50.0;
  // Per column: sin 2πa, sin πa, cos πa.
  double* columns = allocateArray<double>(static_cast<size_t>(width) * 3);
  if (!columns) return false;
  for (int32_t x = 0; x < width; ++x) {
    const double a = across * (x + 0.5) / width;
    columns[x * 3] = std::sin(kTwoPi * a);
    columns[x * 3 + 1] = std::sin(std::numbers::pi * a);
    columns[x * 3 + 2] = std::cos(std::numbers::pi * a);
  }
  static const std::array<double, 4096> sine = [] {
    std::array<double, 4096> table{};
    for (int32_t m = 0; m < 4096; ++m) table[m] = std::sin(kTwoPi * m / 4096.0);
    return table;
  }();
  const Palette palette(colourFromSlots(v, 7), 1.0);
  const double cx = width * 0.5, cy = height * 0.5;
  const double ringsPerPixel = rings / std::hypot(cx, cy);
  paintField(picture, width, height, blend, 1.0, 4, [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
    const double b = down * (y + 0.5) / height;
    const double rowSine = std::sin(kTwoPi * b), rowHalfSine = std::sin(std::numbers::pi * b);
    const double rowHalfCosine = std::cos(std::numbers::pi * b);
    const double dy = y + 0.5 - cy;
    for (int32_t t = 0; t < count; ++t) {
      const int32_t x = x0 + t;
      const double* col = columns + x * 3;
      const double dx = x + 0.5 - cx;
      const double ringPhase = std::sqrt(dx * dx + dy * dy) * ringsPerPixel;
      const double ring = sine[static_cast<size_t>(ringPhase * 4096.0) & 4095];  // ringPhase ≥ 0
      const double value = (col[0] + rowSine + col[1] * rowHalfCosine + col[2] * rowHalfSine + ring) * 0.25;
      const double phase = (0.5 + 0.5 * value) * cycles;  // ≥ 0
      const double* p = palette.at(phase - static_cast<double>(static_cast<int64_t>(phase)));
      for (int k = 0; k < 3; ++k) bgr[t][k] = p[k];
    }
  });
  deallocate(columns);
  return true;
}

bool drawFractalPlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[10];
  if (!knownBlend(blend)) return false;
  const noise::Plan plan = noise::fractalPlan(noise::Kind::Gradient, true, noise::shiftNear(maxSide(width, height) * 0.5),
                                              1, 0.5, static_cast<uint32_t>(v.slot[3]));
  const Colour c = colourFromSlots(v, 4);
  const bool ridges = v.slot[11] != 0;
  const float gain = 2.0f / plan.amplitudeSum;
  paintField(picture, width, height, blend, 1.0, plan.count,
             [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
               NoiseChunk n;
               n.fill(plan, y, x0, count);
               for (int32_t t = 0; t < count; ++t) {
                 double value = clamp01(n.sum[t] * gain);
                 if (ridges) value = 1.0 - value;
                 for (int k = 0; k < 3; ++k)
                   bgr[t][k] = value <= 0.5 ? c.bgr[k] * 2.0 * value : c.bgr[k] + (255.0 - c.bgr[k]) * (2.0 * value - 1.0);
               }
             });
  return true;
}

bool drawPerlinNoise(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  const int32_t blend = v.slot[12];
  if (!knownBlend(blend)) return false;
  const bool turbulence = v.slot[13] != 0;
  const double spacing = held(v.slot[4], 1, 1000) / 100.0 * maxSide(width, height);
  const noise::Plan plan = noise::fractalPlan(noise::Kind::Gradient, turbulence, noise::shiftNear(spacing), 1,
                                              held(v.slot[5], 0, 100) / 100.0, static_cast<uint32_t>(v.slot[3]));
  const Colour c = colourFromSlots(v, 6);
  const float gain = (turbulence ? 2.0f : 0.875f) / plan.amplitudeSum;
  const float offset = turbulence ? 0.0f : 0.5f;
  paintField(picture, width, height, blend, 1.0, plan.count,
             [&](int32_t y, int32_t x0, int32_t count, double (*bgr)[3]) {
               NoiseChunk n;
               n.fill(plan, y, x0, count);
               for (int32_t t = 0; t < count; ++t) {
                 const double value = clamp01(offset + n.sum[t] * gain);
                 for (int k = 0; k < 3; ++k) bgr[t][k] = c.bgr[k] * value;
               }
             });
  return true;
}

}  // namespace rvl::fxscript
