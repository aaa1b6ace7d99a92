// The octave sums of gradient and value noise, a chunk of a row at a time (noise_rows.h).
//
// A row of one octave walks its cells left to right: the four corner hashes of a cell
// (two of them shared with the cell before) fix the cell's terms, and the pixels inside
// it run through one straight loop the compiler turns into vector code. The loops are
// built twice, for the baseline instruction set and for AVX2 (picked once, at the first
// call, when the processor has it); both do the same operations on every pixel in the
// same order, so they give the same sums.
#include "external/imaging/noise_rows.h"

#include <algorithm>
#include <cmath>

namespace rvl::imaging::noise {

namespace {

constexpr float kGradientX[8] = {1, -1, 0, 0, 1, -1, 1, -1};
constexpr float kGradientY[8] = {0, 0, 1, -1, 1, 1, -1, -1};

float unitValue(uint32_t hash) { return static_cast<float>(hash >> 8) * 0x1.0p-24f - 0.5f; }  // −0.5..0.5

// One octave of gradient noise over pixels x0 .. end − 1 of row y.
template <bool Absolute>
[[gnu::always_inline]] inline void gradientOctave(const Octave& o, int32_t y, int32_t x0, int32_t end, float* sum) {
  const int32_t shift = o.shift;
  const int32_t mask = (1 << shift) - 1;
  const float inverse = 1.0f / static_cast<float>(1 << shift);
  const int32_t j = y >> shift;
  const float fy = (static_cast<float>(y & mask) + 0.5f) * inverse;
  const float fy1 = fy - 1.0f;
  const float sy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
  const float amplitude = o.amplitude;
  int32_t i = x0 >> shift;
  uint32_t left0 = latticeHash(o.seed, i, j) >> 29, left1 = latticeHash(o.seed, i, j + 1) >> 29;
  for (int32_t x = x0; x < end; ++i) {
    const uint32_t right0 = latticeHash(o.seed, i + 1, j) >> 29, right1 = latticeHash(o.seed, i + 1, j + 1) >> 29;
    // g·(fx, fy) = gx fx + gy fy: the fy part is fixed along the row.
    const float ax = kGradientX[left0], ac = kGradientY[left0] * fy;
    const float bx = kGradientX[right0], bc = kGradientY[right0] * fy;
    const float cx = kGradientX[left1], cc = kGradientY[left1] * fy1;
    const float dx = kGradientX[right1], dc = kGradientY[right1] * fy1;
    const int32_t cellStart = i << shift;
    const int32_t cellEnd = static_cast<int32_t>(std::min<int64_t>(end, int64_t{cellStart} + mask + 1));
    float* out = sum + (x - x0);
    const int32_t count = cellEnd - x;
    const float first = static_cast<float>(x - cellStart) + 0.5f;
    for (int32_t t = 0; t < count; ++t) {
      const float fx = (first + static_cast<float>(t)) * inverse;
      const float fx1 = fx - 1.0f;
      const float sx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
      const float a = ax * fx + ac, b = bx * fx1 + bc;
      const float c = cx * fx + cc, d = dx * fx1 + dc;
      const float top = a + sx * (b - a);
      const float bottom = c + sx * (d - c);
      const float n = top + sy * (bottom - top);
      out[t] += amplitude * (Absolute ? std::fabs(n) : n);
    }
    x = cellEnd;
    left0 = right0;
    left1 = right1;
  }
}

// One octave of value noise over pixels x0 .. end − 1 of row y.
template <bool Absolute>
[[gnu::always_inline]] inline void valueOctave(const Octave& o, int32_t y, int32_t x0, int32_t end, float* sum) {
  const int32_t shift = o.shift;
  const int32_t mask = (1 << shift) - 1;
  const float inverse = 1.0f / static_cast<float>(1 << shift);
  const int32_t j = y >> shift;
  const float fy = (static_cast<float>(y & mask) + 0.5f) * inverse;
  const float sy = fy * fy * (3.0f - 2.0f * fy);
  const float amplitude = o.amplitude;
  int32_t i = x0 >> shift;
  // The value along the cell's left and right edge at this row.
  float left = 0;
  {
    const float v0 = unitValue(latticeHash(o.seed, i, j)), v1 = unitValue(latticeHash(o.seed, i, j + 1));
    left = v0 + sy * (v1 - v0);
  }
  for (int32_t x = x0; x < end; ++i) {
    const float v0 = unitValue(latticeHash(o.seed, i + 1, j)), v1 = unitValue(latticeHash(o.seed, i + 1, j + 1));
    const float right = v0 + sy * (v1 - v0);
    const int32_t cellStart = i << shift;
    const int32_t cellEnd = static_cast<int32_t>(std::min<int64_t>(end, int64_t{cellStart} + mask + 1));
    float* out = sum + (x - x0);
    const int32_t count = cellEnd - x;
    const float first = static_cast<float>(x - cellStart) + 0.5f;
    const float span = right - left;
    for (int32_t t = 0; t < count; ++t) {
      const float fx = (first + static_cast<float>(t)) * inverse;
      const float sx = fx * fx * (3.0f - 2.0f * fx);
      const float n = left + sx * span;
      out[t] += amplitude * (Absolute ? std::fabs(n) : n);
    }
    x = cellEnd;
    left = right;
  }
}

[[gnu::always_inline]] inline void octaves(const Plan& plan, int32_t y, int32_t x0, int32_t count, float* sum) {
  const int32_t end = x0 + count;
  for (int32_t k = 0; k < plan.count; ++k) {
    const Octave& o = plan.octave[k];
    if (plan.kind == Kind::Gradient) {
      if (plan.absolute)
        gradientOctave<true>(o, y, x0, end, sum);
      else
        gradientOctave<false>(o, y, x0, end, sum);
    } else {
      if (plan.absolute)
        valueOctave<true>(o, y, x0, end, sum);
      else
        valueOctave<false>(o, y, x0, end, sum);
    }
  }
}

void octavesBaseline(const Plan& plan, int32_t y, int32_t x0, int32_t count, float* sum) {
  octaves(plan, y, x0, count, sum);
}

__attribute__((target("avx2"))) void octavesAvx2(const Plan& plan, int32_t y, int32_t x0, int32_t count,
                                                 float* sum) {
  octaves(plan, y, x0, count, sum);
}

bool baselineOnly = false;

}  // namespace

Plan fractalPlan(Kind kind, bool absolute, int32_t firstShift, int32_t lastShift, double persistence,
                 uint32_t seed) noexcept {
  Plan plan;
  plan.kind = kind;
  plan.absolute = absolute;
  firstShift = std::clamp(firstShift, 0, kMaxShift);
  lastShift = std::clamp(lastShift, 0, firstShift);
  const double p = std::isnan(persistence) ? 0.0 : std::clamp(persistence, 0.0, 1.0);
  double amplitude = 1.0, total = 0.0;
  for (int32_t shift = firstShift; shift >= lastShift && plan.count < kMaxOctaves; --shift) {
    if (plan.count > 0 && amplitude < total / 1024.0) break;
    plan.octave[plan.count] = {shift, static_cast<float>(amplitude),
                               seed + static_cast<uint32_t>(plan.count) * 0x9E3779B9u};
    ++plan.count;
    total += amplitude;
    amplitude *= p;
  }
  for (int32_t k = 0; k < plan.count; ++k) plan.amplitudeSum += plan.octave[k].amplitude;
  return plan;
}

int32_t shiftNear(double wavelength) noexcept {
  if (!(wavelength >= 1.5)) return 1;
  return std::clamp(static_cast<int32_t>(std::lround(std::log2(std::min(wavelength, 1e12)))), 1, kMaxShift);
}

void addOctaves(const Plan& plan, int32_t y, int32_t x0, int32_t count, float* sum) noexcept {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && !baselineOnly)
    octavesAvx2(plan, y, x0, count, sum);
  else
    octavesBaseline(plan, y, x0, count, sum);
}

namespace testing {
void useBaselineOnly(bool baseline) noexcept { baselineOnly = baseline; }
}  // namespace testing

}  // namespace rvl::imaging::noise
