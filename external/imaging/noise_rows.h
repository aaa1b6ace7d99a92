// Imaging library: the octave sums behind the noise generators, row by row (used by
// generators.cpp and by the effect-script library's noise and plasma effects).
//
// Lattice. Octave k has its lattice points 2^shift pixels apart, so cell borders fall
// between whole pixels and every pixel (x, y) is sampled at its centre: the cell is
// (i, j) = (x >> shift, y >> shift) and the place in it (fx, fy) = ((x mod 2^shift) + 0.5,
// (y mod 2^shift) + 0.5) / 2^shift, exact in single precision. Every lattice point takes a
// random value from a hash of the octave's seed and its coordinates, so a pixel depends
// on nothing but its coordinates, the plan and the seed: rows can be made in any order
// and at the same time.
//
// Kinds.
//  - Gradient noise (Perlin): the top three bits of the hash pick the gradient g from
//    (1,0), (−1,0), (0,1), (0,−1), (1,1), (−1,1), (1,−1), (−1,−1); with the fade
//    F(f) = f³(f(6f − 15) + 10), n = lerp(lerp(g00·(fx, fy), g10·(fx − 1, fy), F(fx)),
//    lerp(g01·(fx, fy − 1), g11·(fx − 1, fy − 1), F(fx)), F(fy)), about −1..1.
//  - Value noise: V = (hash >> 8) / 2^24 − 0.5 at the lattice points, blended with the
//    smooth step s(f) = f²(3 − 2f) first down the cell's edges, then across:
//    n = lerp(lerp(V00, V01, s(fy)), lerp(V10, V11, s(fy)), s(fx)), in −0.5..0.5.
// With `absolute` each octave adds |n| instead of n (turbulence).
//
// The sum is Σ amplitude_k × n_k in single precision, octave by octave in plan order,
// pixel by pixel in the same order on every path, so it is the same bytes for any split
// of the rows.
#pragma once

#include <cstdint>

#include "external/imaging/lattice_hash.h"

namespace rvl::imaging::noise {

enum class Kind { Gradient, Value };

inline constexpr int32_t kMaxOctaves = 16;
inline constexpr int32_t kMaxShift = 20;  // lattice points at most 2^20 pixels apart
// The most pixels one addOctaves call takes (a chunk of a row).
inline constexpr int32_t kChunk = 256;

struct Octave {
  int32_t shift;     // lattice spacing 2^shift pixels, 0..kMaxShift
  float amplitude;
  uint32_t seed;
};

struct Plan {
  Kind kind = Kind::Gradient;
  bool absolute = false;
  int32_t count = 0;
  Octave octave[kMaxOctaves] = {};
  float amplitudeSum = 0;  // Σ amplitude over the octaves kept (above 0 when count > 0)
};

// The octaves of fractal noise: octave k (k = 0, 1, …) has spacing 2^(firstShift − k)
// and amplitude persistence^k (persistence held to 0..1; 0^0 = 1) and the seed
// seed + k × 0x9E3779B9. Octaves stop at spacing 2^lastShift (lastShift ≤ firstShift,
// both held to 0..kMaxShift), after kMaxOctaves, and before the first octave whose
// amplitude is below 1/1024 of the sum so far (it could not move a byte by a level).
Plan fractalPlan(Kind kind, bool absolute, int32_t firstShift, int32_t lastShift, double persistence,
                 uint32_t seed) noexcept;

// The shift whose spacing 2^shift is nearest to wavelength pixels (on the log scale),
// held to 1..kMaxShift; NaN and anything below 1.5 give 1.
int32_t shiftNear(double wavelength) noexcept;

// sum[t] += Σ_k amplitude_k × n_k(x0 + t, y) for t = 0 .. count − 1: pixels x0 ..
// x0 + count − 1 of row y (x0, y ≥ 0, count 1..kChunk).
void addOctaves(const Plan& plan, int32_t y, int32_t x0, int32_t count, float* sum) noexcept;

namespace testing {
// Keeps addOctaves on its baseline loops even where the processor has AVX2 (false: back
// to the choice made at the first call). Not to be called while rows are being made.
void useBaselineOnly(bool baseline) noexcept;
}  // namespace testing

}  // namespace rvl::imaging::noise
