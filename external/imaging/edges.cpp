// Canny's edge detector: Gaussian smoothing (OpenCV, on the 8-bit plane), the Sobel
// gradient in integers, non-maximum suppression across the edge and hysteresis from the
// strong edges through the weak ones. Magnitudes are compared squared, so everything
// but the thresholds is exact integer work; the working memory is one 32-bit plane and
// one 8-bit plane of the picture's size.
#include <algorithm>
#include <cmath>

#include "external/imaging/artistic_kernels.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {

using artistic::forRows;

constexpr double kMaxCannySigma = 16.0;
constexpr double kTan22 = 0.41421356237309503;  // tan 22.5°
constexpr double kTan67 = 2.414213562373095;    // tan 67.5°

constexpr uint8_t kWeak = 1;
constexpr uint8_t kEdge = 255;

// The Sobel pair at (x, y) of a packed plane, edges repeating the border.
inline void sobel(const uint8_t* plane, int64_t w, int64_t h, int64_t x, int64_t y, int32_t& gx, int32_t& gy) {
  const uint8_t* up = plane + std::max<int64_t>(y - 1, 0) * w;
  const uint8_t* mid = plane + y * w;
  const uint8_t* down = plane + std::min(y + 1, h - 1) * w;
  const int64_t l = std::max<int64_t>(x - 1, 0), r = std::min(x + 1, w - 1);
  gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
  gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
}

}  // namespace

uint32_t ISE3CannyEdgeDetector(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                               double sigma, double high, double low) noexcept {
  const ConstImageView in = imageView(src, width, height, width, 1);
  const ImageView out = imageView(dst, width, height, width, 1);
  if (!validView(in, kGrey8) || !validView(out, kGrey8) || artistic::overlaps(in, out) || std::isnan(sigma) ||
      std::isnan(high) || std::isnan(low))
    return badArgument();
  const int64_t w = in.width, h = in.height;
  const size_t count = size_t(w) * size_t(h);
  // squares: the squared magnitudes, later the hysteresis stack; smooth: the smoothed plane.
  int32_t* squares = count <= UINT32_MAX ? allocateArray<int32_t>(count) : nullptr;
  uint8_t* smooth = squares ? allocateArray<uint8_t>(count) : nullptr;
  if (!smooth) {
    deallocate(squares);
    setLastError(kOutOfMemory);
    return 0;
  }
  const ImageView smoothView = imageView(smooth, w, h, w, 1);
  if (sigma > 0) {
    if (!gaussianBlurWithOpenCV(in, smoothView, std::min(sigma, kMaxCannySigma))) {
      deallocate(smooth);
      deallocate(squares);
      return 0;
    }
  } else {
    std::copy(src, src + count, smooth);
  }
  // gx² + gy² ≤ 2 × 1020²: no overflow. Each stripe keeps its own largest.
  const int64_t stripes = artistic::rowStripes(h, w);
  int32_t stripeLargest[kMaxStripes] = {};
  artistic::forStripes(h, stripes, [&](int64_t firstRow, int64_t endRow, int64_t stripe) {
    int32_t largest = 0;
    for (int64_t y = firstRow; y < endRow; ++y)
      for (int64_t x = 0; x < w; ++x) {
        int32_t gx, gy;
        sobel(smooth, w, h, x, y, gx, gy);
        const int32_t m = gx * gx + gy * gy;
        squares[y * w + x] = m;
        largest = std::max(largest, m);
      }
    stripeLargest[stripe] = largest;
  });
  const int32_t largest = *std::max_element(stripeLargest, stripeLargest + stripes);
  const double hi = std::clamp(high, 0.0, 1.0), lo = std::min(std::clamp(low, 0.0, 1.0), hi);
  // m ≥ t × M for magnitudes m and M is m² ≥ t² × M².
  const double strong = hi * hi * largest, weak = lo * lo * largest;

  // Non-maximum suppression into dst: kEdge for strong survivors, kWeak for weak ones. The
  // step across the edge is the gradient's direction in one of four sectors, split at
  // tan 22.5° and tan 67.5°.
  forRows(h, w, [&](int64_t firstRow, int64_t endRow) {
    auto at = [&](int64_t x, int64_t y) { return x < 0 || x >= w || y < 0 || y >= h ? 0 : squares[y * w + x]; };
    for (int64_t y = firstRow; y < endRow; ++y) {
      uint8_t* o = out.row(y);
      for (int64_t x = 0; x < w; ++x) {
        const int32_t m = squares[y * w + x];
        o[x] = 0;
        if (m == 0 || m < weak) continue;
        int32_t gx, gy;
        sobel(smooth, w, h, x, y, gx, gy);
        const double ax = std::abs(gx), ay = std::abs(gy);
        int64_t dx = 1, dy = 0;
        if (ay > ax * kTan22) {
          if (ay >= ax * kTan67) {
            dx = 0;
            dy = 1;
          } else {
            dx = (gx > 0) == (gy > 0) ? 1 : -1;
            dy = 1;
          }
        }
        if (m > at(x - dx, y - dy) && m >= at(x + dx, y + dy)) o[x] = m >= strong ? kEdge : kWeak;
      }
    }
  });

  // Hysteresis: every weak survivor joined to a strong one through 8-neighbours becomes
  // an edge. The squares are done with and hold the stack (each pixel enters it at most
  // once).
  uint32_t* stack = reinterpret_cast<uint32_t*>(squares);
  uint8_t* edges = out.data;
  for (size_t start = 0; start < count; ++start) {
    if (edges[start] != kEdge) continue;
    size_t top = 0;
    stack[top++] = uint32_t(start);
    while (top > 0) {
      const uint32_t i = stack[--top];
      const int64_t x = int64_t(i) % w, y = int64_t(i) / w;
      for (int64_t ny = std::max<int64_t>(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
        for (int64_t nx = std::max<int64_t>(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
          const size_t n = size_t(ny * w + nx);
          if (edges[n] == kWeak) {
            edges[n] = kEdge;
            stack[top++] = uint32_t(n);
          }
        }
    }
  }
  for (size_t i = 0; i < count; ++i)
    if (edges[i] == kWeak) edges[i] = 0;
  deallocate(smooth);
  deallocate(squares);
  return 1;
}

}  // namespace rvl::imaging
