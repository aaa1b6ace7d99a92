// Added noise and the removal of small defects. The noise is drawn by inverse transform:
// 16 bits of a hash of (key, pixel) pick one of 65536 equally likely quantiles of the
// distribution, tabled once; the defect filters are a conditional 3 × 3 median of our own
// and OpenCV's median for dust and scratches.
#include "external/imaging/noise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kNoiseFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr double kMaxAmount = 255000.0;  // thousandths of a level
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// splitmix64's finaliser: every bit of z mixed into every bit of the result.
constexpr uint64_t mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The generator the noise calls draw their keys from (splitmix64), one per thread.
thread_local uint64_t noiseState = 1;

uint64_t nextNoiseKey() { return mix64(noiseState += kGolden); }

// --- the quantile tables: entry k is the distribution's quantile at (k + 0.5) / 65536 ---

constexpr int kQuantiles = 1 << 16;
double probabilityOf(int k) { return (k + 0.5) / kQuantiles; }

// The standard normal quantile: Acklam's rational approximation, then one Halley step on
// the exact distribution function (through erfc), which leaves an error near 1e-15.
double normalQuantile(double p) {
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01,  -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  constexpr double kLow = 0.02425;
  auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  };
  double x;
  if (p < kLow) {
    x = tail(std::sqrt(-2 * std::log(p)));
  } else if (p > 1 - kLow) {
    x = -tail(std::sqrt(-2 * std::log(1 - p)));
  } else {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  const double e = 0.5 * std::erfc(-x / std::numbers::sqrt2) - p;
  const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

enum class Distribution { Gaussian, Uniform, NegativeExponential, Rayleigh };

struct QuantileTable {
  float values[kQuantiles];
  explicit QuantileTable(Distribution d) {
    for (int k = 0; k < kQuantiles; ++k) {
      const double p = probabilityOf(k);
      double q = 0;
      switch (d) {
        case Distribution::Gaussian: q = normalQuantile(p); break;
        case Distribution::Uniform: q = 2 * p - 1; break;
        // (1 − p, not p, so the table rises with k like the others)
        case Distribution::NegativeExponential: q = -std::log(1 - p) - 1; break;
        case Distribution::Rayleigh: q = std::sqrt(-2 * std::log(1 - p)) - std::sqrt(std::numbers::pi / 2); break;
      }
      values[k] = static_cast<float>(q);
    }
  }
};

const float* quantiles(Distribution d) {
  static const QuantileTable gaussian(Distribution::Gaussian);
  static const QuantileTable uniform(Distribution::Uniform);
  static const QuantileTable exponential(Distribution::NegativeExponential);
  static const QuantileTable rayleigh(Distribution::Rayleigh);
  switch (d) {
    case Distribution::Gaussian: return gaussian.values;
    case Distribution::Uniform: return uniform.values;
    case Distribution::NegativeExponential: return exponential.values;
    case Distribution::Rayleigh: return rayleigh.values;
  }
  return gaussian.values;
}

// Every selected channel of every pixel gets scale × quantile + shift (levels), the
// quantile picked by 16 bits of the pixel's hash: bits 16c .. 16c + 15 for channel c, or
// the lowest 16 for every channel of a monochrome pixel.
uint32_t addNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t pitch,
                  double amount, double mean, uint32_t monochrome, uint32_t channelMask, Distribution d) {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kNoiseFormats) || !(amount >= 0) || !std::isfinite(amount) || !std::isfinite(mean) ||
      channelMask > 15)
    return badArgument();
  const double scale = std::min(amount, kMaxAmount) / 1000.0;
  const double shift = std::clamp(mean, -kMaxAmount, kMaxAmount) / 1000.0;
  const uint32_t channels = selectedChannels(channelMask, bytesPerPixel);
  const float* table = quantiles(d);
  const uint64_t key = nextNoiseKey();
  const int64_t w = view.width, bpp = view.bytesPerPixel;
  const int64_t stripes = stripeCount(view.height, w);
  return forEachStripe(stripes, [&](int64_t s) {
    const RowRange rows = stripeRows(view.height, stripes, s);
    for (int64_t y = rows.first; y < rows.end; ++y) {
      uint8_t* p = view.row(y);
      for (int64_t x = 0; x < w; ++x, p += bpp) {
        const uint64_t hash = mix64(key + uint64_t(y * w + x + 1) * kGolden);
        for (int64_t c = 0; c < bpp; ++c) {
          if (!((channels >> c) & 1u)) continue;
          const uint32_t k = static_cast<uint32_t>(hash >> (monochrome ? 0 : 16 * c)) & 0xFFFFu;
          const double v = std::floor(p[c] + scale * table[k] + shift + 0.5);
          p[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
      }
    }
  });
}

// --- despeckle ---

// The median of nine values: the nineteen exchanges of the known optimal network.
inline uint8_t median9(uint8_t v[9]) {
  auto sort2 = [&](int i, int j) {
    if (v[i] > v[j]) std::swap(v[i], v[j]);
  };
  sort2(1, 2); sort2(4, 5); sort2(7, 8); sort2(0, 1); sort2(3, 4); sort2(6, 7);
  sort2(1, 2); sort2(4, 5); sort2(7, 8); sort2(0, 3); sort2(5, 8); sort2(4, 7);
  sort2(3, 6); sort2(1, 4); sort2(2, 5); sort2(4, 7); sort2(4, 2); sort2(6, 4);
  sort2(4, 2);
  return v[4];
}

// The neighbours of index i of count: the edges mirror, so the neighbour beyond an edge is
// the one on the inner side (on a side of one pixel, the pixel itself).
int64_t before(int64_t i, int64_t count) { return i > 0 ? i - 1 : std::min<int64_t>(1, count - 1); }
int64_t after(int64_t i, int64_t count) { return i + 1 < count ? i + 1 : std::max<int64_t>(count - 2, 0); }

// Rows rows of the despeckled picture from a copy of the original.
template <int Bpp>
void despeckleRows(ConstImageView original, ImageView out, uint32_t channels, RowRange rows) {
  const int64_t w = original.width, h = original.height;
  for (int64_t y = rows.first; y < rows.end; ++y) {
    const uint8_t* lines[3] = {original.row(before(y, h)), original.row(y), original.row(after(y, h))};
    uint8_t* target = out.row(y);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t columns[3] = {before(x, w) * Bpp, x * Bpp, after(x, w) * Bpp};
      for (int c = 0; c < Bpp; ++c) {
        if (!((channels >> c) & 1u)) continue;
        uint8_t v[9];
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) v[j * 3 + i] = lines[j][columns[i] + c];
        const uint8_t low = std::min({v[0], v[1], v[2], v[3], v[5], v[6], v[7], v[8]});
        const uint8_t high = std::max({v[0], v[1], v[2], v[3], v[5], v[6], v[7], v[8]});
        if (v[4] > high || v[4] < low) target[x * Bpp + c] = median9(v);
      }
    }
  }
}

