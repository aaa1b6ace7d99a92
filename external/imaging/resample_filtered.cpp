// The filtered resizer (geometry.h): the kernels as small functions, one table of their
// supports, one weight builder per axis and one separable pass pair for every filter.
//
// The passes work on four float lanes per pixel whatever the format: grey fills lane 0,
// RGB lanes 0 to 2, RGBA all four with the colours premultiplied by alpha (colour ×
// alpha, exact in float for 8-bit channels). Each band of destination rows keeps a ring
// of horizontally filtered source rows, so a source row is filtered once per band however
// many destination rows use it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "external/imaging/geometry.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

namespace {

// ---- kernels ----

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double boxKernel(double x) { return x >= -0.5 && x < 0.5 ? 1.0 : 0.0; }

double triangleKernel(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// The Mitchell–Netravali cubic family; B = 0 gives Keys' cubic convolution with a = −C.
double cubicBC(double x, double b, double c) {
  x = std::fabs(x);
  if (x < 1.0)
    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
  if (x < 2.0)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
            (8 * b + 24 * c)) /
           6;
  return 0.0;
}

double hammingKernel(double x) {
  return std::fabs(x) < 3.0 ? sinc(x) * (0.54 + 0.46 * std::cos(std::numbers::pi * x / 3)) : 0.0;
}
double hanningKernel(double x) {
  return std::fabs(x) < 3.0 ? sinc(x) * (0.5 + 0.5 * std::cos(std::numbers::pi * x / 3)) : 0.0;
}
double gaussianKernel(double x) { return std::fabs(x) < 2.0 ? std::exp(-2.0 * x * x) : 0.0; }
double bellKernel(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0.0;
}
double lanczos3Kernel(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3) : 0.0; }
double sincKernel(double x) { return std::fabs(x) < 4.0 ? sinc(x) : 0.0; }
double bSplineKernel(double x) { return cubicBC(x, 1, 0); }
double cubic1Kernel(double x) { return cubicBC(x, 0, 1); }
double cubic2Kernel(double x) { return cubicBC(x, 0, 0.75); }
double mitchellKernel(double x) { return cubicBC(x, 1.0 / 3, 1.0 / 3); }
double hermiteKernel(double x) { return cubicBC(x, 0, 0); }
double catromKernel(double x) { return cubicBC(x, 0, 0.5); }

// How a filter builds its weights.
enum class Weights {
  Kernel,   // the kernel, widened by the shrink factor
  Fixed,    // the kernel at its own width (the interpolating resamplers)
  Nearest,  // one source pixel
  Area,     // covered lengths when shrinking, the kernel (triangle) when enlarging
};

struct Filter {
  double (*kernel)(double);
  double support;
  Weights weights;
};

// Indexed by filter code.
constexpr Filter kFilters[kFilterCount] = {
    {boxKernel, 0.5, Weights::Kernel},       {triangleKernel, 1, Weights::Kernel},
    {hammingKernel, 3, Weights::Kernel},     {gaussianKernel, 2, Weights::Kernel},
    {bellKernel, 1.5, Weights::Kernel},      {bSplineKernel, 2, Weights::Kernel},
    {cubic1Kernel, 2, Weights::Kernel},      {cubic2Kernel, 2, Weights::Kernel},
    {lanczos3Kernel, 3, Weights::Kernel},    {mitchellKernel, 2, Weights::Kernel},
    {sincKernel, 4, Weights::Kernel},        {hermiteKernel, 1, Weights::Kernel},
    {hanningKernel, 3, Weights::Kernel},     {catromKernel, 2, Weights::Kernel},
    {boxKernel, 0.5, Weights::Nearest},      {triangleKernel, 1, Weights::Fixed},
    {cubic2Kernel, 2, Weights::Fixed},       {triangleKernel, 1, Weights::Area},
};

// ---- weights of one axis ----

// For every destination pixel: its first source pixel, its number of taps and taps
// weights (slots `stride` apart, unused ones 0). Memory from the library's heap.
struct AxisWeights {
  int64_t* first = nullptr;
  int32_t* count = nullptr;  // taps rounded up to whole groups of four
  int32_t* taps = nullptr;   // taps that carry weight
  float* weight = nullptr;
  int64_t stride = 0;
  int64_t maxCount = 0;

