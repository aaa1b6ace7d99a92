// The blend codes, laying a colour over a pixel, and the shape canvas (paint.h).
#include "external/fxscript/paint.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "external/fxscript/memory.h"

namespace rvl::fxscript {

namespace {

// Anything not above 0 gives 0, NaN included. 255 and above give 255. Everything else rounds to
// the nearest whole number, e.g. 127.6 becomes 128.
uint8_t toByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v + 0.5);  // the floor, as v > 0
}

// Coverage 0..1 becomes a byte: 0.5 gives 127.5, which rounds to 128.
uint8_t coverageByte(double c) { return toByte(c * 255.0); }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// floor(v) held to lo..hi (v finite).
int32_t lowIndex(double v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp(std::floor(v), static_cast<double>(lo), static_cast<double>(hi)));
}
// ceil(v) held to lo..hi.
int32_t highIndex(double v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp(std::ceil(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// The marks a part leaves in one row: coverage raised where it is larger, and the first
// and last column it raised (columns come in increasing order).
struct RowMarks {
  // Row of the canvas's coverage buffer, one byte per pixel.
  uint8_t* cover;
  int32_t first = INT_MAX;
  int32_t last = -1;
  // Only a larger coverage is kept, so overlapping parts of one shape are not summed. A column
  // whose coverage is not raised leaves first and last alone.
  void mark(int32_t x, uint8_t c) {
    if (c <= cover[x]) return;
    cover[x] = c;
    if (first == INT_MAX) first = x;
    last = x;
  }
};

}  // namespace

// d is the pixel's channel and l the laid colour's, both 0..255. The default returns l, serving
// the normal blend and any unknown code alike.
double blendChannel(int32_t code, double d, double l) noexcept {
  switch (code) {
    case kBlendAdd: return std::min(255.0, d + l);
    case kBlendSubtract: return std::max(0.0, d - l);
    case kBlendMultiply: return d * l / 255.0;
    case kBlendScreen: return d + l - d * l / 255.0;
    case kBlendOverlay: return d < 128.0 ? 2.0 * d * l / 255.0 : 255.0 - 2.0 * (255.0 - d) * (255.0 - l) / 255.0;
    case kBlendDarken: return std::min(d, l);
    case kBlendLighten: return std::max(d, l);
    case kBlendDifference: return std::fabs(d - l);
    // Unlike overlay, which branches on the pixel's value d, this branches on the laid value l.
    case kBlendHardLight: return l < 128.0 ? 2.0 * d * l / 255.0 : 255.0 - 2.0 * (255.0 - d) * (255.0 - l) / 255.0;
    case kBlendSoftLight: {
      const double a = d / 255.0, b = l / 255.0;
      return 255.0 * ((1.0 - 2.0 * b) * a * a + 2.0 * b * a);
    }
    // The edge values of l (255 here, 0 for burn below) are taken first, as the division would
    // then be by zero.
    case kBlendDodge: return l >= 255.0 ? 255.0 : std::min(255.0, 255.0 * d / (255.0 - l));
    case kBlendBurn: return l <= 0.0 ? 0.0 : std::max(0.0, 255.0 - 255.0 * (255.0 - d) / l);
    default: return l;
  }
}

// a is coverage times opacity. Nothing happens when a is 0, below 0 or NaN, and values over 1 are
// held to 1.
void paintPixel(uint8_t* pixel, const double bgr[3], double a, int32_t blend) noexcept {
  if (!(a > 0.0)) return;
  if (a >= 1.0) {
    if (blend == kBlendNormal) {  // what the formula gives: the colour, opaque
      for (int c = 0; c < 3; ++c) pixel[c] = toByte(bgr[c]);
      pixel[3] = 255;
      return;
    }
    a = 1.0;
  }
  if (pixel[3] == 255) {  // over an opaque pixel: out.alpha = 1 and mixed = B(D, L) exactly
    for (int c = 0; c < 3; ++c) {
      const double d = pixel[c];
      pixel[c] = toByte(a * blendChannel(blend, d, bgr[c]) + (1.0 - a) * d);
    }
    return;
  }
  // In the general case, mixed lets the blend show only as far as the pixel is opaque. The colour
  // is divided by outAlpha, which stays above 0 because a > 0. Example: pixel alpha 0, a = 0.5
  // gives mixed = l, colour (0.5 × l) / 0.5 = l, and alpha 128.
  const double da = pixel[3] / 255.0;
  const double outAlpha = a + da * (1.0 - a);
  for (int c = 0; c < 3; ++c) {
    const double d = pixel[c], l = bgr[c];
    const double mixed = (1.0 - da) * l + da * blendChannel(blend, d, l);
    pixel[c] = toByte((a * mixed + da * (1.0 - a) * d) / outAlpha);
  }
  pixel[3] = toByte(outAlpha * 255.0);
}

// redSlot, redSlot + 1 and redSlot + 2 hold red, green and blue, each held to 0..255. They are
// stored reversed in bgr to match the picture's blue-first bytes.
Colour colourFromSlots(const EffectValues& values, int32_t redSlot) noexcept {
  Colour c{};
  for (int i = 0; i < 3; ++i) c.bgr[2 - i] = held(values.slot[redSlot + i], 0, 255);
  return c;
}

ShapeCanvas::ShapeCanvas(uint8_t* picture, int32_t width, int32_t height, int32_t blend) noexcept
    : picture_(picture), width_(width), height_(height), blend_(blend), topRow_(INT_MAX), bottomRow_(-1) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The work allowance is 16 per pixel plus 1048576. charge and end add the work they do to work_.
  budget_ = 16.0 * static_cast<double>(pixels) + 1048576.0;
  coverage_ = allocateArray<uint8_t>(pixels);
  rowFirst_ = allocateArray<int32_t>(static_cast<size_t>(height));
  rowLast_ = allocateArray<int32_t>(static_cast<size_t>(height));
  // If any allocation fails, all three buffers are freed and left null, and each drawing call
  // returns at once on its ready() check.
  if (!coverage_ || !rowFirst_ || !rowLast_) {
    deallocate(coverage_);
    deallocate(rowFirst_);
    deallocate(rowLast_);
    coverage_ = nullptr;
    rowFirst_ = rowLast_ = nullptr;
    return;
  }
  // Coverage starts at 0 and each row's span starts empty (first INT_MAX, last −1). end restores
  // this state after painting.
  std::memset(coverage_, 0, pixels);
  for (int32_t y = 0; y < height; ++y) {
    rowFirst_[y] = INT_MAX;
    rowLast_[y] = -1;
  }
}

ShapeCanvas::~ShapeCanvas() {
  deallocate(coverage_);
  deallocate(rowFirst_);
  deallocate(rowLast_);
}

// Colour and opacity apply to every part drawn until end paints them; opacity is held to 0..1.
void ShapeCanvas::begin(const Colour& colour, double opacity) noexcept {
  colour_ = colour;
  opacity_ = clamp01(opacity);
}

// spent() is asked before the row's pixels are added. So the row that passes the allowance is
// still drawn, and only later rows are refused; the refused shape stays partly drawn.
bool ShapeCanvas::charge(double pixels) noexcept {
  if (spent()) return false;
  work_ += pixels;
  return true;
}

// last < 0 is RowMarks' untouched value, so a row that got no marks changes neither its span nor
// the range of rows.
void ShapeCanvas::commit(int32_t y, int32_t first, int32_t last) noexcept {
  if (last < 0) return;
  rowFirst_[y] = std::min(rowFirst_[y], first);
  rowLast_[y] = std::max(rowLast_[y], last);
  topRow_ = std::min(topRow_, y);
  bottomRow_ = std::max(bottomRow_, y);
}

uint8_t* ShapeCanvas::row(int32_t y) noexcept {
  return coverage_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
}

// Every part visits the rows it can reach and, in each, the columns between the outermost
// places it can reach there; a pixel's coverage then comes from its centre's distance.
void ShapeCanvas::segment(double x0, double y0, double x1, double y1, double r, bool smooth) noexcept {
  if (!ready() || !std::isfinite(x0 + y0 + x1 + y1 + r) || r <= 0.0) return;
  // Smooth edges fade out half a pixel past r, so the reach grows by 0.5.
  const double reach = smooth ? r + 0.5 : r;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  // A zero-length segment gets 0 here, so t below is always 0 and the part becomes a disc about
  // (x0, y0).
  const double inverseLength2 = length2 > 0.0 ? 1.0 / length2 : 0.0;
  const double reach2 = (reach + 1e-9) * (reach + 1e-9);
  // Pixel centres sit at y + 0.5, so row y is within reach once y ≥ lowest y − reach − 0.5. For a
  // part off the picture, rowA can be height_ or rowB −1, and no row runs.
  const int32_t rowA = lowIndex(std::min(y0, y1) - reach - 0.5, 0, height_);
  const int32_t rowB = highIndex(std::max(y0, y1) + reach, -1, height_ - 1);
  for (int32_t y = rowA; y <= rowB; ++y) {
    const double py = y + 0.5;
    double xa, xb;
    if (std::fabs(dy) < 1e-9) {
      xa = std::min(x0, x1);
      xb = std::max(x0, x1);
    } else {
      // ta..tb are the segment parameters whose y lies within reach of this row's centre. Held to
      // the segment, their x range bounds the columns worth visiting.
      double ta = (py - reach - y0) / dy, tb = (py + reach - y0) / dy;
      if (ta > tb) std::swap(ta, tb);
      ta = clamp01(ta);
      tb = clamp01(tb);
      xa = std::min(x0 + dx * ta, x0 + dx * tb);
      xb = std::max(x0 + dx * ta, x0 + dx * tb);
    }
    const int32_t first = lowIndex(xa - reach - 0.5, 0, width_);
    const int32_t last = highIndex(xb + reach, -1, width_ - 1);
    if (first > last) continue;
    if (!charge(last - first + 1)) return;
    RowMarks marks{row(y)};
    for (int32_t x = first; x <= last; ++x) {
      const double px = x + 0.5;
      // This finds the closest point on the segment to the pixel centre. t is held to 0..1, so the
      // ends come out round.
      const double t = clamp01(((px - x0) * dx + (py - y0) * dy) * inverseLength2);
      const double ex = px - (x0 + dx * t), ey = py - (y0 + dy * t);
      const double d2 = ex * ex + ey * ey;
      if (d2 >= reach2) continue;  // (no coverage)
      const double d = std::sqrt(d2);
      // Example with r = 2: when smooth, d = 1.5 gets full coverage, d = 2 gets 0.5 (byte 128) and
      // d = 2.5 gets none. Hard edges give 1 up to d = r.
      const double c = smooth ? clamp01(r + 0.5 - d) : (d <= r ? 1.0 : 0.0);
      if (const uint8_t b = coverageByte(c)) marks.mark(x, b);
    }
    commit(y, marks.first, marks.last);
  }
}

// A disc is a segment of zero length.
void ShapeCanvas::disc(double cx, double cy, double r, bool smooth) noexcept { segment(cx, cy, cx, cy, r, smooth); }

void ShapeCanvas::ring(double cx, double cy, double r, double width) noexcept {
  if (!ready() || !std::isfinite(cx + cy + r + width) || r <= 0.0) return;
  // The band is at least one pixel wide. Coverage is the smaller of the outer and inner fades.
  // Example: r = 10 and width 3 give inner 7; then d = 8 gives 1, d = 7 gives 0.5 and d = 6.5
  // gives 0.
  const double inner = r - std::max(width, 1.0);
  const double reach = r + 0.5;
  const int32_t rowA = lowIndex(cy - reach - 0.5, 0, height_);
  const int32_t rowB = highIndex(cy + reach, -1, height_ - 1);
  const int32_t first = lowIndex(cx - reach - 0.5, 0, width_);
  const int32_t last = highIndex(cx + reach, -1, width_ - 1);
  for (int32_t y = rowA; y <= rowB; ++y) {
    const double py = y + 0.5, ey = py - cy;
    if (first > last) continue;
    if (!charge(last - first + 1)) return;
    RowMarks marks{row(y)};
    for (int32_t x = first; x <= last; ++x) {
      const double ex = x + 0.5 - cx;
      const double d = std::sqrt(ex * ex + ey * ey);
      const double c = std::min(clamp01(r + 0.5 - d), clamp01(d - inner + 0.5));
      if (const uint8_t b = coverageByte(c)) marks.mark(x, b);
    }
    commit(y, marks.first, marks.last);
  }
}

void ShapeCanvas::spot(double cx, double cy, double r) noexcept {
  if (!ready() || !std::isfinite(cx + cy + r) || r <= 0.0) return;
  // Coverage falls as (1 − d²/r²)²: 255 at the centre, 0.5625 at d = r/2 (byte 143), and 0 at the
  // rim. Each row visits only its chord within r.
  const int32_t rowA = lowIndex(cy - r - 0.5, 0, height_);
  const int32_t rowB = highIndex(cy + r, -1, height_ - 1);
  const double r2 = r * r;
  for (int32_t y = rowA; y <= rowB; ++y) {
    const double ey = y + 0.5 - cy;
    if (ey * ey >= r2) continue;
    const double half = std::sqrt(r2 - ey * ey);
    const int32_t first = lowIndex(cx - half - 0.5, 0, width_);
    const int32_t last = highIndex(cx + half, -1, width_ - 1);
    if (first > last) continue;
    if (!charge(last - first + 1)) return;
    RowMarks marks{row(y)};
    for (int32_t x = first; x <= last; ++x) {
      const double ex = x + 0.5 - cx;
      const double q = 1.0 - (ex * ex + ey * ey) / r2;
      if (q > 0.0)
        if (const uint8_t b = coverageByte(q * q)) marks.mark(x, b);
    }
    commit(y, marks.first, marks.last);
  }
}

// Bounds are inclusive pixel indices clipped to the picture. An empty or off-picture box charges
// nothing and marks nothing.
void ShapeCanvas::box(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
  if (!ready()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_ - 1);
  bottom = std::min(bottom, height_ - 1);
  for (int32_t y = top; y <= bottom && left <= right; ++y) {
    if (!charge(right - left + 1)) return;
    RowMarks marks{row(y)};
    for (int32_t x = left; x <= right; ++x) marks.mark(x, 255);
    commit(y, marks.first, marks.last);
  }
}

// The walk over the shape's rows costs its columns too.
void ShapeCanvas::end() noexcept {
  if (!ready()) return;
  for (int32_t y = topRow_; y <= bottomRow_; ++y) work_ += std::max(0, rowLast_[y] - rowFirst_[y] + 1);
  // Each covered pixel is painted once with coverage times opacity, then its coverage and the
  // row's span are reset. Overlapping parts of one shape thus blend a single time, and the next
  // shape starts from an empty canvas.
  for (int32_t y = topRow_; y <= bottomRow_; ++y) {
    uint8_t* cover = coverage_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
    uint8_t* row = picture_ + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4;
    for (int32_t x = rowFirst_[y]; x <= rowLast_[y]; ++x) {
      if (!cover[x]) continue;
      paintPixel(row + static_cast<size_t>(x) * 4, colour_.bgr, cover[x] / 255.0 * opacity_, blend_);
      cover[x] = 0;
    }
    rowFirst_[y] = INT_MAX;
    rowLast_[y] = -1;
  }
  // With the row range emptied too, the next end walks only the rows the next shape commits.
  topRow_ = INT_MAX;
  bottomRow_ = -1;
}

}  // namespace rvl::fxscript