void despeckleStripe(ConstImageView original, ImageView out, uint32_t channels, RowRange rows) {
  switch (original.bytesPerPixel) {
    case 1: return despeckleRows<1>(original, out, channels, rows);
    case 3: return despeckleRows<3>(original, out, channels, rows);
    default: return despeckleRows<4>(original, out, channels, rows);
  }
}
}  // namespace

uint32_t ISE3SetNoiseSeed(uint32_t seed) noexcept {
  noiseState = seed;
  return 1;
}

uint32_t ISE3AddGaussianNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, double amount, double mean, uint32_t reserved,
                              uint32_t monochrome, uint32_t channelMask) noexcept {
  if (reserved != 0) return badArgument();
  return addNoise(image, width, height, bytesPerPixel, pitch, amount, mean, monochrome, channelMask,
                  Distribution::Gaussian);
}

uint32_t ISE3AddUniformNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             uint32_t pitch, double amount, double mean, uint32_t reserved,
                             uint32_t monochrome, uint32_t channelMask) noexcept {
  if (reserved != 0) return badArgument();
  return addNoise(image, width, height, bytesPerPixel, pitch, amount, mean, monochrome, channelMask,
                  Distribution::Uniform);
}

uint32_t ISE3AddNegativeExpNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double amount, uint32_t monochrome,
                                 uint32_t channelMask) noexcept {
  return addNoise(image, width, height, bytesPerPixel, pitch, amount, 0.0, monochrome, channelMask,
                  Distribution::NegativeExponential);
}