  AxisWeights() = default;
  AxisWeights(const AxisWeights&) = delete;
  AxisWeights& operator=(const AxisWeights&) = delete;
  ~AxisWeights() {
    deallocate(first);
    deallocate(count);
    deallocate(taps);
    deallocate(weight);
  }
};

// The taps of destination pixel i (of m) over source pixels 0..n − 1 into w (room for
// stride values, zeroed) with first source pixel *first; returns the number of taps.
// Taps outside the picture are folded onto the edge pixel; the weights are normalised.
int64_t pixelTaps(const Filter& filter, int64_t i, int64_t n, int64_t m, int64_t stride, double* w,
                  int64_t* first) {
  const double scale = double(n) / double(m);
  const double centre = (double(i) + 0.5) * scale;
  if (filter.weights == Weights::Nearest) {
    // floor((i + 0.5) · n / m) in whole numbers, so a whole-number factor is exact.
    *first = std::min<int64_t>(((2 * i + 1) * n) / (2 * m), n - 1);
    w[0] = 1.0;
    return 1;
  }
  int64_t lo, hi;  // source pixels lo..hi − 1 may carry weight
  if (filter.weights == Weights::Area && scale > 1.0) {
    const double start = double(i) * scale, end = double(i + 1) * scale;
    lo = std::clamp<int64_t>(int64_t(std::floor(start)), 0, n - 1);
    hi = std::clamp<int64_t>(int64_t(std::ceil(end)), lo + 1, n);
    for (int64_t j = lo; j < hi; ++j)
      w[j - lo] = std::max(0.0, std::min(end, double(j + 1)) - std::max(start, double(j)));
  } else {
    const double widen = filter.weights == Weights::Kernel ? std::max(scale, 1.0) : 1.0;
    const double support = filter.support * widen;
    const int64_t from = int64_t(std::floor(centre - support)) - 1;
    const int64_t to = int64_t(std::ceil(centre + support)) + 1;
    lo = std::clamp<int64_t>(from, 0, n - 1);
    hi = std::clamp<int64_t>(to, lo + 1, n);
    for (int64_t j = from; j < to; ++j) {
      const double k = filter.kernel((double(j) + 0.5 - centre) / widen);
      if (k == 0.0) continue;
      w[std::clamp(j, lo, hi - 1) - lo] += k;
    }
  }
  // Drop the zero weights at both ends.
  while (hi - lo > 1 && w[0] == 0.0) {
    std::memmove(w, w + 1, size_t(hi - lo - 1) * sizeof(double));
    w[hi - lo - 1] = 0.0;
    ++lo;
  }
  while (hi - lo > 1 && w[hi - lo - 1] == 0.0) --hi;
  double sum = 0.0;
  for (int64_t k = 0; k < hi - lo; ++k) sum += w[k];
  if (std::fabs(sum) < 1e-12) {
    // (a kernel can only cancel itself out at a pathological scale: take the nearest)
    std::fill(w, w + stride, 0.0);
    *first = std::clamp<int64_t>(int64_t(centre), 0, n - 1);
    w[0] = 1.0;
    return 1;
  }
  for (int64_t k = 0; k < hi - lo; ++k) w[k] /= sum;
  *first = lo;
  return hi - lo;
}

// The most taps any destination pixel can need along an axis.
int64_t tapBound(const Filter& filter, int64_t n, int64_t m) {
  if (filter.weights == Weights::Nearest) return 1;
  const double scale = double(n) / double(m);
  const double widen = filter.weights == Weights::Kernel ? std::max(scale, 1.0) : 1.0;
  double span = 2.0 * filter.support * widen;
  if (filter.weights == Weights::Area) span = std::max(span, scale);
  return std::min<int64_t>(int64_t(std::ceil(span)) + 4, n);
}

