// The built-in tone and colour filters: threshold, Lab shift, lightness-dependent contrast,
// grey, negative, channel extraction and channel clamps.
//
// Each visits every pixel, rows top to bottom and columns left to right, reads through the
// record's accessors (so from dst when singleBuffer is set, else from src) and writes into
// dst. A flag counts as set when it equals 1. Sliders may lie far outside 0..1; every
// double that becomes an integer goes through truncInt, and the writers clamp.
#include "effects/filters.h"

namespace rvl {

// Red, green and blue become 0 where the brightness is below s1 * 255, else 255.
void basicThreshold(FilterParams& p) {
  const double limit = p.s1 * 255;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int v = p.readPixelValue(x, y) < limit ? 0 : 255;
      p.writePixelRGB(x, y, v, v, v);
    }
}

// Shifts L, a and b by (s - 0.5) * 200 each; sliders at 0.5 keep the colour.
void adjustLab(FilterParams& p) {
  const double dL = (p.s1 - 0.5) * 200;
  const double da = (p.s2 - 0.5) * 200;
  const double db = (p.s3 - 0.5) * 200;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.readPixelRGB(x, y);
      double X, Y, Z, L, a, b;
      rgbToXyz(c.r, c.g, c.b, &X, &Y, &Z);
      xyzToLab(X, Y, Z, &L, &a, &b);
      p.writePixelLab(x, y, L + dL, a + da, b + db);
    }
}

namespace {

// One channel through the contrast curve: the lighter the pixel, the more the squared
// ("high") curve counts against the inverted-squared ("low") one.
int hyperChannel(int c, int e, double L) {
  const int low = 255 - ((255 - c) * (255 - c)) / e;
  const int high = (c * c) / e;
  return truncInt(low * (1 - L) + high * L);
}

}  // namespace

// A tone curve that steepens as s1 grows: each channel mixes the two curves by the pixel's
// HSL lightness, with the divisor e = trunc((1 - s1) * 255), taken as 1 when it is 0.
void hyperContrast(FilterParams& p) {
  int e = truncInt((1 - p.s1) * 255);
  if (e == 0) e = 1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.readPixelRGB(x, y);
      double H, S, L;
      rgbToHsl(c.r, c.g, c.b, &H, &S, &L);
      p.writePixelRGB(x, y, hyperChannel(c.r, e, L), hyperChannel(c.g, e, L), hyperChannel(c.b, e, L));
    }
}

// (r + g + b) div 3 in all three colour channels.
void grayscale(FilterParams& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.readPixelRGB(x, y);
      const int v = (c.r + c.g + c.b) / 3;
      p.writePixelRGB(x, y, v, v, v);
    }
}

// The negative of the colour; alpha kept.
void invert(FilterParams& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.readPixelRGB(x, y);
      p.writePixelRGB(x, y, 255 - c.r, 255 - c.g, 255 - c.b);
    }
}

// Each set flag (red, green, blue in turn) moves its channel into alpha and leaves the pure
// channel colour where that channel was non-zero, black elsewhere. The steps run in order
// on the values the previous one left.
void channel(FilterParams& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      Rgba c = p.readPixelRGBA(x, y);
      if (p.flag1 == 1) {
        c.a = c.r;
        c = c.r > 0 ? Rgba{255, 0, 0, c.a} : Rgba{0, 0, 0, c.a};
      }
      if (p.flag2 == 1) {
        c.a = c.g;
        c = c.g > 0 ? Rgba{0, 255, 0, c.a} : Rgba{0, 0, 0, c.a};
      }
      if (p.flag3 == 1) {
        c.a = c.b;
        c = c.b > 0 ? Rgba{0, 0, 255, c.a} : Rgba{0, 0, 0, c.a};
      }
      p.writePixelRGBA(x, y, c.r, c.g, c.b, c.a);
    }
}

// Each flagged channel (flag1 red .. flag4 alpha): below s1 * 255 it becomes
// trunc(s2 * 255); then, on that value, above s3 * 255 it becomes trunc(s4 * 255).
void clampChannels(FilterParams& p) {
  const double lowLimit = p.s1 * 255, highLimit = p.s3 * 255;
  const int lowValue = truncInt(p.s2 * 255), highValue = truncInt(p.s4 * 255);
  const bool on[4] = {p.flag1 == 1, p.flag2 == 1, p.flag3 == 1, p.flag4 == 1};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba in = p.readPixelRGBA(x, y);
      int c[4] = {in.r, in.g, in.b, in.a};
      for (int i = 0; i < 4; ++i) {
        if (!on[i]) continue;
        if (c[i] < lowLimit) c[i] = lowValue;
        if (c[i] > highLimit) c[i] = highValue;
      }
      p.writePixelRGBA(x, y, c[0], c[1], c[2], c[3]);
    }
}

}  // namespace rvl
