// The imaging library's generated pictures: coloured noise, Hugo Elias's noise and
// Perlin's noise, against their descriptions (pixels worked out here in double
// precision), their seeds, their argument checks and the band runner.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "external/imaging/generators.h"
#include "external/imaging/library.h"
#include "external/imaging/noise_rows.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {
namespace {

using Bytes = std::vector<uint8_t>;

// Fills the buffer from a linear congruential sequence, taking each byte from bits 23 to 30 of the
// running state, so equal seeds give equal starting pictures.
Bytes pictureOf(size_t bytes, uint32_t seed) {
  Bytes b(bytes);
  for (uint8_t& v : b) {
    seed = seed * 1103515245u + 12345u;
    v = uint8_t(seed >> 23);
  }
  return b;
}

// Runs the generator on a tightly packed one-byte plane whose pitch equals its width, and expects
// success. The plane is returned even when the call fails, so a failure also shows in the caller's
// comparison.
Bytes hugo(int w, int h, int octaves, double zoom, double persistence, uint32_t seed) {
  Bytes plane(size_t(w) * h);
  EXPECT_EQ(ISE3GenerateHugoNoise(plane.data(), w, h, w, octaves, zoom, persistence, seed), 1u);
  return plane;
}

Bytes perlin(int w, int h, double persistence, uint32_t seed) {
  Bytes plane(size_t(w) * h);
  EXPECT_EQ(ISE3GeneratePerlinNoise(plane.data(), w, h, w, persistence, seed), 1u);
  return plane;
}

// Works on a copy of start, which must hold w × h three-byte pixels; the pitch is w * 3, with no
// row padding.
Bytes coloured(const Bytes& start, int w, int h, uint32_t colour, int amount, int mode, uint32_t seed) {
  Bytes out = start;
  EXPECT_EQ(ISE3GenerateColoredNoise(out.data(), w, h, w * 3, colour, amount, mode, seed), 1u);
  return out;
}

// Clamps to 0..255 and rounds halves up: 127.5 gives 128, −3 gives 0 and 300 gives 255.
int byteOf(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : int(std::floor(v + 0.5)); }

// ---- references from the descriptions in generators.h and noise_rows.h ----

// One pixel of Perlin noise, in double precision.
int perlinReference(int w, int h, int x, int y, double persistence, uint32_t seed) {
  static constexpr double gx[8] = {1, -1, 0, 0, 1, -1, 1, -1}, gy[8] = {0, 0, 1, -1, 1, 1, -1, -1};
  // The coarsest octave's shift comes from half the larger side. For 70 × 45, log2(35) ≈ 5.13
  // rounds to 5, so the octaves use spacings 32, 16, 8, 4 and 2, and the loop ends once the shift
  // would reach 0.
  const int first = int(std::lround(std::log2(std::max(w, h) / 2.0)));
  double sum = 0, total = 0, amplitude = 1;
  for (int k = 0, shift = first; shift >= 1 && k < 16; ++k, --shift) {
    // An octave whose amplitude is below 1/1024 of the amplitudes so far is dropped, along with
    // every octave after it. With persistence 0 the second amplitude is 0, so only one octave
    // counts.
    if (k > 0 && amplitude < total / 1024) break;
    // Each octave gets its own seed, so the octaves don't share one lattice.
    const uint32_t s = seed + uint32_t(k) * 0x9E3779B9u;
    const double spacing = std::ldexp(1.0, shift);
    // i and j pick the lattice cell, and fx and fy place the pixel's centre within it in 0..1. At
    // shift 5, x = 31 gives i = 0 and fx = 31.5 / 32, while x = 32 starts cell 1 with fx = 0.5 /
    // 32.
    const int i = x >> shift, j = y >> shift;
    const double fx = (x - i * spacing + 0.5) / spacing, fy = (y - j * spacing + 0.5) / spacing;
    auto dot = [&](int di, int dj) {
      // The hash's top three bits choose one of the eight gradients in gx and gy.
      const uint32_t g = latticeHash(s, i + di, j + dj) >> 29;
      return gx[g] * (fx - di) + gy[g] * (fy - dj);
    };
    // 6f⁵ − 15f⁴ + 10f³, which runs from 0 at f = 0 to 1 at f = 1.
    auto fade = [](double f) { return f * f * f * (f * (f * 6 - 15) + 10); };
    const double top = dot(0, 0) + fade(fx) * (dot(1, 0) - dot(0, 0));
    const double bottom = dot(0, 1) + fade(fx) * (dot(1, 1) - dot(0, 1));
    sum += amplitude * (top + fade(fy) * (bottom - top));
    total += amplitude;
    amplitude *= persistence;
  }
  // Dividing by total keeps the octave sum on the scale of a single octave, whatever the
  // persistence. The factor 1.75 spreads it over the byte range around the middle value 127.5.
  return byteOf(127.5 + 127.5 * 1.75 * sum / total);
}

// One pixel of Hugo Elias's noise, in double precision.
int hugoReference(int x, int y, int octaves, double zoom, double persistence, uint32_t seed) {
  auto N = [](uint32_t s, int64_t i, int64_t j) {
    // Maps the hash to −1..1 by dividing it by 2^31 and subtracting 1.
    return latticeHash(s, int32_t(i), int32_t(j)) / 2147483648.0 - 1.0;
  };
  // A 3 × 3 average of lattice values, weighted 1/4 at the centre, 1/8 at each of the four edge
  // neighbours and 1/16 at each of the four corners; the weights sum to 1.
  auto smooth = [&](uint32_t s, int64_t i, int64_t j) {
    double v = N(s, i, j) / 4;
    for (int d : {-1, 1}) v += (N(s, i + d, j) + N(s, i, j + d)) / 8;
    for (int a : {-1, 1})
      for (int b : {-1, 1}) v += N(s, i + a, j + b) / 16;
    return v;
  };
  auto weight = [](double f) {
    // The fraction is first rounded to a step of 1/1024, then eased from 0 to 1 by a cosine.
    const double m = std::floor(f * 1024 + 0.5);
    return (1 - std::cos(std::numbers::pi * m / 1024)) / 2;
  };
  double sum = 0, total = 0, amplitude = 1;
  for (int k = 0; k < octaves; ++k) {
    // Spacing starts at 1 + 16·zoom and halves with each octave; once it falls below one pixel,
    // the remaining octaves are skipped. With zoom 0.1 the spacings are 2.6, 1.3 and then 0.65, so
    // asking for three octaves gives two.
    const double spacing = (1 + 16 * zoom) / std::ldexp(1.0, k);
    if (spacing < 1) break;
    const uint32_t s = seed + uint32_t(k) * 0x9E3779B9u;
    // u and v are the pixel centres in lattice units, and i and j the lattice point at or below
    // them, held in 64 bits before being narrowed for the hash.
    const double u = (x + 0.5) / spacing, v = (y + 0.5) / spacing;
    const int64_t i = int64_t(std::floor(u)), j = int64_t(std::floor(v));
    const double cx = weight(u - i), cy = weight(v - j);
    const double a = smooth(s, i, j) + cx * (smooth(s, i + 1, j) - smooth(s, i, j));
    const double b = smooth(s, i, j + 1) + cx * (smooth(s, i + 1, j + 1) - smooth(s, i, j + 1));
    sum += amplitude * (a + cy * (b - a));
    total += amplitude;
    amplitude *= persistence;
  }
  // Same normalisation as the Perlin reference, with a spread of 2.5 instead of 1.75.
  return byteOf(127.5 + 127.5 * 2.5 * sum / total);
}

TEST(ImagingGenerators, PerlinNoiseFollowsItsDescription) {
  const int w = 70, h = 45;
  for (double p : {0.0, 0.5, 1.0}) {
    const Bytes plane = perlin(w, h, p, 11);
    // The sampled points include both corners and both sides of the first lattice line, at x = 31
    // and 32.
    for (auto [x, y] : {std::pair{0, 0}, {69, 44}, {31, 17}, {32, 16}, {5, 40}, {64, 1}})
      EXPECT_NEAR(plane[size_t(y) * w + x], perlinReference(w, h, x, y, p, 11), 1) << p << " at " << x << "," << y;
  }
  // Persistence is held to 0..1.
  EXPECT_EQ(perlin(w, h, -3, 11), perlin(w, h, 0, 11));
  // Persistence above 1 must give exactly the persistence-1 plane.
  EXPECT_EQ(perlin(w, h, 7, 11), perlin(w, h, 1, 11));
}

TEST(ImagingGenerators, HugoNoiseFollowsItsDescription) {
  struct Case {
    int octaves;
    double zoom, persistence;
  };
  const int w = 40, h = 30;
  // The last case has zoom 0.1, where the spacing falls below a pixel after two octaves, so the
  // octave limit set by spacing is tested as well as the one set by count.
  for (const Case& c : {Case{1, 0.0, 0.5}, Case{4, 2.5, 0.5}, Case{6, 10.0, 0.9}, Case{3, 0.1, 0.2}}) {
    const Bytes plane = hugo(w, h, c.octaves, c.zoom, c.persistence, 5);
    for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {17, 3}, {20, 15}, {8, 26}})
      EXPECT_NEAR(plane[size_t(y) * w + x], hugoReference(x, y, c.octaves, c.zoom, c.persistence, 5), 1)
          << c.octaves << " " << c.zoom << " at " << x << "," << y;
  }
  // Octaves, zoom and persistence are held to their ranges.
  EXPECT_EQ(hugo(w, h, 0, 3, 0.5, 5), hugo(w, h, 1, 3, 0.5, 5));
  // Asking for 99 octaves must give what 16 gives, just as 0 octaves gives what 1 gives.
  EXPECT_EQ(hugo(w, h, 99, 3, 0.5, 5), hugo(w, h, 16, 3, 0.5, 5));
  // Negative zoom acts as zoom 0, which means a spacing of one pixel and so a single octave.
  EXPECT_EQ(hugo(w, h, 3, -4, 0.5, 5), hugo(w, h, 3, 0, 0.5, 5));
  EXPECT_EQ(hugo(w, h, 3, 3, 1.5, 5), hugo(w, h, 3, 3, 1, 5));
}

