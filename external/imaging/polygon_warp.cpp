// The perspective warp of one quadrilateral onto another (warp.h).
//
// The homography is built from two closed-form maps of the unit square (Heckbert, 1989,
// "Fundamentals of Texture Mapping and Image Warping", section 2.2.3): M_S takes the unit
// square's corners to the source corners, M_D to the destination corners, and the
// inverse mapping of a destination point is G = M_S × adj(M_D) (the adjugate is the
// inverse up to a factor, which the projective division removes). Degeneracy is decided
// exactly on the whole-number corners, before any floating-point work.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/image_view.h"
#include "external/imaging/warp.h"
#include "external/imaging/warp_sampling.h"

namespace rvl::imaging {

namespace {

struct Point {
  int64_t x, y;
};

using Matrix = double[3][3];

// Twice the signed area of the triangle a, b, c, exactly.
__int128 cross(Point a, Point b, Point c) {
  return static_cast<__int128>(b.x - a.x) * (c.y - a.y) - static_cast<__int128>(b.y - a.y) * (c.x - a.x);
}

// No three corners on one line.
bool proper(const Point (&q)[4]) {
  for (int skip = 0; skip < 4; ++skip) {
    Point t[3];
    for (int i = 0, k = 0; i < 4; ++i)
      if (i != skip) t[k++] = q[i];
    if (cross(t[0], t[1], t[2]) == 0) return false;
  }
  return true;
}

// Every turn the same way round.
bool convex(const Point (&q)[4]) {
  int positive = 0;
  for (int i = 0; i < 4; ++i) positive += cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) > 0;
  return positive == 0 || positive == 4;
}

// The unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) onto q[0..3].
void squareToQuad(const Point (&q)[4], Matrix m) {
  const double x0 = double(q[0].x), y0 = double(q[0].y), x1 = double(q[1].x), y1 = double(q[1].y);
  const double x2 = double(q[2].x), y2 = double(q[2].y), x3 = double(q[3].x), y3 = double(q[3].y);
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double g = 0, h = 0;
  if (sx != 0 || sy != 0) {
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    g = (sx * dy2 - sy * dx2) / den;
    h = (dx1 * sy - dy1 * sx) / den;
  }
  const double rows[3][3] = {{x1 - x0 + g * x1, x3 - x0 + h * x3, x0}, {y1 - y0 + g * y1, y3 - y0 + h * y3, y0}, {g, h, 1}};
  std::memcpy(m, rows, sizeof rows);
}

void adjugate(const Matrix m, Matrix a) {
  a[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  a[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  a[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  a[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  a[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  a[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  a[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  a[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  a[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
}

// The inverse mapping, destination → source, scaled so its largest entry is 1.
void inverseMapping(const Point (&s)[4], const Point (&d)[4], Matrix g) {
  Matrix ms, md, adj;
  squareToQuad(s, ms);
  squareToQuad(d, md);
  adjugate(md, adj);
  double largest = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      g[i][j] = ms[i][0] * adj[0][j] + ms[i][1] * adj[1][j] + ms[i][2] * adj[2][j];
      largest = std::max(largest, std::fabs(g[i][j]));
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] /= largest;
}

// Whether a source point lies inside the source quadrilateral, edges included within
// kTolerance pixels.
class Inside {
 public:
  explicit Inside(const Point (&s)[4]) {
    for (int i = 0; i < 4; ++i) {
      xs_[i] = double(s[i].x);
      ys_[i] = double(s[i].y);
    }
    minX_ = *std::min_element(xs_, xs_ + 4);
    maxX_ = *std::max_element(xs_, xs_ + 4);
    minY_ = *std::min_element(ys_, ys_ + 4);
    maxY_ = *std::max_element(ys_, ys_ + 4);
    // An axis-aligned rectangle: two corners on each of its two columns and two rows.
    auto count = [](const double* v, double a) { return std::count(v, v + 4, a); };
    rectangle_ = count(xs_, minX_) == 2 && count(xs_, maxX_) == 2 && count(ys_, minY_) == 2 && count(ys_, maxY_) == 2;
    convex_ = convex(s);
    double area = 0;
    for (int i = 0; i < 4; ++i) area += xs_[i] * ys_[(i + 1) % 4] - xs_[(i + 1) % 4] * ys_[i];
    orientation_ = area > 0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; ++i) length_[i] = std::hypot(xs_[(i + 1) % 4] - xs_[i], ys_[(i + 1) % 4] - ys_[i]);
  }

  bool operator()(double x, double y) const {
    if (!(x >= minX_ - kTolerance && x <= maxX_ + kTolerance && y >= minY_ - kTolerance && y <= maxY_ + kTolerance))
      return false;
    if (rectangle_) return true;
    if (convex_) {
      for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double side = (xs_[j] - xs_[i]) * (y - ys_[i]) - (ys_[j] - ys_[i]) * (x - xs_[i]);
        if (side * orientation_ < -kTolerance * length_[i]) return false;
      }
      return true;
    }
    // Crossing number of a ray to the right.
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++)
      if ((ys_[i] > y) != (ys_[j] > y) && x < (xs_[j] - xs_[i]) * (y - ys_[i]) / (ys_[j] - ys_[i]) + xs_[i]) in = !in;
    return in;
  }

 private:
  static constexpr double kTolerance = 1e-6;
  double xs_[4], ys_[4], length_[4];
  double minX_, maxX_, minY_, maxY_, orientation_;
  bool rectangle_, convex_;
};

// The rows and columns of dst that can be covered: the destination quadrilateral's
// bounding box when the transform maps the source onto it (convex, all four corners on one
// side of the vanishing line), else the whole picture.
struct Span {
  int64_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
};

Span coveredSpan(const Point (&d)[4], const Matrix g, int64_t width, int64_t height) {
  Span all{0, width - 1, 0, height - 1};
  if (!convex(d)) return all;
  int positive = 0;
  for (const Point& p : d) positive += g[2][0] * double(p.x) + g[2][1] * double(p.y) + g[2][2] > 0;
  if (positive != 0 && positive != 4) return all;
  int64_t minX = d[0].x, maxX = d[0].x, minY = d[0].y, maxY = d[0].y;
  for (const Point& p : d) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {std::max<int64_t>(minX, 0), std::min(maxX, width - 1), std::max<int64_t>(minY, 0), std::min(maxY, height - 1)};
}

void polygonWarpKernel(ConstImageView src, ImageView dst, const Point (&s)[4], const Point (&d)[4], uint32_t mode) {
  Matrix g;
  inverseMapping(s, d, g);
  const Span span = coveredSpan(d, g, dst.width, dst.height);
  if (span.x0 > span.x1 || span.y0 > span.y1) return;
  const Inside inside(s);
  const Sampler sampler(src, kSampleClamp, 0);
  const int64_t bpp = src.bytesPerPixel;
  const double lastX = double(src.width - 1), lastY = double(src.height - 1);
  // Tiles of kTileRows rows by kRun columns, so the source pixels one tile reads are read
  // again by its next rows while they are still close at hand.
  constexpr int64_t kRun = 64, kTileRows = 16;
  eachBand(span.y1 - span.y0 + 1, span.x1 - span.x0 + 1, [&](int64_t firstRow, int64_t endRow) noexcept {
    double xs[kRun], ys[kRun];
    bool covered[kRun];
    for (int64_t tileRow = firstRow; tileRow < endRow; tileRow += kTileRows)
      for (int64_t x0 = span.x0; x0 <= span.x1; x0 += kRun)
        for (int64_t row = tileRow; row < std::min(tileRow + kTileRows, endRow); ++row) {
          const int64_t yi = span.y0 + row, n = std::min(kRun, span.x1 - x0 + 1);
          const double y = double(yi);
          const double rowX = g[0][1] * y + g[0][2], rowY = g[1][1] * y + g[1][2], rowW = g[2][1] * y + g[2][2];
          for (int64_t i = 0; i < n; ++i) {
            const double x = double(x0 + i);
            const double w = 1.0 / (g[2][0] * x + rowW);
            xs[i] = (g[0][0] * x + rowX) * w;
            ys[i] = (g[1][0] * x + rowY) * w;
            covered[i] = inside(xs[i], ys[i]);  // false for the points at infinity (NaN)
          }
          // Each run of covered pixels in one go.
          for (int64_t i = 0; i < n;) {
            if (!covered[i]) {
              ++i;
              continue;
            }
            int64_t j = i;
            while (j < n && covered[j]) ++j;
            uint8_t* out = dst.at(x0 + i, yi);
            if (mode == kWarpNearest) {
              for (int64_t k = i; k < j; ++k, out += bpp) {
                const int64_t px = static_cast<int64_t>(std::floor(std::clamp(xs[k], 0.0, lastX) + 0.5));
                const int64_t py = static_cast<int64_t>(std::floor(std::clamp(ys[k], 0.0, lastY) + 0.5));
                std::memcpy(out, src.at(px, py), static_cast<size_t>(bpp));
              }
            } else {
              sampler.sampleRow(xs + i, ys + i, j - i, out);
            }
            i = j;
          }
        }
  });
}

bool readCorners(const int32_t* const (&corners)[4], Point (&q)[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!corners[i]) return false;
    q[i] = {corners[i][0], corners[i][1]};
  }
  return true;
}

}  // namespace

uint32_t IS3PolygonWarpImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch, uint8_t* dst,
                             uint32_t dstWidth, uint32_t dstHeight, uint32_t dstPitch, const int32_t* s0,
                             const int32_t* s1, const int32_t* s2, const int32_t* s3, const int32_t* d0,
                             const int32_t* d1, const int32_t* d2, const int32_t* d3, uint32_t bitsPerPixel,
                             uint32_t reserved1, uint32_t reserved2, uint32_t mode) noexcept {
  (void)reserved1;
  (void)reserved2;
  const int64_t bpp = bitsPerPixel % 8 == 0 ? bitsPerPixel / 8 : 0;
  const ConstImageView in = imageView(src, width, height, srcPitch, bpp);
  const ImageView out = imageView(dst, dstWidth, dstHeight, dstPitch, bpp);
  constexpr PixelSizes kFormats = kGrey8 | kRGB24 | kRGBA32;
  Point s[4], d[4];
  if (!validView(in, kFormats) || !validView(out, kFormats) || viewsOverlap(in, out) || mode > 2 ||
      !readCorners({s0, s1, s2, s3}, s) || !readCorners({d0, d1, d2, d3}, d) || !proper(s) || !proper(d))
    return badArgument();
  polygonWarpKernel(in, out, s, d, mode);
  return 1;
}

}  // namespace rvl::imaging
