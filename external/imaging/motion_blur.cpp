// Motion blurs. The linear blur is a sparse correlation: the path's samples are spread
// bilinearly over the pixel grid once, and every tap adds a shifted source row, so the
// cost follows the path's length, not the square of it. Spin and zoom paths differ from
// pixel to pixel; they are built by doubling: each pass averages two bilinear samples of
// the previous pass, moved by plus and minus half the step of the pass before, so p
// passes give the mean of 2^p evenly spaced samples along the path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "external/imaging/effects.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kMotionFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr double kMaxLinearLength = 256.0;  // pixels
constexpr double kMaxSpin = 360.0;          // degrees
constexpr double kMaxZoom = 1000.0;         // percent
constexpr int kMaxPasses = 12;              // 4096 samples along a path

void copyPicture(ConstImageView src, ImageView dst) {
  for (int64_t y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.rowBytes());
}

// --- linear ---

struct Tap {
  int32_t dx, dy;
  float weight;
};

// The taps of a path of samples positions t × (cos, −sin) × length, t evenly spaced over
// [−1/2 − shift, 1/2 − shift], each sample's weight spread bilinearly over the four pixels
// around it. Returns the number of taps written (at most (2 half + 1)²); grid is scratch
// of that many floats.
int64_t linearTaps(double angle, double length, double shift, int64_t half, float* grid, Tap* taps) {
  const int64_t side = 2 * half + 1;
  std::fill(grid, grid + side * side, 0.0f);
  const int64_t samples = std::max<int64_t>(2, static_cast<int64_t>(std::ceil(length)) + 1);
  const double radians = angle * std::numbers::pi / 180.0;
  const double ux = std::cos(radians), uy = -std::sin(radians);
  const double share = 1.0 / double(samples);
  for (int64_t i = 0; i < samples; ++i) {
    const double t = (double(i) / double(samples - 1) - 0.5 - shift) * length;
    const double x = t * ux + double(half), y = t * uy + double(half);
    const int64_t x0 = static_cast<int64_t>(std::floor(x)), y0 = static_cast<int64_t>(std::floor(y));
    const double fx = x - double(x0), fy = y - double(y0);
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int k = 0; k < 4; ++k) {
      const int64_t gx = std::clamp<int64_t>(x0 + (k & 1), 0, side - 1);
      const int64_t gy = std::clamp<int64_t>(y0 + (k >> 1), 0, side - 1);
      grid[gy * side + gx] += static_cast<float>(share * w[k]);
    }
  }
  int64_t count = 0;
  for (int64_t gy = 0; gy < side; ++gy)
    for (int64_t gx = 0; gx < side; ++gx)
      if (grid[gy * side + gx] > 0.0f)
        taps[count++] = {static_cast<int32_t>(gx - half), static_cast<int32_t>(gy - half), grid[gy * side + gx]};
  return count;
}

// Rows rows of the correlation of src with the taps, into dst. sums holds width ×
// bytesPerPixel floats.
void linearRows(ConstImageView src, ImageView dst, const Tap* taps, int64_t tapCount, float* sums,
                RowRange rows) {
  const int64_t w = src.width, h = src.height, bpp = src.bytesPerPixel, samples = w * bpp;
  for (int64_t y = rows.first; y < rows.end; ++y) {
    std::fill(sums, sums + samples, 0.0f);
    for (int64_t t = 0; t < tapCount; ++t) {
      const Tap tap = taps[t];
      const uint8_t* in = src.row(std::clamp<int64_t>(y + tap.dy, 0, h - 1));
      const float weight = tap.weight;
      // Output columns whose source column x + dx lies left of, inside and right of the row.
      const int64_t insideFirst = std::clamp<int64_t>(-tap.dx, 0, w);
      const int64_t insideEnd = std::clamp<int64_t>(w - tap.dx, insideFirst, w);
      for (int64_t x = 0; x < insideFirst; ++x)
        for (int64_t c = 0; c < bpp; ++c) sums[x * bpp + c] += weight * in[c];
      const uint8_t* shifted = in + tap.dx * bpp;
      for (int64_t i = insideFirst * bpp; i < insideEnd * bpp; ++i) sums[i] += weight * shifted[i];
      const uint8_t* last = in + (w - 1) * bpp;
      for (int64_t x = insideEnd; x < w; ++x)
        for (int64_t c = 0; c < bpp; ++c) sums[x * bpp + c] += weight * last[c];
    }
    uint8_t* out = dst.row(y);
    for (int64_t i = 0; i < samples; ++i) out[i] = static_cast<uint8_t>(std::clamp(sums[i] + 0.5f, 0.0f, 255.0f));
  }
}

