// Oil paint: the most frequent brightness bin of a window and the mean colour of that
// bin, with one histogram per row range that slides along the row.
//
// The picture is first packed into 32-bit words, red | green << 8 | blue << 16 | bin << 24,
// so that each pixel the window takes in or lets go is one load. A histogram keeps its
// counts apart (16-bit, contiguous, searched eight at a time for the largest) from its
// sums, which share one 64-bit word per bin: red, green and blue in fields of 21 bits
// (a window of at most 65 × 65 pixels sums to at most 1077375, below 2^21), so one
// addition updates all three. Keeping the winner up to date pixel by pixel costs more
// than searching the counts once per output pixel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "external/imaging/artistic_kernels.h"
#include "external/imaging/memory.h"

namespace rvl::imaging {

namespace {

using artistic::forRows;

constexpr int32_t kMaxOilRadius = 32;
constexpr int32_t kMaxLevels = 256;
// The most stripes of rows the square window's column histograms are made for (each
// takes width × (2 × 8 ⌈levels / 8⌉ + 8 × levels) bytes).
constexpr int64_t kMaxColumnStripes = 4;


// The half-widths of the window's rows: halfWidth[dy + r] for dy in −r..r.
struct WindowShape {
  int32_t radius;
  int32_t halfWidth[2 * kMaxOilRadius + 1];
};

WindowShape windowShape(int32_t radius, bool round) {
  WindowShape s{radius, {}};
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    int32_t hw = radius;
    if (round) {
      // The largest dx with dx² + dy² ≤ r², in integers.
      hw = 0;
      while ((hw + 1) * (hw + 1) + dy * dy <= radius * radius) ++hw;
    }
    s.halfWidth[dy + radius] = hw;
  }
  return s;
}

using Counts8 = int16_t __attribute__((vector_size(16)));
using Words2 = uint64_t __attribute__((vector_size(16)));

// The largest of the first chunks × 8 counts.
inline int16_t largestCount(const int16_t* count, int32_t chunks) {
  Counts8 top{};
  for (int32_t i = 0; i < chunks; ++i) {
    Counts8 chunk;
    std::memcpy(&chunk, count + 8 * i, sizeof chunk);
    top = chunk > top ? chunk : top;
  }
  int16_t largest = 0;
  for (int k = 0; k < 8; ++k) largest = std::max(largest, top[k]);
  return largest;
}

// The lowest index whose count is `value` (one must have it), eight counts at a time.
inline int32_t firstWith(const int16_t* count, int16_t value) {
  const Counts8 wanted = Counts8{} + value;
  for (int32_t i = 0;; i += 8) {
    Counts8 chunk;
    std::memcpy(&chunk, count + i, sizeof chunk);
    const Words2 hit = reinterpret_cast<Words2>(chunk == wanted);
    if (hit[0] | hit[1])
      for (int32_t k = 0;; ++k)
        if (count[i + k] == value) return i + k;
  }
}

// The window's counts, kMaxLevels of them (those past the levels stay 0).
struct Counts {
  alignas(16) int16_t count[kMaxLevels];
  int32_t chunks = 0;  // groups of eight counts that hold the levels

  void clear(int32_t levels) {
    std::memset(count, 0, sizeof count);
    chunks = (levels + 7) / 8;
  }
  void add(uint32_t bin) { ++count[bin]; }
  void remove(uint32_t bin) { --count[bin]; }
  // The lowest bin of the largest count.
  int32_t winner() const { return firstWith(count, largestCount(count, chunks)); }
};

// The rounded mean (sum + n / 2) div n for the window counts there can be: q is within
// 10^-10 of the exact quotient, which is a whole number or at least 1 / n below the next.
inline uint8_t roundedMean(int32_t sum, int32_t n, double reciprocal) {
  return static_cast<uint8_t>((sum + n / 2) * reciprocal + 1e-7);
}

constexpr uint64_t kField = (uint64_t{1} << 21) - 1;

// A pixel's red, green and blue in the three 21-bit fields of a sum word.
inline uint64_t fieldsOf(uint32_t word) {
  return uint64_t(word & 255) | uint64_t((word >> 8) & 255) << 21 | uint64_t((word >> 16) & 255) << 42;
}

// The three rounded means of a sum word over n pixels.
inline void writeMeans(uint8_t* out, uint64_t sum, int32_t n, const double* reciprocal) {
  out[0] = roundedMean(int32_t(sum & kField), n, reciprocal[n]);
  out[1] = roundedMean(int32_t((sum >> 21) & kField), n, reciprocal[n]);
  out[2] = roundedMean(int32_t(sum >> 42), n, reciprocal[n]);
}

// The brightness histogram: counts, and the three sums of every bin in one word.
struct BrightnessHistogram {
  Counts counts;
  uint64_t sum[kMaxLevels];

