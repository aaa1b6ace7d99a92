// The statistical filters. The mean, median, minimum and maximum are OpenCV's (blur,
// medianBlur, erode, dilate); the midpoint combines the last two; the geometric and
// harmonic means are our own running window sums of a per-value table, exact in integers,
// so each costs the same whatever the radius.
#include "external/imaging/statistics.h"

#include <algorithm>
#include <cmath>

#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kStatisticsFormats = kGrey8 | kRGB24 | kRGBA32;

// The checked arguments of one call.
struct Window {
  ConstImageView src;
  ImageView dst;
  int64_t radius = 0;
  uint32_t channels = 0;
};

bool checkArguments(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                    uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch, int32_t radius,
                    uint32_t channelMask, Window& window) {
  window.src = imageView(src, width, height, srcPitch, bytesPerPixel);
  window.dst = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(window.src, kStatisticsFormats) || !validView(window.dst, kStatisticsFormats) ||
      overlaps(window.src, window.dst) || radius < 0 || channelMask > 15)
    return false;
  window.radius = windowRadius(radius, window.src, kMaxStatisticsRadius);
  window.channels = selectedChannels(channelMask, bytesPerPixel);
  return true;
}

// --- running window sums of a per-value table ---

// The sum over the window of table[value] for every selected channel, handed to finish
// (which gives the output byte) for rows rows.first .. rows.end − 1. Column sums of the
// 2r + 1 rows around the current one (edge rows repeated) move down a row at a time; a
// running sum across them gives each window. columnSums holds width × bytesPerPixel values.
template <class Finish>
void windowSumRows(const Window& w, const uint32_t* table, Finish finish, uint64_t* columnSums,
                   RowRange rows) {
  const ConstImageView src = w.src;
  const int64_t width = src.width, height = src.height, bpp = src.bytesPerPixel, r = w.radius;
  const int64_t samples = width * bpp;
  auto clampRow = [height](int64_t y) { return std::clamp<int64_t>(y, 0, height - 1); };
  auto clampColumn = [width](int64_t x) { return std::clamp<int64_t>(x, 0, width - 1); };

  std::fill(columnSums, columnSums + samples, uint64_t{0});
  for (int64_t j = -r; j <= r; ++j) {
    const uint8_t* in = src.row(clampRow(rows.first + j));
    for (int64_t i = 0; i < samples; ++i) columnSums[i] += table[in[i]];
  }
  for (int64_t y = rows.first; y < rows.end; ++y) {
    const uint8_t* in = src.row(y);
    uint8_t* out = w.dst.row(y);
    std::memcpy(out, in, src.rowBytes());
    for (int64_t c = 0; c < bpp; ++c) {
      if (!((w.channels >> c) & 1u)) continue;
      const uint64_t* sums = columnSums + c;
      uint64_t sum = 0;
      for (int64_t i = -r; i <= r; ++i) sum += sums[clampColumn(i) * bpp];
      for (int64_t x = 0; x < width; ++x) {
        out[x * bpp + c] = finish(sum);
        sum += sums[clampColumn(x + r + 1) * bpp];
        sum -= sums[clampColumn(x - r) * bpp];
      }
    }
    if (y + 1 < rows.end) {
      const uint8_t* entering = src.row(clampRow(y + r + 1));
      const uint8_t* leaving = src.row(clampRow(y - r));
      for (int64_t i = 0; i < samples; ++i) columnSums[i] += table[entering[i]] - uint64_t{table[leaving[i]]};
    }
  }
}

// windowSumRows over the whole picture, split into stripes with column sums of their own.
template <class Finish>
uint32_t windowSums(const Window& w, const uint32_t* table, Finish finish) {
  const int64_t samples = w.src.width * w.src.bytesPerPixel;
  // (each stripe starts with the column sums of 2r + 1 rows: no more stripes than pay)
  const int64_t stripes = std::min(stripeCount(w.src.height, samples),
                                   std::max<int64_t>(1, w.src.height / (2 * w.radius + 1)));
  uint64_t* sums = allocateArray<uint64_t>(static_cast<size_t>(stripes * samples));
  if (!sums) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const uint32_t done = forEachStripe(stripes, [&](int64_t s) {
    windowSumRows(w, table, finish, sums + s * samples, stripeRows(w.src.height, stripes, s));
  });
  deallocate(sums);
  return done;
}

// ln(c + 1) in units of 2^-20, and the output thresholds: the geometric mean rounds to v
// from ln(v + 0.5) on (exp(m) − 1 ≥ v − 0.5). A bucket table over the range of means
// finds the first candidate; the thresholds are further apart than a bucket is wide, so
// at most one step follows.
struct GeometricTables {
  static constexpr double kScale = 1 << 20;
  static constexpr int kBuckets = 4096;
  uint32_t logs[256];
  double thresholds[257];  // thresholds[v] for v = 1..255; [256] is above every mean
  uint8_t bucketStart[kBuckets + 1];
  double bucketsPerUnit;