uint32_t linearBlur(ConstImageView src, ImageView dst, double angle, double length, double shift) {
  length = std::min({length, 2.0 * double(std::max(src.width, src.height)), kMaxLinearLength});
  const int64_t half = static_cast<int64_t>(std::ceil(length)) + 1;
  const int64_t side = 2 * half + 1;
  const int64_t samples = src.width * src.bytesPerPixel;
  const int64_t stripes = stripeCount(src.height, samples * (half + 1));
  float* grid = allocateArray<float>(static_cast<size_t>(side * side));
  Tap* taps = allocateArray<Tap>(static_cast<size_t>(side * side));
  float* sums = allocateArray<float>(static_cast<size_t>(stripes * samples));
  uint32_t done = 0;
  if (!grid || !taps || !sums) {
    setLastError(kOutOfMemory);
  } else {
    const int64_t tapCount = linearTaps(angle, length, shift, half, grid, taps);
    done = forEachStripe(stripes, [&](int64_t s) {
      linearRows(src, dst, taps, tapCount, sums + s * samples, stripeRows(src.height, stripes, s));
    });
  }
  deallocate(grid);
  deallocate(taps);
  deallocate(sums);
  return done;
}

// --- spin and zoom ---

// Pixel (x, y) moved by the path's parameter t: turned t radians about the centre, or
// its distance from the centre scaled by e^t. Along a row both moves are a fixed step.
struct PathMove {
  double cx, cy;
  bool spin;
  double t;
  // The position of the row's first pixel and the step to the next.
  void rowStart(double y, double& x0, double& y0, double& stepX, double& stepY) const {
    const double dx = -cx, dy = y - cy;
    if (spin) {
      const double c = std::cos(t), s = std::sin(t);
      x0 = cx + c * dx - s * dy;
      y0 = cy + s * dx + c * dy;
      stepX = c;
      stepY = s;
    } else {
      const double f = std::exp(t);
      x0 = cx + f * dx;
      y0 = cy + f * dy;
      stepX = f;
      stepY = 0;
    }
  }
};

// Positions along a row in fixed point, 1/65536 of a pixel: the row's first position and
// the step from one pixel to the next.
struct FixedLine {
  int64_t x, y, stepX, stepY;
};

FixedLine fixedLine(const PathMove& move, double y) {
  double x0, y0, sx, sy;
  move.rowStart(y, x0, y0, sx, sy);
  auto fixed = [](double v) { return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * 65536.0)); };
  return {fixed(x0), fixed(y0), fixed(sx), fixed(sy)};
}

// Adds the bytes of the bilinear sample at fixed-point (x, y), each × 65536, to sums;
// positions outside the picture take the nearest border position.
template <int Bpp>
inline void addBilinear(ConstImageView src, int64_t x, int64_t y, int32_t* sums) {
  const int64_t maxX = (src.width - 1) << 16, maxY = (src.height - 1) << 16;
  x = std::clamp<int64_t>(x, 0, maxX);
  y = std::clamp<int64_t>(y, 0, maxY);
  const int64_t x0 = x >> 16, y0 = y >> 16;
  const int64_t x1 = x0 + (x < maxX ? 1 : 0), y1 = y0 + (y < maxY ? 1 : 0);
  // (weights in 1/256 from the top 8 bits of the fraction, rounded)
  const int32_t fx = static_cast<int32_t>(((x & 0xFFFF) + 128) >> 8);
  const int32_t fy = static_cast<int32_t>(((y & 0xFFFF) + 128) >> 8);
  const int32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  const uint8_t* a = src.at(x0, y0);
  const uint8_t* b = src.at(x1, y0);
  const uint8_t* c = src.at(x0, y1);
  const uint8_t* d = src.at(x1, y1);
  for (int k = 0; k < Bpp; ++k) sums[k] += w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * d[k];
}