// More persistence brings more fine detail: neighbours differ more.
TEST(ImagingGenerators, PersistenceRoughensThePlane) {
  // Mean absolute difference between horizontal neighbours. Pairs where i is a multiple of w
  // straddle two rows and are skipped. Dividing by the plane's size rather than by the pair count
  // only rescales both sides of the comparison.
  auto roughness = [](const Bytes& plane, int w) {
    double sum = 0;
    for (size_t i = 1; i < plane.size(); ++i)
      if (i % w) sum += std::abs(plane[i] - plane[i - 1]);
    return sum / plane.size();
  };
  const int w = 128, h = 96;
  // Persistence 0.9 must more than double the roughness of persistence 0, which keeps only the
  // coarsest octave.
  EXPECT_LT(roughness(perlin(w, h, 0, 3), w) * 2, roughness(perlin(w, h, 0.9, 3), w));
  EXPECT_LT(roughness(hugo(w, h, 5, 4, 0, 3), w) * 2, roughness(hugo(w, h, 5, 4, 0.9, 3), w));
}

TEST(ImagingGenerators, SeedsRepeatTheirPictureAndOthersDiffer) {
  const int w = 33, h = 21;
  // Three bytes per pixel, for the coloured-noise calls; the noise planes don't use it.
  const Bytes start = pictureOf(size_t(w) * h * 3, 1);
  const std::function<Bytes(uint32_t)> calls[] = {
      [&](uint32_t s) { return perlin(w, h, 0.5, s); },
      [&](uint32_t s) { return hugo(w, h, 4, 1, 0.5, s); },
      [&](uint32_t s) { return coloured(start, w, h, 0x2080F0, 60, 0, s); },
      [&](uint32_t s) { return coloured(start, w, h, 0x2080F0, 60, 1, s); },
      [&](uint32_t s) { return coloured(start, w, h, 0x2080F0, 60, 2, s); },
  };
  // Each generator must repeat itself byte for byte with seed 7 and give a different picture with
  // seed 8.
  for (size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(calls[i](7), calls[i](7)) << i;
    EXPECT_NE(calls[i](7), calls[i](8)) << i;
  }
}

