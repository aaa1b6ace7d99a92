// The warps' bilinear sampler and the band runner (see warp_sampling.h, row_bands.h).
#include "external/imaging/warp_sampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace rvl::imaging {

namespace {

std::atomic<BandRunner> bandRunner{nullptr};

// A blend of bytes to the nearest byte, halves up.
uint8_t roundedByte(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v + 0.5f); }

// The bilinear blend of the four pixels a (top left), b (its right), c (below a) and d at
// offsets fx, fy past a: rows first, then between them, in float.
float blend(float a, float b, float c, float d, float fx, float fy) {
  const float top = a + (b - a) * fx;
  const float bottom = c + (d - c) * fx;
  return top + (bottom - top) * fy;
}

// Pixels of four bytes as four float lanes and back; the compiler turns these into a few
// vector instructions.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));

// The two pixels at p and p + 4.
void pairOf(const uint8_t* p, Lanes& left, Lanes& right) {
  left = Lanes{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
  right = Lanes{float(p[4]), float(p[5]), float(p[6]), float(p[7])};
}

// Lanes holding 0..255 into four bytes.
void storeBytes(IntLanes v, uint8_t* out) {
  for (int n = 0; n < 4; ++n) out[n] = static_cast<uint8_t>(v[n]);
}

}  // namespace

BandRunner setBandRunner(BandRunner runner) noexcept { return bandRunner.exchange(runner, std::memory_order_relaxed); }

void runBands(int64_t rows, int64_t workPerRow, void* context, BandBody body) noexcept {
  if (rows <= 0) return;
  if (BandRunner runner = bandRunner.load(std::memory_order_relaxed))
    runner(rows, workPerRow, context, body);
  else
    body(context, 0, rows);
}

bool viewsOverlap(ConstImageView a, ConstImageView b) {
  const uint8_t* aEnd = a.row(a.height - 1) + a.rowBytes();
  const uint8_t* bEnd = b.row(b.height - 1) + b.rowBytes();
  return a.data < bEnd && b.data < aEnd;
}

Sampler::Sampler(ConstImageView src, uint32_t edgeMode, uint32_t fillColour) : src_(src), edge_(edgeMode) {
  for (int n = 0; n < 4; ++n) fill_[n] = static_cast<uint8_t>(fillColour >> (8 * n));
}

void Sampler::sample(double x, double y, uint8_t* out) const {
  const int64_t bpp = src_.bytesPerPixel;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    std::memcpy(out, fill_, static_cast<size_t>(bpp));
    return;
  }
  if (edge_ == kSampleClamp) {  // the nearest edge pixel is the edge of the clamped point
    x = std::clamp(x, 0.0, double(src_.width - 1));
    y = std::clamp(y, 0.0, double(src_.height - 1));
  }
  x = bounded(x, src_.width);
  y = bounded(y, src_.height);
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const int64_t x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
  const uint8_t* taps[4] = {pixel(x0, y0), pixel(x0 + 1, y0), pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1)};
  const float fx = static_cast<float>(x - fx0), fy = static_cast<float>(y - fy0);
  for (int64_t c = 0; c < bpp; ++c) out[c] = roundedByte(blend(taps[0][c], taps[1][c], taps[2][c], taps[3][c], fx, fy));
}

// The common case first: a point inside the picture, on a pixel centre (copied) or between
// four pixels that all exist (read directly; four bytes a pixel as one vector of four
// floats). Everything else goes through sample(). Both do the same float operations in the
// same order (no fused multiply-adds in this build), so both give the same bytes.
template <int Bpp>
void Sampler::sampleRowOf(const double* xs, const double* ys, int64_t n, uint8_t* out) const {
  const double lastX = double(src_.width - 1), lastY = double(src_.height - 1);
  const bool clamp = edge_ == kSampleClamp;
  for (int64_t i = 0; i < n; ++i, out += Bpp) {
    double x = xs[i], y = ys[i];
    if (clamp) {  // the nearest edge pixel is the edge of the clamped point
      x = std::clamp(x, 0.0, lastX);
      y = std::clamp(y, 0.0, lastY);
    }
    if (!(x >= 0 && x <= lastX && y >= 0 && y <= lastY)) {
      if (edge_ == kSampleFill && !(x > -1 && x < lastX + 1 && y > -1 && y < lastY + 1))
        std::memcpy(out, fill_, Bpp);  // no source pixel near: all fill (NaN too)
      else
        sample(x, y, out);
      continue;
    }
    const int64_t x0 = static_cast<int64_t>(x), y0 = static_cast<int64_t>(y);
    const double fx = x - double(x0), fy = y - double(y0);
    const uint8_t* p = src_.at(x0, y0);
    if (fx == 0 && fy == 0) {
      std::memcpy(out, p, Bpp);
      continue;
    }
    if (double(x0) == lastX || double(y0) == lastY) {
      sample(x, y, out);
      continue;
    }
    const uint8_t* q = p + src_.pitch;
    const float wx = static_cast<float>(fx), wy = static_cast<float>(fy);
    if constexpr (Bpp == 4) {
      Lanes a, b, c, d;
      pairOf(p, a, b);
      pairOf(q, c, d);
      const Lanes top = a + (b - a) * wx;
      const Lanes bottom = c + (d - c) * wx;
      const Lanes v = top + (bottom - top) * wy;
      storeBytes(__builtin_convertvector(v + 0.5f, IntLanes), out);
    } else {
      for (int ch = 0; ch < Bpp; ++ch) out[ch] = roundedByte(blend(p[ch], p[Bpp + ch], q[ch], q[Bpp + ch], wx, wy));
    }
  }
}

void Sampler::sampleRow(const double* xs, const double* ys, int64_t n, uint8_t* out) const {
  switch (src_.bytesPerPixel) {
    case 4:
      sampleRowOf<4>(xs, ys, n, out);
      break;
    case 3:
      sampleRowOf<3>(xs, ys, n, out);
      break;
    default:
      sampleRowOf<1>(xs, ys, n, out);
      break;
  }
}

// A coordinate brought into a range where its pixels are the same: into 0..n for tiling,
// otherwise to at most two pixels beyond either edge.
double Sampler::bounded(double v, int64_t n) const {
  if (edge_ == kSampleWrap) {
    v -= double(n) * std::floor(v / double(n));
    return v >= 0 && v < double(n) ? v : 0.0;
  }
  return std::clamp(v, -2.0, double(n) + 1.0);
}

// The pixel at (x, y), which may lie up to two pixels outside (or one row past a tile).
const uint8_t* Sampler::pixel(int64_t x, int64_t y) const {
  const int64_t w = src_.width, h = src_.height;
  if (edge_ == kSampleWrap) return src_.at(x % w, y % h);
  if (edge_ == kSampleClamp) return src_.at(std::clamp<int64_t>(x, 0, w - 1), std::clamp<int64_t>(y, 0, h - 1));
  if (x < 0 || y < 0 || x >= w || y >= h) return fill_;
  return src_.at(x, y);
}

}  // namespace rvl::imaging
