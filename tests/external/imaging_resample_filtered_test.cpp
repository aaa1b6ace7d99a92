// IS3ResizeImageFiltered: every filter against a straightforward two-dimensional
// reference with its own copy of each kernel's classical formula, and the properties a
// resizer must keep (uniform stays uniform, no dark fringe at transparent edges, exact
// nearest doubling and box averaging).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "external/imaging/geometry.h"
#include "external/imaging/library.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingResampleFiltered : public ::testing::Test {
 protected:
  // Each test starts by calling IS3Initialize(0), so every resize and every IS3GetLastError check
  // below runs after it.
  void SetUp() override { IS3Initialize(0); }
};

// ---- the reference: each kernel written out piece by piece ----

double sincOf(double x) { return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

// Keys' cubic convolution with parameter a.
double keys(double x, double a) {
  // The piecewise cubic is written for |x|, so the kernel is symmetric: keys(-1.5, a) equals
  // keys(1.5, a).
  x = std::fabs(x);
  if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
  if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
  return 0;
}

// Each case states the kernel's support outright, so the result is 0 outside it. The unit tests
// further down check the library's resizeKernel against the same values.
double referenceKernel(uint32_t filter, double x) {
  const double t = std::fabs(x);
  switch (filter) {
    // The only asymmetric case is half-open: x = -0.5 counts and x = 0.5 does not. This keeps a
    // tap that falls exactly on a pixel boundary from being counted twice.
    case kFilterBox: return x >= -0.5 && x < 0.5 ? 1 : 0;
    case kFilterTriangle:
    case kFilterBilinear: return t < 1 ? 1 - t : 0;
    case kFilterHamming: return t < 3 ? sincOf(x) * (0.54 + 0.46 * std::cos(std::numbers::pi * x / 3)) : 0;
    case kFilterHanning: return t < 3 ? sincOf(x) * (0.5 + 0.5 * std::cos(std::numbers::pi * x / 3)) : 0;
    case kFilterGaussian: return t < 2 ? std::exp(-2 * x * x) : 0;
    case kFilterBell: return t < 0.5 ? 0.75 - t * t : t < 1.5 ? 0.5 * (t - 1.5) * (t - 1.5) : 0;
    case kFilterBSpline: return t < 1 ? 2.0 / 3 - t * t + t * t * t / 2 : t < 2 ? (2 - t) * (2 - t) * (2 - t) / 6 : 0;
    case kFilterCubic1: return keys(x, -1);
    case kFilterCubic2:
    case kFilterBicubic: return keys(x, -0.75);
    case kFilterCatrom: return keys(x, -0.5);
    case kFilterLanczos3: return t < 3 ? sincOf(x) * sincOf(x / 3) : 0;
    case kFilterMitchell:
      return t < 1   ? (7 * t * t * t - 12 * t * t + 16.0 / 3) / 6
             : t < 2 ? (-7.0 / 3 * t * t * t + 12 * t * t - 20 * t + 32.0 / 3) / 6
                     : 0;
    case kFilterSinc: return t < 4 ? sincOf(x) : 0;
    case kFilterHermite: return t < 1 ? 2 * t * t * t - 3 * t * t + 1 : 0;
    default: return 0;
  }
}

// The weights of destination pixel i over source pixels 0..n − 1 (taps past the edge
// count for the edge pixel), normalised.
std::vector<double> referenceWeights(uint32_t filter, int64_t i, int64_t n, int64_t m) {
  // One weight per source pixel: the destination pixel is a weighted sum over the whole source row
  // or column.
  std::vector<double> w(size_t(n), 0.0);
  // Source pixels per destination pixel. For 13 → 5 the scale is 2.6, and destination pixel 0 is
  // centred at source coordinate 0.5 × 2.6 = 1.3.
  const double scale = double(n) / double(m);
  const double centre = (double(i) + 0.5) * scale;
  if (filter == kFilterNearest) {
    // Nearest takes the source pixel under the centre. The min keeps floating rounding from
    // yielding index n.
    w[size_t(std::min<int64_t>(int64_t(std::floor(centre)), n - 1))] = 1;
    return w;
  }
  // When shrinking, the area average gives each source pixel the length of its overlap with the
  // destination span [i·scale, (i+1)·scale). For 9 → 3 and i = 1, the span is [3, 6), so pixels 3,
  // 4 and 5 get weight 1 and all others 0.
  if (filter == kFilterAreaAverage && scale > 1) {
    for (int64_t j = 0; j < n; ++j)
      w[size_t(j)] = std::max(0.0, std::min((i + 1) * scale, double(j + 1)) - std::max(i * scale, double(j)));
  } else {
    // Filters numbered below kFilterNearest have their kernel stretched by the shrink factor. The
    // rest, and any enlargement, keep unit width.
    const bool widens = filter < kFilterNearest;
    const double s = widens ? std::max(scale, 1.0) : 1.0;
    // When enlarging, the area average falls back to the triangle kernel.
    const uint32_t kernel = filter == kFilterAreaAverage ? kFilterTriangle : filter;
    // Taps from 64 pixels before the start to 64 past the end are each folded onto the nearest
    // edge pixel. The widest reach in these tests, support 4 times scale 2.6, stays well inside
    // that margin.
    for (int64_t j = -64; j < n + 64; ++j)
      w[size_t(std::clamp<int64_t>(j, 0, n - 1))] += referenceKernel(kernel, (double(j) + 0.5 - centre) / s);
  }
  // Normalising makes the weights sum to 1, so a uniform input gives the same value back.
  double sum = 0;
  for (double v : w) sum += v;
  for (double& v : w) v /= sum;
  return w;
}

// Rounds half up and clamps to 0..255, since negative-lobed kernels can overshoot either end.
uint8_t roundedByte(double v) { return uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// The RGBA32 reference: premultiplied, resampled in two dimensions at once, divided back.
Picture referenceResize(Picture& src, uint32_t dw, uint32_t dh, uint32_t filter) {
  // Always four channels: this reference handles RGBA32 only.
  Picture out(dw, dh, 4);
  for (uint32_t y = 0; y < dh; ++y) {
    // The vertical weights are computed once per destination row and reused for every x in it.
    const std::vector<double> wy = referenceWeights(filter, y, src.height, dh);
    for (uint32_t x = 0; x < dw; ++x) {
      const std::vector<double> wx = referenceWeights(filter, x, src.width, dw);
      double sum[4] = {};
      for (uint32_t j = 0; j < src.height; ++j)
        for (uint32_t i = 0; i < src.width; ++i) {
          // The weight is separable, but it is applied as a full two-dimensional sum over every
          // source pixel. This makes it independent of whatever pass order the library uses.
          const double w = wx[i] * wy[j];
          const double a = src.channel(i, j, 3);
          // Colour is multiplied by alpha before summing, so transparent pixels add nothing to the
          // colour.
          for (uint32_t c = 0; c < 3; ++c) sum[c] += w * src.channel(i, j, c) * a;
          sum[3] += w * a;
        }
      // The weights are normalised, so sum[3] is already the alpha in 0..255.
      const uint8_t alpha = roundedByte(sum[3]);
      // Un-premultiplying by the unrounded alpha recovers the straight colour. A zero rounded
      // alpha forces colour 0 rather than dividing by a near-zero sum.
      for (uint32_t c = 0; c < 3; ++c) out.setChannel(x, y, c, alpha ? roundedByte(sum[c] / sum[3]) : 0);
      out.setChannel(x, y, 3, alpha);
    }
  }
  return out;
}

// The source's bytes per pixel is passed for both pictures, so callers must build dst with the
// same depth. A zero return means refusal.
uint32_t resize(Picture& src, Picture& dst, uint32_t filter) {
  return IS3ResizeImageFiltered(src.data(), src.width, src.height, src.pitch, dst.data(), dst.width, dst.height,
                                dst.pitch, src.bytesPerPixel, filter);
}

// A deterministic mixed picture: varied colours, alpha from transparent to opaque.
Picture mixedPicture(uint32_t w, uint32_t h) {
  Picture p(w, h, 4);
  // A fixed seed makes every run produce the same picture.
  uint32_t state = 12345;
  p.fill([&](uint32_t, uint32_t, uint32_t c) {
    state = state * 1103515245u + 12345u;
    const uint32_t v = (state >> 16) & 0xFF;
    // Alpha values below 40 become 0 and values above 200 become 255, so fully transparent, fully
    // opaque and partial pixels all occur.
    return c == 3 ? (v < 40 ? 0 : v > 200 ? 255 : v) : v;
  });
  return p;
}

// Source width and height, then destination width and height.
struct Size {
  uint32_t w, h, dw, dh;
};
// Enlarging, shrinking by a fraction, the same size, and one axis each way.
constexpr Size kSizes[] = {{7, 5, 17, 11}, {13, 9, 5, 4}, {9, 6, 9, 6}, {12, 5, 5, 12}};

TEST_F(ImagingResampleFiltered, EveryFilterMatchesTheTwoDimensionalReference) {
  // Every filter number below kFilterCount is checked against every size.
  for (uint32_t filter = 0; filter < kFilterCount; ++filter)
    for (Size size : kSizes) {
      SCOPED_TRACE(::testing::Message() << "filter " << filter << ", " << size.w << "x" << size.h << " -> " << size.dw
                                        << "x" << size.dh);
      Picture src = mixedPicture(size.w, size.h);
      Picture dst(size.dw, size.dh, 4);
      // ASSERT stops this filter at the first refusal instead of comparing an untouched
      // destination.
      ASSERT_NE(resize(src, dst, filter), 0u);
      Picture expected = referenceResize(src, size.dw, size.dh, filter);
      for (uint32_t y = 0; y < size.dh; ++y)
        for (uint32_t x = 0; x < size.dw; ++x) {
          // Alpha may differ by one step, because the library's order of rounding need not match
          // the reference's.
          const int alpha = int(dst.channel(x, y, 3)), expectedAlpha = int(expected.channel(x, y, 3));
          ASSERT_LE(std::abs(alpha - expectedAlpha), 1) << x << "," << y;
          // With alpha 0 on either side the colour is forced to 0, so comparing it would say
          // nothing.
          if (alpha == 0 || expectedAlpha == 0) continue;  // (colour 0 goes with alpha 0)
          for (uint32_t c = 0; c < 3; ++c)
            ASSERT_LE(std::abs(int(dst.channel(x, y, c)) - int(expected.channel(x, y, c))), 1)
                << x << "," << y << " channel " << c;
        }
      // The bytes past each row's width up to the pitch must be left unwritten.
      EXPECT_TRUE(dst.paddingIntact());
    }
}

// Values worked out by hand from the formulas: k(0), k(1), k(1.5) and the support.
TEST_F(ImagingResampleFiltered, KernelsHaveTheirClassicalValues) {
  // One entry per filter: values at 0, 1 and ±1.5, and the support radius.
  struct Row {
    uint32_t filter;
    double at0, at1, at15, support;
  };
  const Row rows[] = {
      {kFilterBox, 1, 0, 0, 0.5},
      {kFilterTriangle, 1, 0, 0, 1},
      {kFilterBell, 0.75, 0.125, 0, 1.5},
      {kFilterBSpline, 2.0 / 3, 1.0 / 6, 1.0 / 48, 2},
      {kFilterMitchell, 8.0 / 9, 1.0 / 18, -5.0 / 144, 2},
      {kFilterCatrom, 1, 0, -0.0625, 2},    // Keys a = −1/2: a(1.5³ − 5·1.5² + 8·1.5 − 4) = −1/16
      {kFilterCubic2, 1, 0, -0.09375, 2},   // a = −3/4: −3/32
      {kFilterCubic1, 1, 0, -0.125, 2},     // a = −1: −1/8
      {kFilterHermite, 1, 0, 0, 1},
      {kFilterLanczos3, 1, 0, -1 / (1.5 * std::numbers::pi) / (0.5 * std::numbers::pi), 3},
      {kFilterSinc, 1, 0, -2 / (3 * std::numbers::pi), 4},
      {kFilterGaussian, 1, std::exp(-2.0), std::exp(-4.5), 2},
      {kFilterHanning, 1, 0, -2 / (3 * std::numbers::pi) * 0.5, 3},
      {kFilterHamming, 1, 0, -2 / (3 * std::numbers::pi) * 0.54, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_NEAR(resizeKernel(row.filter, 0), row.at0, 1e-12);
    EXPECT_NEAR(resizeKernel(row.filter, 1), row.at1, 1e-12);
    // The third value is sampled at -1.5, which also checks that the kernel is symmetric.
    EXPECT_NEAR(resizeKernel(row.filter, -1.5), row.at15, 1e-12);
    EXPECT_EQ(resizeKernelSupport(row.filter), row.support);
    // Just outside the support the value must be exactly zero, not merely small.
    EXPECT_EQ(resizeKernel(row.filter, row.support + 1e-9), 0.0);
    EXPECT_EQ(resizeKernel(row.filter, -row.support - 1e-9), 0.0);
  }
}

// One colour everywhere stays that colour: exactly for the kernels that pass through
// their samples (and the box and nearest), within one for the smoothing ones.
TEST_F(ImagingResampleFiltered, UniformPictureStaysUniform) {
  // These kernels do not pass through their samples, so on a uniform input rounding may move the
  // result by one step.
  auto smoothing = [](uint32_t f) {
    return f == kFilterGaussian || f == kFilterBell || f == kFilterBSpline || f == kFilterMitchell;
  };
  for (uint32_t bpp : {1u, 3u, 4u, 8u})
    for (uint32_t filter = 0; filter < kFilterCount; ++filter)
      for (Size size : {Size{5, 3, 13, 11}, Size{23, 17, 5, 3}, Size{7, 7, 7, 7}}) {
        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " filter " << filter << " " << size.w << "->" << size.dw);
        // With 8 bytes per pixel each channel is 16-bit, so 257 maps an 8-bit value onto the full
        // 16-bit range and the tolerance becomes one 8-bit step.
        const uint32_t scale = bpp == 8 ? 257 : 1;
        // Channel values are 40, 110, 180 and 250, all distinct, so a channel swap would show up
        // as a failure.
        auto colour = [&](uint32_t, uint32_t, uint32_t c) { return (40 + 70 * c) * scale; };
        Picture src(size.w, size.h, bpp), dst(size.dw, size.dh, bpp);
        src.fill(colour);
        ASSERT_NE(resize(src, dst, filter), 0u);
        // Tolerance is zero for every filter except the smoothing kernels.
        const int tolerance = smoothing(filter) ? int(scale) : 0;
        for (uint32_t y = 0; y < size.dh; ++y)
          for (uint32_t x = 0; x < size.dw; ++x)
            for (uint32_t c = 0; c < dst.channels(); ++c)
              ASSERT_LE(std::abs(int(dst.channel(x, y, c)) - int(colour(x, y, c))), tolerance) << x << "," << y;
        EXPECT_TRUE(dst.paddingIntact());
      }
}

// An opaque picture inside a transparent border: wherever the result is not transparent
// it has the picture's colour (straight resampling would darken the edge towards the
// transparent black).
TEST_F(ImagingResampleFiltered, TransparentBorderLendsNoColour) {
  for (uint32_t bpp : {4u, 8u})
    for (uint32_t filter = 0; filter < kFilterCount; ++filter)
      for (Size size : {Size{12, 10, 29, 23}, Size{30, 24, 11, 9}}) {
        SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " filter " << filter << " " << size.w << "->" << size.dw);
        const uint32_t scale = bpp == 8 ? 257 : 1;
        const uint32_t colour[4] = {200 * scale, 120 * scale, 40 * scale, 255 * scale};
        Picture src(size.w, size.h, bpp), dst(size.dw, size.dh, bpp);
        src.fill([&](uint32_t x, uint32_t y, uint32_t c) {
          // A 3-pixel border of transparent black surrounds the opaque block.
          const bool inside = x >= 3 && y >= 3 && x + 3 < size.w && y + 3 < size.h;
          return inside ? colour[c] : 0;
        });
        ASSERT_NE(resize(src, dst, filter), 0u);
        uint32_t seen = 0;
        for (uint32_t y = 0; y < size.dh; ++y)
          for (uint32_t x = 0; x < size.dw; ++x) {
            // Wherever some of the block's alpha reaches a pixel, its colour must be the block's
            // colour within one step.
            if (dst.channel(x, y, 3) == 0) continue;
            ++seen;
            for (uint32_t c = 0; c < 3; ++c)
              ASSERT_LE(std::abs(int(dst.channel(x, y, c)) - int(colour[c])), int(scale)) << x << "," << y;
          }
        // Guards against an output that is fully transparent, which would pass the loop without
        // checking anything.
        EXPECT_GT(seen, 0u);
      }
}

TEST_F(ImagingResampleFiltered, NearestDoublingRepeatsEveryPixel) {
  for (uint32_t bpp : {1u, 3u, 4u, 8u}) {
    SCOPED_TRACE(bpp);
    Picture src(5, 4, bpp), dst(10, 8, bpp);
    // Values mix x, y and channel, so a pixel repeated from the wrong place would not match.
    src.fill([](uint32_t x, uint32_t y, uint32_t c) { return (x * 53 + y * 31 + c * 17 + 3) % 256; });
    ASSERT_NE(resize(src, dst, kFilterNearest), 0u);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 10; ++x)
        for (uint32_t c = 0; c < dst.channels(); ++c) ASSERT_EQ(dst.channel(x, y, c), src.channel(x / 2, y / 2, c));
    EXPECT_TRUE(dst.paddingIntact());
  }
}