// Coloured noise, mode by mode: amount 0 keeps every pixel; speckle at 100 paints every
// pixel the colour and at 50 about half of them; tint moves each channel towards the
// colour and no further; grain moves each channel by at most its colour channel.
TEST(ImagingGenerators, ColouredNoiseModes) {
  const int w = 64, h = 64;
  const Bytes start = pictureOf(size_t(w) * h * 3, 3);
  // Packed with the first channel in the low byte, so pixels painted at amount 100 read 200, 40,
  // 0.
  const uint32_t colour = 200 | 40u << 8 | 0u << 16;
  for (int mode : {0, 1, 2}) {
    EXPECT_EQ(coloured(start, w, h, colour, 0, mode, 9), start) << mode;
    // Negative amounts act as 0 and amounts above 100 act as 100, in every mode.
    EXPECT_EQ(coloured(start, w, h, colour, -20, mode, 9), start) << mode;
    EXPECT_EQ(coloured(start, w, h, colour, 150, mode, 9), coloured(start, w, h, colour, 100, mode, 9)) << mode;
  }
  const Bytes all = coloured(start, w, h, colour, 100, 0, 9);
  for (size_t i = 0; i < all.size(); i += 3) ASSERT_EQ((std::array<int, 3>{all[i], all[i + 1], all[i + 2]}),
                                                       (std::array<int, 3>{200, 40, 0}));
  const Bytes half = coloured(start, w, h, colour, 50, 0, 9);
  int painted = 0;
  for (size_t i = 0; i < half.size(); i += 3) painted += half[i] != start[i] || half[i + 1] != start[i + 1] || half[i + 2] != start[i + 2];
  // About half of the 4096 pixels must change: 2048, give or take 204. A pixel whose start value
  // already equals the colour counts as unchanged.
  EXPECT_NEAR(painted, w * h / 2, w * h / 20);

  const int c[3] = {200, 40, 0};
  const Bytes tint = coloured(start, w, h, colour, 100, 1, 9);
  int moved = 0;
  for (size_t i = 0; i < tint.size(); ++i) {
    const int from = start[i], to = c[i % 3], got = tint[i];
    // Each tinted byte lies between its start value and the colour's channel, so tinting never
    // overshoots the colour.
    ASSERT_GE(got, std::min(from, to)) << i;
    ASSERT_LE(got, std::max(from, to)) << i;
    moved += got != from;
  }
  // More than half of the bytes must actually move, so a tint that changed nothing can't pass.
  EXPECT_GT(moved, int(tint.size()) / 2);

  const Bytes grain = coloured(start, w, h, colour, 100, 2, 9);
  // The extra 1 allows for rounding; the colour's third channel is 0, so that channel may move by
  // at most 1.
  for (size_t i = 0; i < grain.size(); ++i) ASSERT_LE(std::abs(grain[i] - start[i]), c[i % 3] + 1) << i;
  // With colour 0, grain has nothing to add, so the picture must come back unchanged.
  EXPECT_EQ(coloured(start, w, h, 0, 100, 2, 9), start);
}

