// The generated pictures of generators.h: coloured noise, Hugo Elias's noise and Perlin's
// gradient noise. Each adapter checks its view and arguments, then runs its rows through
// the band runner; a row depends only on its own coordinates and the seed.
#include "external/imaging/generators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "external/imaging/image_view.h"
#include "external/imaging/noise_rows.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

namespace {


// The nearest byte, halves up, clamped to 0..255.
uint8_t toByte(double v) {
  // Written as !(v > 0) so that NaN also gives 0.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

// A value in [0, 1) for pixel (x, y) and one purpose (salt).
double unitAt(uint32_t seed, uint32_t salt, int64_t x, int64_t y) {
  // Scaling the 32-bit hash by 2^−32 puts it in [0, 1); the coordinates are cut to 32 bits first.
  return latticeHash(seed ^ salt, static_cast<int32_t>(x), static_cast<int32_t>(y)) * 0x1.0p-32;
}

// Salting the seed per purpose gives the speckle draw and each channel's grain draw of one pixel
// separate hashes.
constexpr uint32_t kSpeckleSalt = 0x5BD1E995u;
constexpr uint32_t kChannelSalt[3] = {0x68E31DA4u, 0xB5297A4Du, 0x1B56C4E9u};

void colouredNoiseKernel(ImageView image, const uint8_t colour[3], double p, int32_t mode, uint32_t seed) {
  // Each row writes only its own pixels and every value is hashed from its coordinates, so bands
  // can run in any order with the same bytes.
  eachBand(image.height, image.width, [&](int64_t first, int64_t end) noexcept {
    for (int64_t y = first; y < end; ++y) {
      uint8_t* px = image.row(y);
      for (int64_t x = 0; x < image.width; ++x, px += 3) {
        if (mode == 0) {
          if (unitAt(seed, kSpeckleSalt, x, y) < p) std::copy(colour, colour + 3, px);
        } else if (mode == 1) {
          const double w = unitAt(seed, kSpeckleSalt, x, y) * p;
          // The tint moves each channel by the same fraction w: channel 100, colour 200 and w 0.25
          // give 125.
          for (int c = 0; c < 3; ++c) px[c] = toByte(px[c] + (colour[c] - px[c]) * w);
        } else {
          // Each channel draws its own value, and the colour's byte sets its strength: p 0.5,
          // colour 100 and r 0.75 add 25; a colour byte of 0 leaves that channel alone.
          for (int c = 0; c < 3; ++c)
            px[c] = toByte(px[c] + (2.0 * unitAt(seed, kChannelSalt[c], x, y) - 1.0) * p * colour[c]);
        }
      }
    }
  });
}

// ---- Hugo Elias's noise ----

constexpr int32_t kCosineSteps = 1024;
constexpr double kHugoGain = 2.5;

// (1 − cos(π m / 1024)) / 2 for m = 0 .. 1024.
const std::array<double, kCosineSteps + 1>& cosineWeights() {
  // Built once on first use; the table index is the fraction of a cell times 1024, rounded.
  static const std::array<double, kCosineSteps + 1> table = [] {
    std::array<double, kCosineSteps + 1> t{};
    for (int32_t m = 0; m <= kCosineSteps; ++m) t[m] = (1.0 - std::cos(std::numbers::pi * m / kCosineSteps)) * 0.5;
    return t;
  }();
  return table;
}

struct HugoOctave {
  double spacing;
  double amplitude;
  uint32_t seed;
};

// Lattice value of (i, j), −1..1.
double latticeNoise(uint32_t seed, int64_t i, int64_t j) {
  // Maps the hash range 0 .. 2^32 − 1 onto −1 up to just under 1.
  return latticeHash(seed, static_cast<int32_t>(i), static_cast<int32_t>(j)) * 0x1.0p-31 - 1.0;
}

constexpr int32_t kHugoChunk = 256;
// At spacing 1 a 256-pixel chunk spans 257 cells counted from iLo, which fits in 259.
constexpr int32_t kHugoCells = kHugoChunk + 3;  // lattice cells a chunk can span, spacing ≥ 1

// Adds amplitude × the octave's value to sum[0 .. count − 1], pixels x0 .. of row y.
void hugoOctaveChunk(const HugoOctave& o, const std::array<double, kCosineSteps + 1>& weight, int64_t y,
                     int64_t x0, int32_t count, double* sum) {
  // The pixel centre in lattice units: y 5 at spacing 4 gives v 1.375, cell row 1 and table index
  // 384.
  const double v = (static_cast<double>(y) + 0.5) / o.spacing;
  const double jf = std::floor(v);
  const int64_t j = static_cast<int64_t>(jf);
  const double cy = weight[static_cast<size_t>((v - jf) * kCosineSteps + 0.5)];
  const int64_t iLo = static_cast<int64_t>(std::floor((static_cast<double>(x0) + 0.5) / o.spacing));
  // One cell past the last pixel's cell, so that top[c + 1] and bottom[c + 1] exist for every
  // pixel.
  const int64_t iHi = static_cast<int64_t>(std::floor((static_cast<double>(x0 + count - 1) + 0.5) / o.spacing)) + 1;
  const int32_t cells = static_cast<int32_t>(iHi - iLo + 1);
  // The lattice rows j − 1 .. j + 2 smoothed across ([1 2 1] / 4), then down.
  double across[4][kHugoCells];
  for (int32_t r = 0; r < 4; ++r) {
    // A sliding window of three lattice values, so each cell costs one new hash per row.
    double before = latticeNoise(o.seed, iLo - 1, j - 1 + r);
    double here = latticeNoise(o.seed, iLo, j - 1 + r);
    for (int32_t c = 0; c < cells; ++c) {
      const double after = latticeNoise(o.seed, iLo + c + 1, j - 1 + r);
      across[r][c] = before * 0.25 + here * 0.5 + after * 0.25;
      before = here;
      here = after;
    }
  }
  double top[kHugoCells], bottom[kHugoCells];
  for (int32_t c = 0; c < cells; ++c) {
    // Smoothing the smoothed rows down again gives the 3 × 3 weights: centre 1/4, sides 1/8,
    // corners 1/16; top is lattice row j, bottom row j + 1.
    top[c] = across[0][c] * 0.25 + across[1][c] * 0.5 + across[2][c] * 0.25;
    bottom[c] = across[1][c] * 0.25 + across[2][c] * 0.5 + across[3][c] * 0.25;
  }
  for (int32_t t = 0; t < count; ++t) {
    const double u = (static_cast<double>(x0 + t) + 0.5) / o.spacing;
    const double iF = std::floor(u);
    const int32_t c = static_cast<int32_t>(static_cast<int64_t>(iF) - iLo);
    const double cx = weight[static_cast<size_t>((u - iF) * kCosineSteps + 0.5)];
    // Blends across within the upper and lower rows, then down between them with cy.
    const double a = top[c] + cx * (top[c + 1] - top[c]);
    const double b = bottom[c] + cx * (bottom[c + 1] - bottom[c]);
    sum[t] += o.amplitude * (a + cy * (b - a));
  }
}

void hugoKernel(ImageView plane, int32_t octaves, double zoom, double persistence, uint32_t seed) {
  HugoOctave octave[16];
  int32_t count = 0;
  double amplitude = 1.0, total = 0.0;
  // zoom 0 gives spacing 1 and keeps only octave 0; zoom 1 gives 17, then 8.5, 4.25, 2.125 and
  // 1.0625, so five octaves.
  const double spacing = 1.0 + 16.0 * zoom;
  for (int32_t k = 0; k < octaves; ++k) {
    const double s = std::ldexp(spacing, -k);
    // Spacings halve, so once one drops below 1 every later one does; the first is at least 1, so
    // at least one octave is kept and total is at least 1.
    if (s < 1.0) break;
    // Each octave gets its own seed, so octaves do not repeat one lattice.
    octave[count++] = {s, amplitude, seed + static_cast<uint32_t>(k) * 0x9E3779B9u};
    total += amplitude;
    amplitude *= persistence;
  }
  const double scale = 127.5 * kHugoGain / total;
  const auto& weight = cosineWeights();
  // Gives the band runner width × octaves as the cost of a row, since every octave is computed for
  // every pixel.
  eachBand(plane.height, plane.width * count, [&](int64_t first, int64_t end) noexcept {
    double sum[kHugoChunk];
    for (int64_t y = first; y < end; ++y) {
      uint8_t* out = plane.row(y);
      // Rows are summed in chunks of at most 256 pixels, so the sums and cell arrays fit on the
      // stack whatever the width.
      for (int64_t x0 = 0; x0 < plane.width; x0 += kHugoChunk) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(kHugoChunk, plane.width - x0));
        std::fill(sum, sum + n, 0.0);
        for (int32_t k = 0; k < count; ++k) hugoOctaveChunk(octave[k], weight, y, x0, n, sum);
        for (int32_t t = 0; t < n; ++t) out[x0 + t] = toByte(127.5 + sum[t] * scale);
      }
    }
  });
}

