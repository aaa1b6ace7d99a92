// The built-in layout filters: relief shading against a neighbour, the vignette, the
// mirrored reflection, the bilinear fader, concentric border rings and the detail marks
// in the page mask.
//
// They read through the record's accessors (dst when singleBuffer is set, else src) and
// write into dst; a flag counts as set when it equals 1. Sliders may lie far outside 0..1:
// every double that becomes an integer goes through truncInt, and every count, row or
// size taken from a slider is bounded by the picture before a loop or a buffer sees it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/filters.h"
#include "external/imaging/drawing.h"
#include "external/imaging/effects.h"
#include "frame/allocator.h"

namespace rvl {

namespace {

int clampInt(int64_t v, int64_t lo, int64_t hi) { return int(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

// Lightness and saturation pushed away from one neighbour's: towards 1 by s1 where the
// pixel is the greater, towards 0 where it is the smaller. int1 picks the neighbour: 0 left,
// 1 above, 2 above-left. Any other value compares each pixel with itself, which changes
// nothing, so those pixels are not rewritten at all (rewriting them through HSL would move
// hues above 359 degrees). The outermost rows and columns are never touched.
void basRelief(FilterParams& p) {
  int dx, dy;
  switch (p.int1) {
    case 0: dx = -1, dy = 0; break;
    case 1: dx = 0, dy = -1; break;
    case 2: dx = -1, dy = -1; break;
    default: return;
  }
  const double s1 = p.s1;
  for (int y = 1; y <= p.height - 2; ++y)
    for (int x = 1; x <= p.width - 2; ++x) {
      const Rgba c = p.readPixelRGB(x, y);
      const Rgba n = p.readPixelRGB(x + dx, y + dy);
      double H, S, L, Hn, Sn, Ln;
      rgbToHsl(c.r, c.g, c.b, &H, &S, &L);
      rgbToHsl(n.r, n.g, n.b, &Hn, &Sn, &Ln);
      // Two tests in turn, the second on the value the first left (they differ only for
      // s1 outside 0..1, where the first can carry L past L').
      if (L > Ln) L = L + s1 * (1 - L);
      if (L < Ln) L = L - s1 * L;
      if (S > Sn) S = S + s1 * (1 - S);
      if (S < Sn) S = S - s1 * S;
      S = std::clamp(S, 0.0, 1.0);
      L = std::clamp(L, 0.0, 1.0);
      p.writePixelHSL(x, y, H, S, L);
    }
}

// A soft rectangle or ellipse (the shape) blurred into a coverage mask G; outside the shape
// colour fades towards the vignette colour (flag1) and alpha towards K, with flag3 turning
// the mask round. Insets are bounded to +-max(width, height): the rectangle is the same as
// with any larger inset, and the ellipse's radii stay below 1.5 * max(width, height) so the
// drawing call has a bounded amount of work. A feather radius the blur refuses (negative)
// leaves the shape sharp.
void vignette(FilterParams& p) {
  const int w = p.width, h = p.height;
  const size_t count = size_t(w) * size_t(h);
  uint8_t* shape = allocArray<uint8_t>(count);
  uint8_t* feathered = allocArray<uint8_t>(count);
  if (!shape || !feathered) {
    if (shape) engineFree(shape);
    if (feathered) engineFree(feathered);
    return;
  }

  // 1. The mask's ground and the value the shape is drawn with.
  int ground, shapeValue;
  if (p.flag3 == 0) {
    ground = truncInt(255 - p.s6 * 255);
    shapeValue = 255;
  } else {
    ground = 0;
    shapeValue = p.flag3 == 1 ? truncInt(p.s6 * 255) : 255;
  }
  ground = clampInt(ground, 0, 255);
  shapeValue = clampInt(shapeValue, 0, 255);
  std::memset(shape, ground, count);

  // 2. Insets (64-bit: 2 * trunc(width * s5) may not fit an int).
  int64_t insetX = (int64_t(w) - 2 * int64_t(truncInt(w * p.s5))) / 2;
  int64_t insetY = (int64_t(h) - 2 * int64_t(truncInt(h * p.s5))) / 2;
  if (p.flag5 == 1) {
    if (w >= h)
      insetY = insetX;
    else
      insetX = insetY;
  }
  const int64_t bound = std::max(w, h);
  const int ix = clampInt(insetX, -bound, bound), iy = clampInt(insetY, -bound, bound);

  // 3. The shape.
  if (p.flag4 == 1) {
    const int right = clampInt(int64_t(w) - ix - 1, INT32_MIN, INT32_MAX);
    const int bottom = clampInt(int64_t(h) - iy, INT32_MIN, INT32_MAX);
    imaging::IS40_FillSolidRect(shape, uint32_t(w), uint32_t(h), 1, uint32_t(w), ix, iy, right, bottom,
                                uint32_t(shapeValue));
  } else {
    const int rx = clampInt(std::max<int64_t>(2, (int64_t(w) - 2 * int64_t(ix)) / 2), 2, INT32_MAX);
    const int ry = clampInt(std::max<int64_t>(2, (int64_t(h) - 2 * int64_t(iy)) / 2), 2, INT32_MAX);
    imaging::IS40_DrawEllipseOnImage(shape, uint32_t(w), uint32_t(h), 1, uint32_t(w), uint32_t(shapeValue), w / 2,
                                     h / 2, rx, ry, 1, 1.0, 0, 0, 0);
  }

  // 4. The feather.
  double radius = 0.1 * double(bound) * p.s4;
  if (radius == 0) radius = 0.1;
  if (!imaging::IS40_GaussianBlurImage(shape, uint32_t(w), uint32_t(h), 1, uint32_t(w), feathered, uint32_t(w),
                                       radius, 15))
    std::memcpy(feathered, shape, count);  // a radius the blur refuses: the sharp shape

  // 5. Colour and alpha through the mask.
  const double K = p.flag2 == 1 ? 0 : 1;
  const bool tint = p.flag1 == 1;
  const double vr = p.flag6 == 1 ? p.host.brushRed : p.s1;
  const double vg = p.flag6 == 1 ? p.host.brushGreen : p.s2;
  const double vb = p.flag6 == 1 ? p.host.brushBlue : p.s3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double G = feathered[size_t(y) * size_t(w) + size_t(x)] / 255.0;
      if (p.flag3 == 1) G = 1 - G;
      const double I = 1 - G;
      RgbaF c = p.readPixelRGBAf(x, y);
      if (tint) {
        if (c.a != 0) {
          c.r = I * vr + G * c.r;
          c.g = I * vg + G * c.g;
          c.b = I * vb + G * c.b;
        } else {
          c.r = vr, c.g = vg, c.b = vb;
        }
      }
      c.a = K * I + G * c.a;
      p.writePixelRGBAf(x, y, c.r, c.g, c.b, c.a);
    }

  // 6. Both masks go back.
  engineFree(shape);
  engineFree(feathered);
}

// Mirrors the picture downwards from a start row n per column, each reflected row's alpha
// scaled by an opacity that falls by fadeStep per row. fadeStep divides by height div 16;
// on pictures under 16 rows we choose no fading (fadeStep 0). Rows are held in 64 bits so
// any slider is safe, and only rows inside the picture are visited.
void reflection(FilterParams& p) {
  const int w = p.width, h = p.height;
  const int64_t line = truncInt((1 - p.s1) * (h - 1));
  const double fadeStep = h / 16 > 0 ? p.s2 * p.s3 / (h / 16) : 0;
  const double sourceStep = 4 * p.s4;

  // The highest row (the largest index) holding an opaque pixel in any column, 0 if none.
  int64_t common = 0;
  if (p.flag1 == 1) {
    for (int x = 0; x < w; ++x)
      for (int y = h - 1; y >= 0; --y)
        if (p.readPixelRGBA(x, y).a > 253) {
          common = std::max<int64_t>(common, y);
          break;
        }
  }

  for (int x = 0; x < w; ++x) {
    int64_t n;
    if (p.flag1 == 1) {
      n = common;
    } else {
      n = line - 1;
      if (p.flag2 != 1) {
        const int64_t top = std::max<int64_t>(line + 1, 0);
        for (int64_t y = h - 1; y >= top; --y)
          if (p.readPixelRGBA(x, int(y)).a != 0) {
            n = y;
            break;
          }
      }
    }
    if (n >= h - 1) continue;
    for (int64_t j = std::max<int64_t>(n, 0); j < h; ++j) {
      const double d = double(j - n);
      const int sourceRow = truncInt(double(n) - 1 - d * sourceStep);
      const double t = p.s2 - d * fadeStep;
      const Rgba s = p.readPixelRGBA(x, sourceRow);
      p.writePixelRGBA(x, int(j), s.r, s.g, s.b, truncInt(t * s.a));
    }
  }
}

// Multiplies saturation (flag2), lightness (flag3) and alpha (flag4) by a bilinear ramp
// over the region: 2 * s1 .. 2 * s2 from its top to its bottom row times 2 * s3 .. 2 * s4
// from its left to its right column. The region is the picture, or with flag1 the current
// layer's painted extents (the picture when the run has no layer), clipped to the
// picture; empty extents (left > right) fade nothing. The steps divide by the region's
// width and height less one; on a region one pixel wide or high we choose step 0 along
// that axis (no ramp).
void fader(FilterParams& p) {
  int32_t x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1;
  if (p.flag1 == 1 && p.host.layerExtents) {
    int32_t left = x0, top = y0, right = x1, bottom = y1;
    if (p.host.layerExtents(&left, &top, &right, &bottom)) {
      x0 = std::max(left, 0), y0 = std::max(top, 0);
      x1 = std::min(right, p.width - 1), y1 = std::min(bottom, p.height - 1);
    }
  }
  if (x1 < x0 || y1 < y0) return;
  const double stepX = x1 > x0 ? (2 * p.s4 - 2 * p.s3) / (x1 - x0) : 0;
  const double stepY = y1 > y0 ? (2 * p.s2 - 2 * p.s1) / (y1 - y0) : 0;
  const bool hsl = p.flag2 == 1 || p.flag3 == 1;
  double rowFactor = 2 * p.s1;
  for (int y = y0; y <= y1; ++y, rowFactor += stepY) {
    double colFactor = 2 * p.s3;
    for (int x = x0; x <= x1; ++x, colFactor += stepX) {
      const double factor = colFactor * rowFactor;
      if (hsl) {
        const Rgba c = p.readPixelRGB(x, y);
        double H, S, L;
        rgbToHsl(c.r, c.g, c.b, &H, &S, &L);
        if (p.flag2 == 1) S = factor * S;
        if (p.flag3 == 1) L = factor * L;
        p.writePixelHSL(x, y, H, S, L);
      }
      if (p.flag4 == 1) {
        const int a = truncInt(factor * p.readPixelRGBA(x, y).a);
        p.writeAt(x, y)[3] = FilterParams::clampByte(a);
      }
    }
  }
}

// Concentric one-pixel rings from the edge inwards, each painted in one colour sampled on
// the way round the picture at position s1 (0 top-left, clockwise). The ring count is
// trunc((min(width, height) div 2) * s2), bounded to min(width, height): a ring further in
// has no pixel of the picture on it.
void borderize(FilterParams& p) {
  const int w = p.width, h = p.height;
  const int rings = clampInt(truncInt((std::min(w, h) / 2) * p.s2), 0, std::min(w, h));
  const double s1 = p.s1;
  for (int k = 0; k < rings; ++k) {
    int sx, sy;
    if (s1 < 0.25) {
      sx = truncInt(s1 * 4 * w), sy = k;
    } else if (s1 < 0.5) {
      sx = w - 1 - k, sy = truncInt((s1 - 0.25) * 4 * h);
    } else if (s1 < 0.75) {
      sx = truncInt(w - w * (s1 - 0.5) * 4), sy = h - 1 - k;
    } else {
      sx = k, sy = truncInt(h - h * (s1 - 0.75) * 4);
    }
    const Rgba c = p.readPixelRGB(sx, sy);
    const int left = k, right = w - 1 - k, top = k, bottom = h - 1 - k;
    for (int x = left; x <= right; ++x) {
      p.writePixelRGB(x, top, c.r, c.g, c.b);
      p.writePixelRGB(x, bottom, c.r, c.g, c.b);
    }
    for (int y = top; y <= bottom; ++y) {
      p.writePixelRGB(left, y, c.r, c.g, c.b);
      p.writePixelRGB(right, y, c.r, c.g, c.b);
    }
  }
}

// Marks in the page mask, with trunc((1 - s2) * 65535) bounded to 0..65535, every inner
// pixel that differs in some colour channel by more than trunc(s1 * 255) from both its
// vertical or both its horizontal neighbours. The pictures are not written; without a
// mask nothing happens.
void maskDetail(FilterParams& p) {
  uint16_t* mask = p.host.mask;
  if (!mask) return;
  const int d = truncInt(p.s1 * 255);
  const uint16_t value = uint16_t(clampInt(truncInt((1 - p.s2) * 65535), 0, 65535));
  auto differs = [d](int c, int n) { return (c > n ? c - n : n - c) > d; };
  for (int y = 1; y <= p.height - 2; ++y)
    for (int x = 1; x <= p.width - 2; ++x) {
      const Rgba c = p.readPixelRGB(x, y), up = p.readPixelRGB(x, y - 1), down = p.readPixelRGB(x, y + 1),
                 left = p.readPixelRGB(x - 1, y), right = p.readPixelRGB(x + 1, y);
      const int cc[3] = {c.r, c.g, c.b}, u[3] = {up.r, up.g, up.b}, dn[3] = {down.r, down.g, down.b},
                l[3] = {left.r, left.g, left.b}, r[3] = {right.r, right.g, right.b};
      bool detail = false;
      for (int i = 0; i < 3 && !detail; ++i)
        detail = (differs(cc[i], u[i]) && differs(cc[i], dn[i])) || (differs(cc[i], r[i]) && differs(cc[i], l[i]));
      if (detail) mask[size_t(y) * size_t(p.width) + size_t(x)] = value;
    }
}

}  // namespace rvl