uint32_t ISE3AddRayleighNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, double amount, uint32_t monochrome,
                              uint32_t channelMask) noexcept {
  return addNoise(image, width, height, bytesPerPixel, pitch, amount, 0.0, monochrome, channelMask,
                  Distribution::Rayleigh);
}

uint32_t IS3DespeckleImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t channelMask) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kNoiseFormats) || channelMask > 15) return badArgument();
  // The original rows are read while the picture is rewritten: a packed copy of it.
  const int64_t rowBytes = static_cast<int64_t>(view.rowBytes());
  uint8_t* copy = allocateArray<uint8_t>(static_cast<size_t>(rowBytes * view.height));
  if (!copy) {
    setLastError(kOutOfMemory);
    return 0;
  }
  for (int64_t y = 0; y < view.height; ++y) std::memcpy(copy + y * rowBytes, view.row(y), view.rowBytes());
  const ConstImageView original = imageView(copy, view.width, view.height, rowBytes, view.bytesPerPixel);
  const uint32_t channels = selectedChannels(channelMask, bytesPerPixel);
  const int64_t stripes = stripeCount(view.height, rowBytes * 4);
  const uint32_t done = forEachStripe(stripes, [&](int64_t s) {
    despeckleStripe(original, view, channels, stripeRows(view.height, stripes, s));
  });
  deallocate(copy);
  return done;
}

uint32_t ISE3DustAndScratches(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                              uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                              int32_t radius, int32_t threshold, double amount,
                              uint32_t channelMask) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(in, kNoiseFormats) || !validView(out, kNoiseFormats) || overlaps(in, out) || radius < 0 ||
      std::isnan(amount) || channelMask > 15)
    return badArgument();
  if (!medianWithOpenCV(in, out, windowRadius(radius, in, 100))) return 0;
  const int limit = std::clamp(threshold, 0, 255);
  const double share = std::clamp(amount, 0.0, 1.0);
  const uint32_t channels = selectedChannels(channelMask, bytesPerPixel);
  const int64_t rowBytes = static_cast<int64_t>(in.rowBytes()), bpp = in.bytesPerPixel;
  const int64_t stripes = stripeCount(in.height, rowBytes);
  return forEachStripe(stripes, [&](int64_t s) {
    const RowRange rows = stripeRows(in.height, stripes, s);
    for (int64_t y = rows.first; y < rows.end; ++y) {
      const uint8_t* original = in.row(y);
      uint8_t* median = out.row(y);
      for (int64_t i = 0; i < rowBytes; ++i) {
        const int c = original[i], m = median[i];
        if (((channels >> (i % bpp)) & 1u) && std::abs(c - m) > limit)
          median[i] = roundToByte(c + share * (m - c));
        else
          median[i] = static_cast<uint8_t>(c);
      }
    }
  });
}

uint32_t IS3Deinterlace(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, uint32_t mode) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  const uint32_t field = mode & 3u;
  if (!validView(view, kNoiseFormats) || mode > 7 || (field != 1 && field != 2)) return badArgument();
  const bool interpolate = (mode & 4u) != 0;
  const int64_t h = view.height;
  const size_t rowBytes = view.rowBytes();
  // Rows of the other field are never written, so each rebuilt row reads only kept rows.
  for (int64_t y = field == 1 ? 1 : 0; y < h; y += 2) {
    const bool hasAbove = y > 0, hasBelow = y + 1 < h;
    if (!hasAbove && !hasBelow) continue;
    uint8_t* row = view.row(y);
    if (interpolate && hasAbove && hasBelow) {
      const uint8_t* above = view.row(y - 1);
      const uint8_t* below = view.row(y + 1);
      for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>((above[i] + below[i] + 1) >> 1);
    } else {
      std::memcpy(row, view.row(hasAbove ? y - 1 : y + 1), rowBytes);
    }
  }
  return 1;
}

}  // namespace rvl::imaging