// ---- Perlin's noise ----

constexpr float kPerlinGain = 1.75f;

void perlinKernel(ImageView plane, double persistence, uint32_t seed) {
  // The larger side is halved in double precision before the octave shift is picked.
  const int32_t firstShift = noise::shiftNear(static_cast<double>(std::max(plane.width, plane.height)) * 0.5);
  const noise::Plan plan = noise::fractalPlan(noise::Kind::Gradient, false, firstShift, 1, persistence, seed);
  const float scale = 127.5f * kPerlinGain / plan.amplitudeSum;
  eachBand(plane.height, plane.width * plan.count, [&](int64_t first, int64_t end) noexcept {
    float sum[noise::kChunk];
    for (int64_t y = first; y < end; ++y) {
      uint8_t* out = plane.row(y);
      for (int64_t x0 = 0; x0 < plane.width; x0 += noise::kChunk) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(noise::kChunk, plane.width - x0));
        std::fill(sum, sum + n, 0.0f);
        noise::addOctaves(plan, static_cast<int32_t>(y), static_cast<int32_t>(x0), n, sum);
        for (int32_t t = 0; t < n; ++t) {
          const float v = 127.5f + sum[t] * scale;
          // The same rounding and clamping as toByte, done in float.
          out[x0 + t] = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v + 0.5f);
        }
      }
    }
  });
}

}  // namespace