// A one-pixel checkerboard halved with Box: every 2 × 2 block holds two of each colour.
TEST_F(ImagingResampleFiltered, BoxHalvesACheckerboardToItsMean) {
  const uint32_t a[4] = {10, 20, 30, 255}, b[4] = {200, 100, 60, 255};
  Picture src(12, 8, 4), dst(6, 4, 4);
  // Neighbouring pixels alternate colours, so each 2 × 2 block holds two of a and two of b.
  src.fill([&](uint32_t x, uint32_t y, uint32_t c) { return (x + y) % 2 ? a[c] : b[c]; });
  ASSERT_NE(resize(src, dst, kFilterBox), 0u);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x)
      for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(dst.channel(x, y, c), (a[c] + b[c]) / 2) << x << "," << y;
}

// Shrinking by a third with the area average: blocks of 3 × 3 averaged exactly.
TEST_F(ImagingResampleFiltered, AreaAverageOfWholeBlocks) {
  Picture src(9, 6, 3), dst(3, 2, 3);
  // Within each 3 × 3 block, 9·(x%3) averages to 9 and 27·(y%3) averages to 27, while 30·(x/3) + c
  // is constant. The expected value is therefore exact.
  src.fill([](uint32_t x, uint32_t y, uint32_t c) { return 9 * (x % 3) + 27 * (y % 3) + 30 * (x / 3) + c; });
  ASSERT_NE(resize(src, dst, kFilterAreaAverage), 0u);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(dst.channel(x, y, c), 9 + 27 + 30 * x + c) << x << "," << y;
}

