// The bilateral filter with a flat window, in constant time per pixel whatever the
// radius: the guide's range is cut into K levels l_k (Yang, Tan and Ahuja, "Real-time
// O(1) bilateral filtering", CVPR 2009). For each level the window sums of the weights
// w_k(q) = g(guide(q) − l_k) and of w_k(q) × value(q) give the filtered value a pixel
// would have if its guide were exactly l_k; a pixel takes the linear interpolation of the
// two levels around its own guide. Sums are exact integers kept per column and slid down
// the rows and along each row, as in the box blur. Each source pixel changes only the
// few levels its weights reach, so the columns move at the cost of those levels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kBilateralFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr int64_t kMaxBilateralRadius = 100;
constexpr int kMaxLevels = 64;
// Level spacing in units of sigma: the interpolation then stays within about three levels
// of the exact filter, and a pixel reaches the seven or eight levels within 3.5 sigma.
constexpr double kSpacingPerSigma = 1.0;

// The range weights: weight[k][g] = round(255 × exp(−(g − l_k)² / (2 sigma²))) for guide
// value g, with the levels each g reaches (first .. last, weights above 0).
struct Levels {
  int count = 0;
  double spacing = 0;
  uint8_t weight[kMaxLevels][256];
  int first[256], last[256];

  explicit Levels(double sigma) {
    count = std::clamp(static_cast<int>(std::ceil(255.0 / (kSpacingPerSigma * sigma))) + 1, 2, kMaxLevels);
    spacing = 255.0 / (count - 1);
    for (int k = 0; k < count; ++k)
      for (int g = 0; g < 256; ++g) {
        const double d = g - k * spacing;
        weight[k][g] = static_cast<uint8_t>(std::lround(255.0 * std::exp(-d * d / (2 * sigma * sigma))));
      }
    for (int g = 0; g < 256; ++g) {
      int lo = count, hi = -1;
      for (int k = 0; k < count; ++k)
        if (weight[k][g] > 0) {
          lo = std::min(lo, k);
          hi = std::max(hi, k);
        }
      // (every g has at least the weight of its nearest level unless sigma is tiny; then
      // it reaches none, and its pixels keep their values)
      first[g] = hi < 0 ? 0 : lo;
      last[g] = hi;
    }
  }
};

// One run of the filter: the guide is a channel of the pixel or its luma; values are the
// channels it filters (at most four).
struct Run {
  bool luma;
  int guideChannel;
  int valueCount;
  int values[4];
};

inline int guideOf(const uint8_t* p, const Run& run) {
  return run.luma ? static_cast<int>((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8) : p[run.guideChannel];
}

// The column sums of one level hold its weight and its weighted values, per column:
// columns[(x × count + k) × stride + 0] the weights, + 1 + v the weighted values.
// Adds (sign 1) or takes away (sign −1, in wrapping unsigned arithmetic) row y.
void moveColumns(ConstImageView src, int64_t y, uint32_t sign, const Run& run, const Levels& levels,
                 uint32_t* columns) {
  const int64_t w = src.width, bpp = src.bytesPerPixel, stride = 1 + run.valueCount;
  const uint8_t* p = src.row(y);
  for (int64_t x = 0; x < w; ++x, p += bpp) {
    const int g = guideOf(p, run);
    uint32_t* column = columns + x * levels.count * stride;
    for (int k = levels.first[g]; k <= levels.last[g]; ++k) {
      const uint32_t weight = levels.weight[k][g] * sign;
      uint32_t* sums = column + k * stride;
      sums[0] += weight;
      for (int v = 0; v < run.valueCount; ++v) sums[1 + v] += weight * p[run.values[v]];
    }
  }
}

// Rows rows of the run into dst. columns holds width × count × stride sums, window
// count × stride.
void bilateralRows(ConstImageView src, ImageView dst, int64_t r, const Run& run, const Levels& levels,
                   uint32_t* columns, uint32_t* window, RowRange rows) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
  const int64_t stride = 1 + run.valueCount, perColumn = levels.count * stride;
  auto clampRow = [h](int64_t y) { return std::clamp<int64_t>(y, 0, h - 1); };
  auto clampColumn = [w](int64_t x) { return std::clamp<int64_t>(x, 0, w - 1); };
  std::fill(columns, columns + w * perColumn, 0u);
  for (int64_t j = -r; j <= r; ++j) moveColumns(src, clampRow(rows.first + j), 1u, run, levels, columns);

  for (int64_t y = rows.first; y < rows.end; ++y) {
    // The window of column −1 (edges repeated), then slid one column at a time.
    std::fill(window, window + perColumn, 0u);
    for (int64_t i = -r - 1; i < r; ++i) {
      const uint32_t* column = columns + clampColumn(i) * perColumn;
      for (int64_t n = 0; n < perColumn; ++n) window[n] += column[n];
    }
    const uint8_t* in = src.row(y);
    uint8_t* out = dst.row(y);
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t* entering = columns + clampColumn(x + r) * perColumn;
      const uint32_t* leaving = columns + clampColumn(x - r - 1) * perColumn;
      for (int64_t n = 0; n < perColumn; ++n) window[n] += entering[n] - leaving[n];
      const uint8_t* p = in + x * bpp;
      const double position = guideOf(p, run) / levels.spacing;
      const int k = std::min(static_cast<int>(position), levels.count - 2);
      const double upper = position - k;
      const uint32_t* below = window + k * stride;
      const uint32_t* above = below + stride;
      for (int v = 0; v < run.valueCount; ++v) {
        const double own = p[run.values[v]];
        const double low = below[0] ? double(below[1 + v]) / below[0] : own;
        const double high = above[0] ? double(above[1 + v]) / above[0] : own;
        out[x * bpp + run.values[v]] = roundToByte(low + upper * (high - low));
      }
    }
    if (y + 1 < rows.end) {
      moveColumns(src, clampRow(y - r), ~0u, run, levels, columns);
      moveColumns(src, clampRow(y + r + 1), 1u, run, levels, columns);
    }
  }
}