bool buildWeights(const Filter& filter, int64_t n, int64_t m, AxisWeights& axis) {
  // (whole groups of four taps: the passes run four at a time, the rest weighing 0)
  axis.stride = (tapBound(filter, n, m) + 3) / 4 * 4;
  axis.first = allocateArray<int64_t>(size_t(m));
  axis.count = allocateArray<int32_t>(size_t(m));
  axis.taps = allocateArray<int32_t>(size_t(m));
  axis.weight = allocateArray<float>(size_t(m) * size_t(axis.stride));
  double* scratch = allocateArray<double>(size_t(axis.stride) + 8);
  const bool ok = axis.first && axis.count && axis.taps && axis.weight && scratch;
  if (ok) {
    for (int64_t i = 0; i < m; ++i) {
      std::fill(scratch, scratch + axis.stride + 8, 0.0);
      const int64_t taps = pixelTaps(filter, i, n, m, axis.stride, scratch, &axis.first[i]);
      axis.taps[i] = int32_t(taps);
      axis.count[i] = int32_t((taps + 3) / 4 * 4);
      axis.maxCount = std::max<int64_t>(axis.maxCount, axis.count[i]);
      float* w = axis.weight + i * axis.stride;
      for (int64_t k = 0; k < axis.stride; ++k) w[k] = k < taps ? float(scratch[k]) : 0.0f;
    }
  }
  deallocate(scratch);
  return ok;
}

// ---- pixel formats ----

using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));

// Reads count pixels of a row into lanes; writes lanes back, rounded and held to the
// channel range. Channel is uint8_t or uint16_t; Alpha: the fourth channel is alpha.
template <class Channel, int kChannels, bool kAlpha>
struct Format {
  static constexpr float kTop = sizeof(Channel) == 1 ? 255.0f : 65535.0f;

  static void load(const uint8_t* bytes, Lanes* out, int64_t count) {
    const Channel* s = reinterpret_cast<const Channel*>(bytes);
    for (int64_t x = 0; x < count; ++x, s += kChannels) {
      if constexpr (kAlpha) {
        const IntLanes v = {s[0], s[1], s[2], s[3]};
        const Lanes f = __builtin_convertvector(v, Lanes);
        out[x] = f * Lanes{f[3], f[3], f[3], 1.0f};
      } else if constexpr (kChannels == 3) {
        out[x] = Lanes{float(s[0]), float(s[1]), float(s[2]), 0.0f};
      } else {
        out[x] = Lanes{float(s[0]), 0.0f, 0.0f, 0.0f};
      }
    }
  }

  // Rounded half up and held to 0..kTop, four lanes at once (NaN gives 0).
  static IntLanes held(Lanes v) {
    const Lanes zero = {}, top = {kTop, kTop, kTop, kTop}, half = {0.5f, 0.5f, 0.5f, 0.5f};
    v = v > zero ? v : zero;  // (false for NaN)
    v = v < top ? v : top;
    return __builtin_convertvector(v + half, IntLanes);
  }

  static void store(const Lanes* in, uint8_t* bytes, int64_t count) {
    Channel* d = reinterpret_cast<Channel*>(bytes);
    int64_t x = 0;
    if constexpr (kAlpha) {
      // Four pixels share one vector division for their alphas.
      for (; x + 4 <= count; x += 4, d += 16) {
        const Lanes alpha = {in[x][3], in[x + 1][3], in[x + 2][3], in[x + 3][3]};
        const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
        const Lanes unit = one / alpha;
        const IntLanes heldAlpha = held(alpha);
        for (int i = 0; i < 4; ++i) {
          const Lanes v = in[x + i];
          const IntLanes c = held(v * unit[i]);
          const bool clear = heldAlpha[i] == 0;
          d[4 * i + 0] = clear ? 0 : Channel(c[0]);
          d[4 * i + 1] = clear ? 0 : Channel(c[1]);
          d[4 * i + 2] = clear ? 0 : Channel(c[2]);
          d[4 * i + 3] = Channel(heldAlpha[i]);
        }
      }
    }
    for (; x < count; ++x, d += kChannels) {
      const Lanes v = in[x];
      if constexpr (kAlpha) {
        const IntLanes a = held(Lanes{v[3], 0, 0, 0});
        if (a[0] == 0) {
          d[0] = d[1] = d[2] = d[3] = 0;
          continue;
        }
        const IntLanes c = held(v / Lanes{v[3], v[3], v[3], v[3]});
        for (int i = 0; i < 3; ++i) d[i] = Channel(c[i]);
        d[3] = Channel(a[0]);
      } else {
        const IntLanes c = held(v);
        for (int i = 0; i < kChannels; ++i) d[i] = Channel(c[i]);
      }
    }
  }
};

// ---- the passes ----

