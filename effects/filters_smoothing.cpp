// The smoothing and cleaning filters: the four that sweep the picture in eight directional
// passes (Anti Alias, Value Blur, Noise Reduction, Noise Reduction RGB) and the three
// neighbourhood filters (Adaptive Blur, Detail Blur, Line Art Cleaner).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/filters.h"

namespace rvl {

namespace {

// One directional pass: the current pixel walks the rows from the start row towards the
// end row (end excluded) and, within each row, the columns likewise; its neighbour is the
// next pixel along the axis.
struct Pass {
  bool vertical;
  bool columnsForward;
  bool rowsForward;
};

constexpr Pass kPasses[8] = {
    {false, true, true},  {false, false, false}, {false, false, true}, {false, true, false},
    {true, true, true},   {true, false, false},  {true, false, true},  {true, true, false},
};

// rule(p, x, y, nx, ny, dx, dy): the current pixel, its neighbour and the pixel diagonal
// to it one column step and one row step away.
template <class Rule>
void runPasses(FilterParams& p, Rule rule) {
  const int W = p.width - 1, H = p.height - 1;
  for (const Pass& pass : kPasses) {
    const int colStep = pass.columnsForward ? 1 : -1, rowStep = pass.rowsForward ? 1 : -1;
    const int colFrom = pass.columnsForward ? 0 : W, colTo = pass.columnsForward ? W : 0;
    const int rowFrom = pass.rowsForward ? 0 : H, rowTo = pass.rowsForward ? H : 0;
    const int stepX = pass.vertical ? 0 : colStep, stepY = pass.vertical ? rowStep : 0;
    for (int y = rowFrom; y != rowTo; y += rowStep)
      for (int x = colFrom; x != colTo; x += colStep) rule(p, x, y, x + stepX, y + stepY, x + colStep, y + rowStep);
  }
}

// N = trunc(f * N + (1 - f) * C) for every channel including alpha.
void blendTowards(const FilterParams& p, int nx, int ny, Rgba c, Rgba n, double f) {
  p.writePixelRGBA(nx, ny, truncInt(f * n.r + (1 - f) * c.r), truncInt(f * n.g + (1 - f) * c.g),
                   truncInt(f * n.b + (1 - f) * c.b), truncInt(f * n.a + (1 - f) * c.a));
}

int blendChannel(double f, int n, int c) { return truncInt(f * n + (1 - f) * c); }

// The 3 x 3 block around (x, y): the sum of its brightnesses.
int blockBrightness(const FilterParams& p, int x, int y) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += p.readPixelValue(x + dx, y + dy);
  return sum;
}

constexpr double kNinth = 0.1111111111111111;

}  // namespace

void antiAlias(FilterParams& p) {
  p.singleBuffer = 1;
  const double upper = (1 - p.s3) * 255, lower = (1 - p.s4) * 255;
  runPasses(p, [&](FilterParams& q, int x, int y, int nx, int ny, int dx, int dy) {
    const int mC = q.readPixelValue(x, y), mN = q.readPixelValue(nx, ny), mD = q.readPixelValue(dx, dy);
    double f;
    if (upper < mC - mN && mC - mD <= 0)
      f = q.s1;
    else if (lower < mN - mC && mD - mC <= 0)
      f = q.s2;
    else
      return;
    const Rgba c = q.readPixelRGBA(x, y), n = q.readPixelRGBA(nx, ny);
    q.writePixelRGBA(nx, ny, truncInt((1 - f) * c.r + f * n.r), truncInt((1 - f) * c.g + f * n.g),
                     truncInt((1 - f) * c.b + f * n.b), truncInt((1 - f) * c.a + f * n.a));
  });
}

void valueBlur(FilterParams& p) {
  p.singleBuffer = 1;
  runPasses(p, [](FilterParams& q, int x, int y, int nx, int ny, int, int) {
    const int E = q.readPixelValue(x, y), V = q.readPixelValue(nx, ny);
    if (E == V) return;
    const double f = E > V ? q.s1 : q.s2;
    if (f > 0) blendTowards(q, nx, ny, q.readPixelRGBA(x, y), q.readPixelRGBA(nx, ny), f);
  });
}

void noiseReduction(FilterParams& p) {
  p.s1 = 1 - p.s1 * 0.5;
  p.singleBuffer = 1;
  const double threshold = p.s2 * 255;
  runPasses(p, [&](FilterParams& q, int x, int y, int nx, int ny, int, int) {
    if (threshold > std::abs(q.readPixelValue(x, y) - q.readPixelValue(nx, ny)))
      blendTowards(q, nx, ny, q.readPixelRGBA(x, y), q.readPixelRGBA(nx, ny), q.s1);
  });
}