// One doubling pass over rows rows: out(p) = the mean of in at p moved by t + delta and
// by t − delta.
template <int Bpp>
void doublingRows(ConstImageView in, ImageView out, const PathMove& plus, const PathMove& minus, RowRange rows) {
  const int64_t w = in.width;
  for (int64_t y = rows.first; y < rows.end; ++y) {
    FixedLine a = fixedLine(plus, double(y)), b = fixedLine(minus, double(y));
    uint8_t* target = out.row(y);
    for (int64_t x = 0; x < w; ++x) {
      int32_t sums[Bpp] = {};
      addBilinear<Bpp>(in, a.x, a.y, sums);
      addBilinear<Bpp>(in, b.x, b.y, sums);
      for (int k = 0; k < Bpp; ++k) target[x * Bpp + k] = static_cast<uint8_t>((sums[k] + 65536) >> 17);
      a.x += a.stepX;
      a.y += a.stepY;
      b.x += b.stepX;
      b.y += b.stepY;
    }
  }
}

void doublingPass(ConstImageView in, ImageView out, const PathMove& plus, const PathMove& minus, RowRange rows) {
  switch (in.bytesPerPixel) {
    case 1: return doublingRows<1>(in, out, plus, minus, rows);
    case 3: return doublingRows<3>(in, out, plus, minus, rows);
    default: return doublingRows<4>(in, out, plus, minus, rows);
  }
}

// The spin or zoom blur over extent (radians of turn, or the logarithm of the scale),
// shifted back by shift × extent.
uint32_t doublingBlur(ConstImageView src, ImageView dst, bool spin, double extent, double shift) {
  const double cx = double(src.width - 1) / 2, cy = double(src.height - 1) / 2;
  const double reach = std::hypot(cx, cy);
  // The longest path in pixels, at the corners; spaced samples at most a pixel apart there.
  const double longest = spin ? reach * extent : reach * (std::exp(extent) - 1.0);
  int passes = 0;
  if (longest > 0) passes = longest <= 1 ? 1 : std::min(kMaxPasses, static_cast<int>(std::ceil(std::log2(longest))));
  if (passes == 0) {
    copyPicture(src, dst);
    return 1;
  }
  const int64_t rowBytes = static_cast<int64_t>(src.rowBytes());
  uint8_t* spare = nullptr;
  if (passes > 1) {
    spare = allocateArray<uint8_t>(static_cast<size_t>(rowBytes * src.height));
    if (!spare) {
      setLastError(kOutOfMemory);
      return 0;
    }
  }
  const ImageView other = imageView(spare, src.width, src.height, rowBytes, src.bytesPerPixel);
  const int64_t stripes = stripeCount(src.height, src.width * 8);
  ConstImageView in = src;
  uint32_t done = 1;
  for (int pass = 1; pass <= passes && done; ++pass) {
    // The last pass lands in dst.
    const ImageView out = (passes - pass) % 2 == 0 ? dst : other;
    const double delta = extent / std::ldexp(1.0, pass + 1);
    const double centre = pass == 1 ? -shift * extent : 0.0;
    const PathMove plus{cx, cy, spin, centre + delta}, minus{cx, cy, spin, centre - delta};
    done = forEachStripe(stripes, [&](int64_t s) {
      doublingPass(in, out, plus, minus, stripeRows(src.height, stripes, s));
    });
    in = out;
  }
  deallocate(spare);
  return done;
}
}  // namespace

uint32_t ISE3MotionBlur(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                        uint8_t* dst, uint32_t dstPitch, uint32_t bytesPerPixel, double angle,
                        double length, int32_t trail, uint32_t kind) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(in, kMotionFormats) || !validView(out, kMotionFormats) || overlaps(in, out) ||
      !std::isfinite(angle) || !std::isfinite(length) || length < 0 || kind > kMotionZoom)
    return badArgument();
  // The path runs over [−1/2 − shift, 1/2 − shift] of its length.
  const double shift = std::clamp(trail, 0, 100) / 200.0;
  if (length == 0) {
    copyPicture(in, out);
    return 1;
  }
  switch (kind) {
    case kMotionLinear: return linearBlur(in, out, angle, length, shift);
    case kMotionSpin: return doublingBlur(in, out, true, std::min(length, kMaxSpin) * std::numbers::pi / 180.0, shift);
    default: return doublingBlur(in, out, false, std::log1p(std::min(length, kMaxZoom) / 100.0), shift);
  }
}

}  // namespace rvl::imaging