// A column shrunk to one pixel on a wide picture needs more filtered rows than the
// resampler keeps at once: the rows are then filtered as they come, with the same result.
TEST_F(ImagingResampleFiltered, TallWindowOnAWidePicture) {
  constexpr uint32_t kWide = 10000, kTall = 1200;
  // A single destination row makes Box average all 1200 source rows in each column.
  Picture src(kWide, kTall, 1, 0), dst(kWide, 1, 1, 0);
  src.fill([](uint32_t x, uint32_t y, uint32_t) { return (x * 7 + y * 3) % 256; });
  ASSERT_NE(resize(src, dst, kFilterBox), 0u);
  for (uint32_t x = 0; x < kWide; x += 997) {
    double sum = 0;
    for (uint32_t y = 0; y < kTall; ++y) sum += src.channel(x, y, 0);
    // The allowed error of half a step covers rounding of the mean.
    EXPECT_NEAR(double(dst.channel(x, 0, 0)), sum / kTall, 0.5 + 1e-6) << x;
  }
}

TEST_F(ImagingResampleFiltered, BadArgumentsTouchNothing) {
  Picture src(4, 4, 4), dst(3, 3, 4);
  src.fill([](uint32_t x, uint32_t y, uint32_t c) { return x + y + c; });
  // The destination's bytes are saved so each refusal can be shown to have written nothing.
  const std::vector<uint8_t> before = dst.bytes;
  auto refused = [&](const char* name, uint32_t result) {
    EXPECT_EQ(result, 0u) << name;
    EXPECT_EQ(IS3GetLastError(), kBadArgument) << name;
    EXPECT_EQ(dst.bytes, before) << name;
    // The error is reset so the next case cannot pass on a stale kBadArgument.
    setLastError(kNoError);
  };
  refused("filter 18", IS3ResizeImageFiltered(src.data(), 4, 4, src.pitch, dst.data(), 3, 3, dst.pitch, 4, 18));
  refused("null src", IS3ResizeImageFiltered(nullptr, 4, 4, src.pitch, dst.data(), 3, 3, dst.pitch, 4, 0));
  refused("width 0", IS3ResizeImageFiltered(src.data(), 0, 4, src.pitch, dst.data(), 3, 3, dst.pitch, 4, 0));
  // A pitch of 11 is shorter than one row of 3 four-byte pixels, which needs 12 bytes.
  refused("dst pitch", IS3ResizeImageFiltered(src.data(), 4, 4, src.pitch, dst.data(), 3, 3, 11, 4, 0));
  refused("bpp 5", IS3ResizeImageFiltered(src.data(), 3, 3, src.pitch, dst.data(), 2, 2, dst.pitch, 5, 0));
  // The destination points four bytes into the source buffer, so the two areas overlap.
  refused("overlap", IS3ResizeImageFiltered(src.data(), 4, 4, src.pitch, src.data() + 4, 3, 3, src.pitch, 4, 0));
}

}  // namespace
}  // namespace rvl::test