uint32_t ISE3GenerateColoredNoise(uint8_t* rgb, uint32_t width, uint32_t height, uint32_t pitch, uint32_t colour,
                                  int32_t amount, int32_t mode, uint32_t seed) noexcept {
  const ImageView image = imageView(rgb, width, height, pitch, 3);
  if (!validView(image, kRGB24) || mode < 0 || mode > 2) return badArgument();
  // Unpacks red, green and blue from bytes 0, 1 and 2 of colour.
  const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                        static_cast<uint8_t>(colour >> 16)};
  // Held to 0..100 and then made a fraction: 150 gives 1.0, −5 gives 0.
  colouredNoiseKernel(image, c, std::clamp(amount, 0, 100) / 100.0, mode, seed);
  return 1;
}

uint32_t ISE3GenerateHugoNoise(uint8_t* plane, uint32_t width, uint32_t height, uint32_t pitch, int32_t octaves,
                               double zoom, double persistence, uint32_t seed) noexcept {
  const ImageView view = imageView(plane, width, height, pitch, 1);
  // NaN is refused before clamping because std::clamp passes NaN through unchanged.
  if (!validView(view, kGrey8) || std::isnan(zoom) || std::isnan(persistence)) return badArgument();
  hugoKernel(view, std::clamp(octaves, 1, 16), std::clamp(zoom, 0.0, 1000.0), std::clamp(persistence, 0.0, 1.0),
             seed);
  return 1;
}

uint32_t ISE3GeneratePerlinNoise(uint8_t* plane, uint32_t width, uint32_t height, uint32_t pitch,
                                 double persistence, uint32_t seed) noexcept {
  const ImageView view = imageView(plane, width, height, pitch, 1);
  if (!validView(view, kGrey8) || std::isnan(persistence)) return badArgument();
  perlinKernel(view, std::clamp(persistence, 0.0, 1.0), seed);
  return 1;
}

}  // namespace rvl::imaging