uint32_t bilateralKernel(ConstImageView src, ImageView dst, int64_t r, double sigma, uint32_t channels,
                         bool byLuma) {
  static_assert(kMaxBilateralRadius <= 100, "the window sums of weighted values must stay below 2^32");
  for (int64_t y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.rowBytes());
  // When even a difference of one level weighs nothing (255 × e^(−1 / (2 sigma²)) rounds
  // to 0), every pixel is the mean of values equal to its own: the picture stays.
  if (255.0 * std::exp(-1.0 / (2 * sigma * sigma)) < 0.5) return 1;
  const Levels levels(sigma);
  const int64_t bpp = src.bytesPerPixel;
  Run runs[4];
  int runCount = 0;
  if (byLuma && bpp >= 3) {
    Run& run = runs[runCount++] = Run{true, 0, 0, {}};
    for (int c = 0; c < bpp; ++c)
      if ((channels >> c) & 1u) run.values[run.valueCount++] = c;
    if (run.valueCount == 0) runCount = 0;
  } else {
    for (int c = 0; c < bpp; ++c)
      if ((channels >> c) & 1u) runs[runCount++] = Run{false, c, 1, {c}};
  }
  if (runCount == 0) return 1;
  const int64_t perColumn = levels.count * (1 + 4);
  const int64_t scratch = (src.width + 1) * perColumn;
  const int64_t stripes = std::min(stripeCount(src.height, src.width * perColumn),
                                   std::max<int64_t>(1, src.height / std::min(2 * r + 1, src.height)));
  uint32_t* sums = allocateArray<uint32_t>(static_cast<size_t>(stripes * scratch));
  if (!sums) {
    setLastError(kOutOfMemory);
    return 0;
  }
  uint32_t done = 1;
  for (int i = 0; i < runCount && done; ++i)
    done = forEachStripe(stripes, [&](int64_t s) {
      uint32_t* mine = sums + s * scratch;
      bilateralRows(src, dst, r, runs[i], levels, mine, mine + src.width * perColumn,
                    stripeRows(src.height, stripes, s));
    });
  deallocate(sums);
  return done;
}
}  // namespace

uint32_t ISE40_BilateralFilterImage(const uint8_t* src, uint32_t width, uint32_t height,
                                    uint32_t srcPitch, uint32_t bytesPerPixel, uint8_t* dst,
                                    uint32_t dstPitch, int32_t radius, uint32_t reserved,
                                    double sigma, uint32_t options) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  const uint32_t channelMask = options & ~kBilateralByLuma;
  if (!validView(in, kBilateralFormats) || !validView(out, kBilateralFormats) || overlaps(in, out) ||
      radius < 0 || reserved != 0 || !(sigma > 0) || channelMask > 15)
    return badArgument();
  return bilateralKernel(in, out, windowRadius(radius, in, kMaxBilateralRadius), std::min(sigma, 255.0),
                         selectedChannels(channelMask, bytesPerPixel), (options & kBilateralByLuma) != 0);
}

}  // namespace rvl::imaging