  void clear(int32_t levels) {
    counts.clear(levels);
    std::memset(sum, 0, sizeof(uint64_t) * size_t(levels));
  }
  void add(uint32_t word) {
    const uint32_t bin = word >> 24;
    counts.add(bin);
    sum[bin] += fieldsOf(word);
  }
  void remove(uint32_t word) {
    const uint32_t bin = word >> 24;
    counts.remove(bin);
    sum[bin] -= fieldsOf(word);
  }
  void write(uint8_t* out, const double* reciprocal) {
    const int32_t best = counts.winner();
    writeMeans(out, sum[best], counts.count[best], reciprocal);
  }
};

// One channel's histogram of the per-channel mode: its own bins and sums.
struct ChannelHistogram {
  Counts counts;
  int32_t sum[kMaxLevels];

  void clear(int32_t levels) {
    counts.clear(levels);
    std::memset(sum, 0, sizeof(int32_t) * size_t(levels));
  }
  void add(int32_t bin, int32_t value) {
    counts.add(uint32_t(bin));
    sum[bin] += value;
  }
  void remove(int32_t bin, int32_t value) {
    counts.remove(uint32_t(bin));
    sum[bin] -= value;
  }
  uint8_t mean(const double* reciprocal) {
    const int32_t best = counts.winner();
    const int32_t n = counts.count[best];
    return roundedMean(sum[best], n, reciprocal[n]);
  }
};

// The packed channels of one pixel's channel c, with its own bin in the top byte.
struct ChannelWord {
  static int32_t value(uint32_t word, int c) { return int32_t((word >> (8 * c)) & 255); }
};

struct OilSetup {
  ImageView out;
  const uint32_t* words;  // the packed picture, width words a row
  int64_t width, height;
  WindowShape shape;
  int32_t levels;
  uint8_t binOf[256];
  double reciprocal[(2 * kMaxOilRadius + 1) * (2 * kMaxOilRadius + 1) + 1];
};

// Slides a window along rows first .. end − 1: begin() for a row's start, take(word) and
// drop(word) for pixels entering and leaving, put(x, y) for each output pixel. Away from
// the left and right edges no window row needs a test.
template <class Begin, class Take, class Drop, class Put>
void slideRows(const OilSetup& s, int64_t first, int64_t end, Begin begin, Take take, Drop drop, Put put) {
  const int64_t w = s.width, h = s.height;
  const int32_t r = s.shape.radius;
  const uint32_t* rows[2 * kMaxOilRadius + 1];
  int64_t reach[2 * kMaxOilRadius + 1];
  for (int64_t y = first; y < end; ++y) {
    begin();
    const int32_t dyLow = int32_t(std::max<int64_t>(-r, -y)), dyHigh = int32_t(std::min<int64_t>(r, h - 1 - y));
    const int32_t n = dyHigh - dyLow + 1;
    int64_t widest = 0;
    for (int32_t k = 0; k < n; ++k) {
      rows[k] = s.words + (y + dyLow + k) * w;
      reach[k] = s.shape.halfWidth[dyLow + k + r];
      widest = std::max(widest, reach[k]);
      for (int64_t x = 0; x <= std::min(reach[k], w - 1); ++x) take(rows[k][x]);
    }
    auto step = [&](int64_t x) {  // from x to x + 1, with tests
      for (int32_t k = 0; k < n; ++k) {
        if (x + 1 + reach[k] < w) take(rows[k][x + 1 + reach[k]]);
        if (x - reach[k] >= 0) drop(rows[k][x - reach[k]]);
      }
    };
    // x from widest to w − 2 − widest steps without tests.
    const int64_t freeFrom = widest, freeTo = w - 2 - widest;
    for (int64_t x = 0;; ++x) {
      put(x, y);
      if (x + 1 == w) break;
      if (x >= freeFrom && x <= freeTo) {
        for (int32_t k = 0; k < n; ++k) {
          take(rows[k][x + 1 + reach[k]]);
          drop(rows[k][x - reach[k]]);
        }
      } else {
        step(x);
      }
    }
  }
}

void oilRowsByBrightness(const OilSetup& s, int64_t first, int64_t end) {
  BrightnessHistogram hist;
  slideRows(
      s, first, end, [&] { hist.clear(s.levels); }, [&](uint32_t word) { hist.add(word); },
      [&](uint32_t word) { hist.remove(word); },
      [&](int64_t x, int64_t y) { hist.write(s.out.at(x, y), s.reciprocal); });
}

void oilRowsByChannel(const OilSetup& s, int64_t first, int64_t end) {
  ChannelHistogram hist[3];
  slideRows(
      s, first, end, [&] { for (auto& one : hist) one.clear(s.levels); },
      [&](uint32_t word) {
        for (int c = 0; c < 3; ++c) {
          const int32_t v = ChannelWord::value(word, c);
          hist[c].add(s.binOf[v], v);
        }
      },
      [&](uint32_t word) {
        for (int c = 0; c < 3; ++c) {
          const int32_t v = ChannelWord::value(word, c);
          hist[c].remove(s.binOf[v], v);
        }
      },
      [&](int64_t x, int64_t y) {
        uint8_t* o = s.out.at(x, y);
        for (int c = 0; c < 3; ++c) o[c] = hist[c].mean(s.reciprocal);
      });
}

// The square window by column histograms (Perreault and Hébert, "Median filtering in
// constant time", 2007): every column keeps the counts and sums of its 2r + 1 pixels
// around the row, moving down one row with one pixel in and one out; the window's counts
// move along the row by adding one column's counts and taking one away, eight at a time,
// and the winner's sums are gathered from the window's columns. The cost per pixel does
// not grow with the radius but for that gathering. columnCounts holds width × chunks × 8
// counts, a column's together; columnSums levels × width words, a bin's together, so
// the gathering reads neighbouring words.
void oilRowsByColumns(const OilSetup& s, int64_t first, int64_t end, int16_t* columnCounts, uint64_t* columnSums) {
  const int64_t w = s.width, h = s.height, r = s.shape.radius, levels = s.levels;
  const int64_t chunks = (levels + 7) / 8, stride = chunks * 8;
  auto enter = [&](int64_t y, int64_t sign) {
    const uint32_t* row = s.words + y * w;
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t bin = row[x] >> 24;
      columnCounts[x * stride + bin] = int16_t(columnCounts[x * stride + bin] + sign);
      columnSums[bin * w + x] += sign > 0 ? fieldsOf(row[x]) : -fieldsOf(row[x]);
    }
  };
  std::memset(columnCounts, 0, sizeof(int16_t) * size_t(w * stride));
  std::memset(columnSums, 0, sizeof(uint64_t) * size_t(w * levels));
  for (int64_t y = std::max<int64_t>(first - r, 0); y <= std::min(first + r, h - 1); ++y) enter(y, 1);
  alignas(16) int16_t window[kMaxLevels];
  for (int64_t y = first; y < end; ++y) {
    if (y > first) {
      if (y - r - 1 >= 0) enter(y - r - 1, -1);
      if (y + r < h) enter(y + r, 1);
    }
    // The window of x = 0, then each step's column in and column out with the new
    // largest count found on the way.
    Counts8 top{};
    auto move = [&](const int16_t* in, const int16_t* out) {
      top = Counts8{};
      for (int64_t i = 0; i < chunks; ++i) {
        Counts8 v, a{}, b{};
        std::memcpy(&v, window + 8 * i, sizeof v);
        if (in) std::memcpy(&a, in + 8 * i, sizeof a);
        if (out) std::memcpy(&b, out + 8 * i, sizeof b);
        v = v + a - b;
        std::memcpy(window + 8 * i, &v, sizeof v);
        top = v > top ? v : top;
      }
    };
    std::memset(window, 0, sizeof window);
    for (int64_t x = 0; x <= std::min(r, w - 1); ++x) move(columnCounts + x * stride, nullptr);
    uint8_t* o = s.out.row(y);
    for (int64_t x = 0; x < w; ++x, o += 3) {
      int16_t largest = 0;
      for (int k = 0; k < 8; ++k) largest = std::max(largest, top[k]);
      const int32_t best = firstWith(window, largest);
      const uint64_t* sums = columnSums + best * w;
      uint64_t sum = 0;
      for (int64_t c = std::max<int64_t>(x - r, 0); c <= std::min(x + r, w - 1); ++c) sum += sums[c];
      writeMeans(o, sum, largest, s.reciprocal);
      if (x + 1 == w) break;
      const int64_t in = x + r + 1, out = x - r;
      move(in < w ? columnCounts + in * stride : nullptr, out >= 0 ? columnCounts + out * stride : nullptr);
    }
  }
}

}  // namespace