void noiseReductionRGB(FilterParams& p) {
  p.s1 = 1 - p.s1 * 0.5;
  p.s3 = 1 - p.s3 * 0.5;
  p.s5 = 1 - p.s5 * 0.5;
  p.singleBuffer = 1;
  runPasses(p, [](FilterParams& q, int x, int y, int nx, int ny, int, int) {
    const Rgba c = q.readPixelRGBA(x, y);
    Rgba n = q.readPixelRGBA(nx, ny);
    if (q.s2 * 255 > std::abs(c.r - n.r)) n.r = blendChannel(q.s1, n.r, c.r);
    if (q.s4 * 255 > std::abs(c.g - n.g)) n.g = blendChannel(q.s3, n.g, c.g);
    if (q.s6 * 255 > std::abs(c.b - n.b)) n.b = blendChannel(q.s5, n.b, c.b);
    q.writePixelRGB(nx, ny, n.r, n.g, n.b);
  });
}

void adaptiveBlur(FilterParams& p) {
  const double e = (1 - p.s1) * 255;
  constexpr int kAround[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // left, right, above, below
  for (int y = 1; y <= p.height - 2; ++y)
    for (int x = 1; x <= p.width - 2; ++x) {
      const int P = p.readPixelValue(x, y);
      double w = 0;
      bool found = false;
      for (const auto& d : kAround) {
        const int n = p.readPixelValue(x + d[0], y + d[1]);
        if (P - n > e) {
          w = p.s2;
          found = true;
        } else if (n - P > e) {
          w = p.s3;
          found = true;
        }
        if (found) break;
      }
      if (!found) continue;
      const Rgba c = p.readPixelRGBA(x, y);
      Rgba around[4];
      for (int i = 0; i < 4; ++i) around[i] = p.readPixelRGBA(x + kAround[i][0], y + kAround[i][1]);
      // (64-bit sums: sliders far outside 0..1 make each term reach the int range.)
      auto channel = [&](int Rgba::*ch) {
        int64_t sum = 4 * int64_t(truncInt((1 - w) * (c.*ch)));
        for (const Rgba& n : around) sum += truncInt(w * (n.*ch));
        return int(std::clamp<int64_t>(sum / 4, INT32_MIN, INT32_MAX));
      };
      p.writePixelRGBA(x, y, channel(&Rgba::r), channel(&Rgba::g), channel(&Rgba::b), channel(&Rgba::a));
    }
}

void detailBlur(FilterParams& p) {
  const double threshold = p.s1 * 255;
  for (int y = 1; y <= p.height - 2; ++y)
    for (int x = 1; x <= p.width - 2; ++x) {
      const int m = blockBrightness(p, x, y) / 9;
      if (!(std::abs(p.readPixelValue(x, y) - m) > threshold)) continue;
      int sum[4] = {0, 0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const Rgba n = p.readPixelRGBA(x + dx, y + dy);
          sum[0] += n.r;
          sum[1] += n.g;
          sum[2] += n.b;
          sum[3] += n.a;
        }
      p.writePixelRGBA(x, y, truncInt(sum[0] * kNinth), truncInt(sum[1] * kNinth), truncInt(sum[2] * kNinth),
                       truncInt(sum[3] * kNinth));
    }
}

void lineArtCleaner(FilterParams& p) {
  const double threshold = p.s1 * 255;
  // 1. Black and white by brightness; alpha kept.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int v = p.readPixelValue(x, y) < threshold ? 0 : 255;
      p.writePixelRGB(x, y, v, v, v);
    }
  // 2. The clean drawing goes into the layer (when the run has one) and becomes the source.
  if (p.host.writeLayer) p.host.writeLayer(p.dst, p.stride);
  if (p.src != p.dst) std::memcpy(p.src, p.dst, size_t(p.stride) * size_t(p.height));
  // 3. Dark specks in a light neighbourhood become white.
  const double speck = p.s2 * 255;
  for (int y = 1; y <= p.height - 2; ++y)
    for (int x = 1; x <= p.width - 2; ++x) {
      const int P = p.readPixelValue(x, y);
      if (!(P < threshold)) continue;
      const int m = blockBrightness(p, x, y) / 9;
      if (m - speck > P) p.writePixelRGB(x, y, 255, 255, 255);
    }
}

}  // namespace rvl