TEST(ImagingGenerators, BadArgumentsFailAndTouchNothing) {
  // Both buffers start at 77, so any write by a failing call shows. 64 bytes is an 8 × 8 plane and
  // 192 bytes an 8 × 8 three-byte picture.
  Bytes plane(64, 77), rgb(64 * 3, 77);
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<uint32_t()> call;
  };
  // A pitch of 7 is shorter than the 8-byte plane row and 23 shorter than the 24-byte rgb row;
  // only modes 0, 1 and 2 are accepted.
  const Case cases[] = {
      {"perlin null", [&] { return ISE3GeneratePerlinNoise(nullptr, 8, 8, 8, 0.5, 1); }},
      {"perlin width 0", [&] { return ISE3GeneratePerlinNoise(plane.data(), 0, 8, 8, 0.5, 1); }},
      {"perlin pitch", [&] { return ISE3GeneratePerlinNoise(plane.data(), 8, 8, 7, 0.5, 1); }},
      {"perlin NaN", [&] { return ISE3GeneratePerlinNoise(plane.data(), 8, 8, 8, nan, 1); }},
      {"hugo null", [&] { return ISE3GenerateHugoNoise(nullptr, 8, 8, 8, 3, 1, 0.5, 1); }},
      {"hugo height 0", [&] { return ISE3GenerateHugoNoise(plane.data(), 8, 0, 8, 3, 1, 0.5, 1); }},
      {"hugo NaN zoom", [&] { return ISE3GenerateHugoNoise(plane.data(), 8, 8, 8, 3, nan, 0.5, 1); }},
      {"hugo NaN persistence", [&] { return ISE3GenerateHugoNoise(plane.data(), 8, 8, 8, 3, 1, nan, 1); }},
      {"coloured null", [&] { return ISE3GenerateColoredNoise(nullptr, 8, 8, 24, 0xFF, 50, 0, 1); }},
      {"coloured pitch", [&] { return ISE3GenerateColoredNoise(rgb.data(), 8, 8, 23, 0xFF, 50, 0, 1); }},
      {"coloured mode 3", [&] { return ISE3GenerateColoredNoise(rgb.data(), 8, 8, 24, 0xFF, 50, 3, 1); }},
      {"coloured mode -1", [&] { return ISE3GenerateColoredNoise(rgb.data(), 8, 8, 24, 0xFF, 50, -1, 1); }},
  };
  for (const Case& c : cases) {
    // Cleared first, so a kBadArgument left by an earlier case can't satisfy the check below.
    setLastError(kNoError);
    EXPECT_EQ(c.call(), 0u) << c.what;
    EXPECT_EQ(IS3GetLastError(), kBadArgument) << c.what;
    EXPECT_EQ(plane, Bytes(64, 77)) << c.what;
    EXPECT_EQ(rgb, Bytes(64 * 3, 77)) << c.what;
  }
}