uint32_t ISE3OilPaintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                         uint8_t* dst, uint32_t dstPitch, int32_t radius, int32_t levels,
                         uint32_t mode) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || artistic::overlaps(in, out) || mode > 3)
    return badArgument();
  uint32_t* words = allocateArray<uint32_t>(size_t(in.width) * size_t(in.height));
  if (!words) {
    setLastError(kOutOfMemory);
    return 0;
  }
  OilSetup s{out, words, in.width, in.height, windowShape(std::clamp(radius, 1, kMaxOilRadius), (mode & 1u) != 0),
             std::clamp(levels, 1, kMaxLevels), {}, {}};
  for (int32_t v = 0; v < 256; ++v) s.binOf[v] = static_cast<uint8_t>(v * s.levels / 256);
  for (int32_t n = 1; n < int32_t(std::size(s.reciprocal)); ++n) s.reciprocal[n] = 1.0 / n;
  // The packed picture: the brightness bin on top (per-channel bins are looked up later).
  forRows(in.height, in.width, [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      const uint8_t* p = in.row(y);
      uint32_t* word = words + y * in.width;
      for (int64_t x = 0; x < in.width; ++x, p += 3)
        word[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                  uint32_t(s.binOf[artistic::brightness(p)]) << 24;
    }
  });
  const int64_t work = in.width * (2 * s.shape.radius + 1);
  if (mode == 0) {
    // Column histograms for each stripe of rows, when there is room for them.
    const int64_t stripes = artistic::rowStripes(in.height, work, kMaxColumnStripes);
    const size_t stride = size_t((s.levels + 7) / 8 * 8);
    const size_t countsSize = size_t(in.width) * stride, sumsSize = size_t(in.width) * size_t(s.levels);
    int16_t* counts = allocateArray<int16_t>(countsSize * size_t(stripes));
    uint64_t* sums = allocateArray<uint64_t>(sumsSize * size_t(stripes));
    if (counts && sums) {
      artistic::forStripes(in.height, stripes, [&](int64_t first, int64_t end, int64_t stripe) {
        oilRowsByColumns(s, first, end, counts + countsSize * size_t(stripe), sums + sumsSize * size_t(stripe));
      });
      deallocate(counts);
      deallocate(sums);
      deallocate(words);
      return 1;
    }
    deallocate(counts);
    deallocate(sums);
  }
  if (mode & 2u)
    forRows(in.height, work, [&](int64_t first, int64_t end) { oilRowsByChannel(s, first, end); });
  else
    forRows(in.height, work, [&](int64_t first, int64_t end) { oilRowsByBrightness(s, first, end); });
  deallocate(words);
  return 1;
}

}  // namespace rvl::imaging
