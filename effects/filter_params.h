// The built-in filters' parameter record and the pixel accessors every filter reads and
// writes through.
//
// One record, `filterParams`, is filled by each entry call (a page run or a run on the
// caller's buffers) and handed to the filter, which may change its sliders and its
// single-buffer flag while it runs. The accessors are bounds-checked: reads outside the
// picture give zero, writes outside are dropped, written values are clamped, so no filter
// can fail or reach past its buffers. The read buffer is dst when singleBuffer is set,
// src otherwise; writes always go to dst.
#pragma once

#include <cstdint>

#include "page/colour_space.h"

namespace rvl {

// What a filter may reach beyond its two pictures. A run on the page gives the page's
// current layer and mask; a run on other buffers (brush tips) gives none of them, and the
// filters that would use them skip that step.
struct FilterHost {
  // Writes a picture of the run's size (rows stride bytes apart) into the current layer
  // through the mask and the paper texture.
  void (*writeLayer)(const uint8_t* rgba, int32_t stride) = nullptr;
  // The painted extents of the current layer (left, top, right, bottom); false when the
  // run has no layer.
  bool (*layerExtents)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = nullptr;
  // The selection mask, one value per pixel of the run's size, row after row; null: none.
  uint16_t* mask = nullptr;
  // The brush colour, each channel 0..1.
  double brushRed = 0, brushGreen = 0, brushBlue = 0;
};

struct Rgba {
  int r, g, b, a;
};
struct RgbaF {
  double r, g, b, a;
};

inline constexpr double kByteToUnit = 0.00392156862745098;  // 1/255

struct FilterParams {
  double s1, s2, s3, s4, s5, s6;  // sliders / 1000
  int32_t int1, int2;
  uint8_t flag1, flag2, flag3, flag4, flag5, flag6;
  double red, green, blue;  // the colour / 255
  int32_t stride;           // bytes per row of both pictures (width * 4)
  int32_t width, height;
  int32_t x0, y0, x1, y1;   // 0, 0, width - 1, height - 1
  uint8_t* src;
  uint8_t* dst;
  uint8_t singleBuffer;
  FilterHost host;

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  const uint8_t* readBuffer() const { return singleBuffer ? dst : src; }
  const uint8_t* readAt(int x, int y) const { return readBuffer() + size_t(y) * size_t(stride) + size_t(x) * 4; }
  uint8_t* writeAt(int x, int y) const { return dst + size_t(y) * size_t(stride) + size_t(x) * 4; }

  // Brightness (red + green + blue) div 3; 0 outside.
  int readPixelValue(int x, int y) const {
    if (!inside(x, y)) return 0;
    const uint8_t* p = readAt(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
  Rgba readPixelRGBA(int x, int y) const {
    if (!inside(x, y)) return {0, 0, 0, 0};
    const uint8_t* p = readAt(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  Rgba readPixelRGB(int x, int y) const { return readPixelRGBA(x, y); }
  RgbaF readPixelRGBAf(int x, int y) const {
    const Rgba p = readPixelRGBA(x, y);
    return {p.r * kByteToUnit, p.g * kByteToUnit, p.b * kByteToUnit, p.a * kByteToUnit};
  }

  static uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
  // A [0, 1] value as a byte: clamped, times 255, truncated. The tiny bias lets every
  // byte read through readPixelRGBAf come back as itself (b / 255 * 255 can land just
  // below b).
  static uint8_t unitToByteClamped(double v) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 1) return 255;
    return uint8_t(v * 255.0 + 1e-9);
  }

  void writePixelRGB(int x, int y, int r, int g, int b) const {
    if (!inside(x, y)) return;
    uint8_t* p = writeAt(x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
  }
  void writePixelRGBA(int x, int y, int r, int g, int b, int a) const {
    if (!inside(x, y)) return;
    uint8_t* p = writeAt(x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
    p[3] = clampByte(a);
  }
  void writePixelRGBAf(int x, int y, double r, double g, double b, double a) const {
    if (!inside(x, y)) return;
    uint8_t* p = writeAt(x, y);
    p[0] = unitToByteClamped(r);
    p[1] = unitToByteClamped(g);
    p[2] = unitToByteClamped(b);
    p[3] = unitToByteClamped(a);
  }
  // Hue clamped to [0, 359], saturation and lightness to [0, 1]; alpha untouched.
  void writePixelHSL(int x, int y, double H, double S, double L) const {
    if (!inside(x, y)) return;
    H = H < 0 ? 0 : H > 359 ? 359 : H;
    S = S < 0 ? 0 : S > 1 ? 1 : S;
    L = L < 0 ? 0 : L > 1 ? 1 : L;
    if (H != H) H = 0;
    if (S != S) S = 0;
    if (L != L) L = 0;
    uint8_t* p = writeAt(x, y);
    hslToRgb(H, S, L, &p[0], &p[1], &p[2]);
  }
  void writePixelLab(int x, int y, double L, double a, double b) const {
    if (!inside(x, y)) return;
    uint8_t* p = writeAt(x, y);
    labToRgb(L, a, b, &p[0], &p[1], &p[2]);
  }
};

// The one record every built-in filter run uses.
extern FilterParams filterParams;

// trunc(v) as an int for any double (NaN 0, saturating), for values filters compute.
inline int truncInt(double v) { return colour::truncToInt(v); }

}  // namespace rvl