// One source row filtered horizontally: out[x] = Σ w · line[first + k], four taps at a
// time into four sums (the taps past a pixel's own weigh 0; line has room after the row).
void filterRow(const Lanes* line, const AxisWeights& across, int64_t dw, Lanes* out) {
  for (int64_t x = 0; x < dw; ++x) {
    const Lanes* p = line + across.first[x];
    const float* w = across.weight + x * across.stride;
    const int32_t taps = across.count[x];
    Lanes s0 = p[0] * w[0], s1 = p[1] * w[1], s2 = p[2] * w[2], s3 = p[3] * w[3];
    for (int32_t k = 4; k < taps; k += 4) {
      s0 += p[k] * w[k];
      s1 += p[k + 1] * w[k + 1];
      s2 += p[k + 2] * w[k + 2];
      s3 += p[k + 3] * w[k + 3];
    }
    out[x] = (s0 + s1) + (s2 + s3);
  }
}

// A band's working rows: a ring of filtered source rows (which row each slot holds in
// tag), one unfiltered source row (with room for the four-tap groups past its end) and
// the accumulated destination row.
struct BandRows {
  Lanes* ring = nullptr;
  int64_t* tag = nullptr;
  Lanes* line = nullptr;
  Lanes* sum = nullptr;
  int64_t slots = 0;

  BandRows(int64_t slotCount, int64_t w, int64_t stride, int64_t dw) : slots(slotCount) {
    ring = allocateArray<Lanes>(size_t(slots) * size_t(dw));
    tag = allocateArray<int64_t>(size_t(slots));
    line = allocateArray<Lanes>(size_t(w + stride));
    sum = allocateArray<Lanes>(size_t(dw));
    if (tag) std::fill(tag, tag + slots, int64_t{-1});
    if (line) std::fill(line + w, line + w + stride, Lanes{});
  }
  BandRows(const BandRows&) = delete;
  BandRows& operator=(const BandRows&) = delete;
  ~BandRows() {
    deallocate(ring);
    deallocate(tag);
    deallocate(line);
    deallocate(sum);
  }
  bool ok() const { return ring && tag && line && sum; }
};

// The ring's slots: every row a destination row needs when that fits in 16 MB, else as
// many as do (a row then may be filtered more than once; results are the same).
int64_t ringSlots(int64_t maxTaps, int64_t dw) {
  const int64_t bytesPerRow = dw * int64_t(sizeof(Lanes));
  const int64_t fits = std::max<int64_t>(1, (int64_t{16} << 20) / std::max<int64_t>(bytesPerRow, 1));
  return std::max<int64_t>(1, std::min(maxTaps, fits));
}

// The filtered source row sy, filtered now unless the ring holds it.
template <class Fmt>
const Lanes* filteredRow(ConstImageView src, const AxisWeights& across, int64_t dw, BandRows& rows, int64_t sy) {
  const int64_t slot = sy % rows.slots;
  Lanes* filtered = rows.ring + slot * dw;
  if (rows.tag[slot] != sy) {
    Fmt::load(src.row(sy), rows.line, src.width);
    filterRow(rows.line, across, dw, filtered);
    rows.tag[slot] = sy;
  }
  return filtered;
}

template <class Fmt>
bool resampleBand(ConstImageView src, ImageView dst, const AxisWeights& across,
                  const AxisWeights& down, int64_t firstRow, int64_t endRow) {
  BandRows rows(ringSlots(down.maxCount, dst.width), src.width, across.stride, dst.width);
  if (!rows.ok()) return false;
  const int64_t dw = dst.width, lastRow = src.height - 1;
  Lanes* sum = rows.sum;
  for (int64_t y = firstRow; y < endRow; ++y) {
    const float* w = down.weight + y * down.stride;
    const int32_t taps = down.count[y];
    // Rows past the pixel's own taps weigh 0: its first row stands in for them.
    const int32_t weighed = down.taps[y];
    auto row = [&](int32_t k) {
      return filteredRow<Fmt>(src, across, dw, rows, std::min(down.first[y] + (k < weighed ? k : 0), lastRow));
    };
    if (rows.slots >= taps) {
      // Four rows at a time; the ring holds them all (a row is filtered before the ones
      // after it evict nothing of this window).
      for (int32_t k = 0; k < taps; k += 4) {
        const Lanes *r0 = row(k), *r1 = row(k + 1), *r2 = row(k + 2), *r3 = row(k + 3);
        const float w0 = w[k], w1 = w[k + 1], w2 = w[k + 2], w3 = w[k + 3];
        if (k == 0)
          for (int64_t x = 0; x < dw; ++x) sum[x] = (r0[x] * w0 + r1[x] * w1) + (r2[x] * w2 + r3[x] * w3);
        else
          for (int64_t x = 0; x < dw; ++x) sum[x] += (r0[x] * w0 + r1[x] * w1) + (r2[x] * w2 + r3[x] * w3);
      }
    } else {
      for (int32_t k = 0; k < taps; ++k) {
        const Lanes* r = row(k);
        const float wk = w[k];
        if (k == 0)
          for (int64_t x = 0; x < dw; ++x) sum[x] = r[x] * wk;
        else
          for (int64_t x = 0; x < dw; ++x) sum[x] += r[x] * wk;
      }
    }
    Fmt::store(sum, dst.row(y), dw);
  }
  return true;
}

