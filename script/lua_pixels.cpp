// The pixel functions of the script API: colours in every model, alpha, the mask and the
// brush colours. Reads come from the source buffer (the destination while single-buffer
// mode is on), writes go to the destination; outside the page getters give the values of
// black (zeros) and setters do nothing. Each call indexes the flat buffers directly and
// allocates nothing.
#include "brush/brush.h"
#include "script/lua_api.h"
#include "script/script.h"

namespace rvl::lua {

namespace {

// The pixel a getter reads, or null outside the page.
const uint8_t* readPixel(lua_State* L) {
  const ptrdiff_t i = pixelIndex(L, 1);
  if (i < 0) return nullptr;
  return (script.luaSingleBuffer ? run.dst : run.src) + i * 4;
}

// The pixel a setter writes, or null outside the page.
uint8_t* writePixel(lua_State* L) {
  const ptrdiff_t i = pixelIndex(L, 1);
  if (i < 0) return nullptr;
  return run.dst + i * 4;
}

// Red, green and blue of the pixel read (black outside).
struct Rgb {
  int r, g, b;
};
Rgb readRgb(lua_State* L) {
  const uint8_t* p = readPixel(L);
  return p ? Rgb{p[0], p[1], p[2]} : Rgb{0, 0, 0};
}

double arg(lua_State* L, int i) { return lua_tonumber(L, i); }

// v held to lo..hi; NaN gives lo.
double clampTo(double v, double lo, double hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

int push3(lua_State* L, double a, double b, double c) {
  lua_pushnumber(L, a);
  lua_pushnumber(L, b);
  lua_pushnumber(L, c);
  return 3;
}

void storeRgb(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// The high bytes of a 16-bit red, green and blue, each / 255.
int pushColour(lua_State* L, uint16_t r, uint16_t g, uint16_t b) {
  return push3(L, channelValue(uint8_t(r >> 8)), channelValue(uint8_t(g >> 8)), channelValue(uint8_t(b >> 8)));
}

int pushBank(lua_State* L, int bank) {
  const uint16_t* c = brush.colourBanks;  // four reds, four greens, four blues
  return pushColour(L, c[bank], c[4 + bank], c[8 + bank]);
}

}  // namespace

int getValue(lua_State* L) {
  const Rgb c = readRgb(L);
  lua_pushnumber(L, (c.b * colour::kInv255 + c.g * colour::kInv255 + c.r * colour::kInv255) * colour::kOneThird);
  return 1;
}

int setValue(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    const uint8_t v = channelByte(arg(L, 3));
    storeRgb(p, v, v, v);
  }
  return 0;
}

int getRgb(lua_State* L) {
  const Rgb c = readRgb(L);
  return push3(L, channelValue(uint8_t(c.r)), channelValue(uint8_t(c.g)), channelValue(uint8_t(c.b)));
}

int setRgb(lua_State* L) {
  if (uint8_t* p = writePixel(L)) storeRgb(p, channelByte(arg(L, 3)), channelByte(arg(L, 4)), channelByte(arg(L, 5)));
  return 0;
}

int getAlpha(lua_State* L) {
  const uint8_t* p = readPixel(L);
  lua_pushnumber(L, p ? channelValue(p[3]) : 0.0);
  return 1;
}

int setAlpha(lua_State* L) {
  if (uint8_t* p = writePixel(L)) p[3] = channelByte(arg(L, 3));
  return 0;
}

int getRgba(lua_State* L) {
  const uint8_t* p = readPixel(L);
  for (int c = 0; c < 4; ++c) lua_pushnumber(L, p ? channelValue(p[c]) : 0.0);
  return 4;
}

int setRgba(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    storeRgb(p, channelByte(arg(L, 3)), channelByte(arg(L, 4)), channelByte(arg(L, 5)));
    p[3] = channelByte(arg(L, 6));
  }
  return 0;
}

int getHsv(lua_State* L) {
  const Rgb c = readRgb(L);
  double h, s, v;
  rgbToHsv(c.r, c.g, c.b, &h, &s, &v);
  return push3(L, h, s, v);
}

int setHsv(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    uint8_t r, g, b;
    hsvToRgb(clampTo(arg(L, 3), 0, 359), clampTo(arg(L, 4), 0, 1), clampTo(arg(L, 5), 0, 1), &r, &g, &b);
    storeRgb(p, r, g, b);
  }
  return 0;
}

int getHsl(lua_State* L) {
  const Rgb c = readRgb(L);
  double h, s, l;
  rgbToHsl(c.r, c.g, c.b, &h, &s, &l);
  return push3(L, h, s, l);
}

int setHsl(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    uint8_t r, g, b;
    hslToRgb(clampTo(arg(L, 3), 0, 359), clampTo(arg(L, 4), 0, 1), clampTo(arg(L, 5), 0, 1), &r, &g, &b);
    storeRgb(p, r, g, b);
  }
  return 0;
}

int getLab(lua_State* L) {
  const Rgb c = readRgb(L);
  double X, Y, Z, l, a, b;
  rgbToXyz(c.r, c.g, c.b, &X, &Y, &Z);
  xyzToLab(X, Y, Z, &l, &a, &b);
  return push3(L, l, a, b);
}

int setLab(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    uint8_t r, g, b;
    labToRgb(arg(L, 3), arg(L, 4), arg(L, 5), &r, &g, &b);
    storeRgb(p, r, g, b);
  }
  return 0;
}

int getCmyk(lua_State* L) {
  const Rgb c = readRgb(L);
  double C, M, Y, K;
  cmyToCmyk(1 - c.r * colour::kInv255, 1 - c.g * colour::kInv255, 1 - c.b * colour::kInv255, &C, &M, &Y, &K);
  push3(L, C, M, Y);
  lua_pushnumber(L, K);
  return 4;
}

int setCmyk(lua_State* L) {
  if (uint8_t* p = writePixel(L)) {
    uint8_t r, g, b;
    cmykToRgb(arg(L, 3), arg(L, 4), arg(L, 5), arg(L, 6), &r, &g, &b);
    storeRgb(p, r, g, b);
  }
  return 0;
}

int getMask(lua_State* L) {
  const ptrdiff_t i = run.mask ? pixelIndex(L, 1) : -1;
  lua_pushnumber(L, i < 0 ? 0.0 : run.mask[i] * kInv65535);
  return 1;
}

// trunc(v * 65535), not clamped: the low 16 bits of the whole number are stored.
int setMask(lua_State* L) {
  const ptrdiff_t i = run.mask ? pixelIndex(L, 1) : -1;
  if (i >= 0) {
    const double t = arg(L, 3) * 65535.0;
    run.mask[i] = uint16_t(wrap32(t + (t < 0 ? -1e-9 : 1e-9)));
  }
  return 0;
}

int getColor(lua_State* L) { return pushColour(L, brush.brushColour[0], brush.brushColour[1], brush.brushColour[2]); }
int getColor1(lua_State* L) { return pushBank(L, 0); }
int getColor2(lua_State* L) { return pushBank(L, 1); }
int getColor3(lua_State* L) { return pushBank(L, 2); }
int getColor4(lua_State* L) { return pushBank(L, 3); }

}  // namespace rvl::lua