// The calls hand their rows to the installed band runner: bands of any size, run in any
// order, give the same bytes.
TEST(ImagingGenerators, RowsMayRunInAnyOrder) {
  // 37 rows isn't a multiple of the replacement runner's band of 3, so its last band is a single
  // row.
  const int w = 300, h = 37;  // more than one chunk of 256 per row
  const Bytes start = pictureOf(size_t(w) * h * 3, 5);
  auto everything = [&] {
    std::vector<Bytes> out = {perlin(w, h, 0.6, 4), hugo(w, h, 5, 0.5, 0.7, 4)};
    for (int mode : {0, 1, 2}) out.push_back(coloured(start, w, h, 0x40C0FF, 70, mode, 4));
    return out;
  };
  const auto inOrder = everything();
  // The replacement runner calls the body on bands of three rows from the bottom up. For 37 rows
  // that is [34, 37), [31, 34) and so on down to [0, 1), where max clamps the start at 0.
  // setBandRunner returns the runner it replaces.
  const BandRunner engineRunner = setBandRunner([](int64_t rows, int64_t, void* context, BandBody body) noexcept {
    for (int64_t end = rows; end > 0; end -= 3) body(context, std::max<int64_t>(0, end - 3), end);
  });
  const auto backwards = everything();
  // The previous runner is restored before comparing, so later tests run with it.
  setBandRunner(engineRunner);
  EXPECT_EQ(backwards, inOrder);
}

// A row's octave sum does not depend on where its chunks start.
TEST(ImagingGenerators, OctaveSumsDoNotDependOnTheChunks) {
  for (noise::Kind kind : {noise::Kind::Gradient, noise::Kind::Value})
    for (bool absolute : {false, true}) {
      const noise::Plan plan = noise::fractalPlan(kind, absolute, 7, 0, 0.6, 99);
      // These arguments must give a plan of eight octaves.
      ASSERT_EQ(plan.count, 8);
      std::vector<float> whole(256, 0.0f), pieces(256, 0.0f);
      noise::addOctaves(plan, 77, 1000, 256, whole.data());
      // The same 256 samples from 1000 on, added in chunks of 37 (the last is 34). Both buffers
      // start at zero and must match bit for bit.
      for (int x = 0; x < 256; x += 37) noise::addOctaves(plan, 77, 1000 + x, std::min(37, 256 - x), pieces.data() + x);
      EXPECT_EQ(whole, pieces);
    }
  // The vector loops for the processor's wider registers give the same sums.
  const noise::Plan plan = noise::fractalPlan(noise::Kind::Gradient, false, 9, 0, 0.7, 3);
  std::vector<float> wide(256, 0.0f), baseline(256, 0.0f);
  noise::addOctaves(plan, 5, 77, 256, wide.data());
  // Forces the baseline loop for the second run, then restores the setting so later tests keep the
  // wide loops.
  noise::testing::useBaselineOnly(true);
  noise::addOctaves(plan, 5, 77, 256, baseline.data());
  noise::testing::useBaselineOnly(false);
  EXPECT_EQ(wide, baseline);
  // Octaves stop where their amplitude could no longer move a byte.
  EXPECT_EQ(noise::fractalPlan(noise::Kind::Gradient, false, 12, 1, 0.0, 1).count, 1);
  EXPECT_EQ(noise::fractalPlan(noise::Kind::Gradient, false, 12, 1, 0.5, 1).count, 10);  // 2^-10 < 2 / 1024
  EXPECT_EQ(noise::fractalPlan(noise::Kind::Gradient, false, 12, 1, 0.25, 1).count, 5);  // 4^-5 < (4 / 3) / 1024
  EXPECT_EQ(noise::shiftNear(3000), 12);
  EXPECT_EQ(noise::shiftNear(0), 1);
  // 0 and NaN, which have no finite base-2 logarithm, both give shift 1.
  EXPECT_EQ(noise::shiftNear(std::nan("")), 1);
}

}  // namespace
}  // namespace rvl::imaging