template <class Fmt>
bool resampleWith(ConstImageView src, ImageView dst, const AxisWeights& across, const AxisWeights& down) {
  std::atomic<bool> failed{false};
  const int64_t work = dst.width * std::max<int64_t>(across.maxCount, 1) + src.width;
  eachBand(dst.height, work, [&](int64_t first, int64_t end) noexcept {
    if (!resampleBand<Fmt>(src, dst, across, down, first, end)) failed.store(true, std::memory_order_relaxed);
  });
  return !failed.load(std::memory_order_relaxed);
}

// Nearest: whole pixels copied, no arithmetic.
void nearestKernel(ConstImageView src, ImageView dst, const AxisWeights& across, const AxisWeights& down) {
  const size_t bpp = size_t(src.bytesPerPixel);
  eachBand(dst.height, dst.width, [&](int64_t first, int64_t end) noexcept {
    for (int64_t y = first; y < end; ++y) {
      const uint8_t* in = src.row(down.first[y]);
      uint8_t* out = dst.row(y);
      if (bpp == 4) {
        for (int64_t x = 0; x < dst.width; ++x) std::memcpy(out + x * 4, in + across.first[x] * 4, 4);
      } else {
        for (int64_t x = 0; x < dst.width; ++x) std::memcpy(out + size_t(x) * bpp, in + size_t(across.first[x]) * bpp, bpp);
      }
    }
  });
}

bool resampleKernel(ConstImageView src, ImageView dst, const AxisWeights& across, const AxisWeights& down,
                    bool nearest) {
  if (nearest) {
    nearestKernel(src, dst, across, down);
    return true;
  }
  switch (src.bytesPerPixel) {
    case 1: return resampleWith<Format<uint8_t, 1, false>>(src, dst, across, down);
    case 2: return resampleWith<Format<uint16_t, 1, false>>(src, dst, across, down);
    case 3: return resampleWith<Format<uint8_t, 3, false>>(src, dst, across, down);
    case 4: return resampleWith<Format<uint8_t, 4, true>>(src, dst, across, down);
    default: return resampleWith<Format<uint16_t, 4, true>>(src, dst, across, down);
  }
}

}  // namespace

double resizeKernel(uint32_t filter, double x) {
  if (filter >= kFilterCount) return 0.0;
  return kFilters[filter].kernel(x);
}

double resizeKernelSupport(uint32_t filter) { return filter < kFilterCount ? kFilters[filter].support : 0.0; }

uint32_t IS3ResizeImageFiltered(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                                uint32_t dw, uint32_t dh, uint32_t dstPitch, uint32_t bytesPerPixel,
                                uint32_t filter) {
  const ConstImageView in = imageView(src, w, h, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, dw, dh, dstPitch, bytesPerPixel);
  if (filter >= kFilterCount || !validView(in, kGeometryFormats, Channels::Wide16) ||
      !validView(out, kGeometryFormats, Channels::Wide16) || overlaps(in, out))
    return badArgument();
  const Filter& chosen = kFilters[filter];
  AxisWeights across, down;
  if (!buildWeights(chosen, in.width, out.width, across) || !buildWeights(chosen, in.height, out.height, down) ||
      !resampleKernel(in, out, across, down, chosen.weights == Weights::Nearest)) {
    setLastError(kOutOfMemory);
    return 0;
  }
  return 1;
}

}  // namespace rvl::imaging