  GeometricTables() {
    for (int c = 0; c < 256; ++c) logs[c] = static_cast<uint32_t>(std::llround(std::log(c + 1.0) * kScale));
    thresholds[0] = -1;
    for (int v = 1; v < 256; ++v) thresholds[v] = std::log(v + 0.5) * kScale;
    thresholds[256] = HUGE_VAL;
    bucketsPerUnit = kBuckets / (std::log(256.0) * kScale);
    int v = 0;
    for (int b = 0; b <= kBuckets; ++b) {
      const double start = b / bucketsPerUnit;
      while (v < 255 && thresholds[v + 1] <= start) ++v;
      bucketStart[b] = static_cast<uint8_t>(v);
    }
  }

  uint8_t byteOf(double mean) const {
    const int64_t b = std::clamp<int64_t>(static_cast<int64_t>(mean * bucketsPerUnit), 0, kBuckets);
    int v = bucketStart[b];
    while (mean >= thresholds[v + 1]) ++v;
    return static_cast<uint8_t>(v);
  }
};

const GeometricTables& geometricTables() {
  static const GeometricTables tables;
  return tables;
}

// 1 / (c + 1) in units of 2^-24.
constexpr double kReciprocalScale = 1 << 24;
struct ReciprocalTable {
  uint32_t values[256];
  ReciprocalTable() {
    for (int c = 0; c < 256; ++c) values[c] = static_cast<uint32_t>(std::llround(kReciprocalScale / (c + 1)));
  }
};

double windowArea(const Window& w) { return double(2 * w.radius + 1) * double(2 * w.radius + 1); }

// An OpenCV window operation into dst, then the unselected channels restored.
template <class Operation>
uint32_t throughOpenCV(const Window& w, Operation operation) {
  if (!operation(w.src, w.dst, w.radius)) return 0;
  restoreUnselected(w.src, w.dst, w.channels);
  return 1;
}
}  // namespace

uint32_t ISE3ArithmeticMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                  uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                  int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  return throughOpenCV(w, boxMeanWithOpenCV);
}

uint32_t ISE3GeometricMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                 uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                 int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  const GeometricTables& tables = geometricTables();
  const double perArea = 1.0 / windowArea(w);
  return windowSums(w, tables.logs, [&](uint64_t sum) { return tables.byteOf(double(sum) * perArea); });
}

uint32_t ISE3HarmonicMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  static const ReciprocalTable reciprocals;
  const double numerator = windowArea(w) * kReciprocalScale;
  return windowSums(w, reciprocals.values, [&](uint64_t sum) { return roundToByte(numerator / double(sum) - 1.0); });
}

uint32_t ISE3MaximumFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                           uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                           int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  return throughOpenCV(w, [](ConstImageView in, ImageView out, int64_t r) {
    return rankWithOpenCV(in, out, r, RankFilter::Maximum);
  });
}

uint32_t ISE3MinimumFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                           uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                           int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  return throughOpenCV(w, [](ConstImageView in, ImageView out, int64_t r) {
    return rankWithOpenCV(in, out, r, RankFilter::Minimum);
  });
}

uint32_t ISE3MidpointFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                            uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                            int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  // The minimum into dst, the maximum into a packed picture of our own, then their mean.
  const int64_t rowBytes = static_cast<int64_t>(w.src.rowBytes());
  uint8_t* largest = allocateArray<uint8_t>(static_cast<size_t>(rowBytes * w.src.height));
  if (!largest) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const ImageView maxima = imageView(largest, w.src.width, w.src.height, rowBytes, w.src.bytesPerPixel);
  uint32_t done = rankWithOpenCV(w.src, w.dst, w.radius, RankFilter::Minimum) &&
                  rankWithOpenCV(w.src, maxima, w.radius, RankFilter::Maximum);
  if (done) {
    const int64_t stripes = stripeCount(w.src.height, rowBytes);
    done = forEachStripe(stripes, [&](int64_t s) {
      const RowRange rows = stripeRows(w.src.height, stripes, s);
      for (int64_t y = rows.first; y < rows.end; ++y) {
        uint8_t* out = w.dst.row(y);
        const uint8_t* high = maxima.row(y);
        for (int64_t i = 0; i < rowBytes; ++i) out[i] = static_cast<uint8_t>((out[i] + high[i] + 1) >> 1);
      }
    });
    restoreUnselected(w.src, w.dst, w.channels);
  }
  deallocate(largest);
  return done;
}

uint32_t ISE3MedianCutImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                            uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                            int32_t radius, uint32_t channelMask) noexcept {
  Window w;
  if (!checkArguments(src, width, height, dst, bytesPerPixel, srcPitch, dstPitch, radius, channelMask, w))
    return badArgument();
  return throughOpenCV(w, medianWithOpenCV);
}

}  // namespace rvl::imaging
