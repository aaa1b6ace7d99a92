// HSL and HSV shifts of any RGBA32 buffer, and the one-step photo enhancement.
#include <cmath>

#include "effects/adjust.h"
#include "effects/effect.h"
#include "external/imaging/effects.h"
#include "external/imaging/tone.h"
#include "frame/guard.h"
#include "frame/parallel_rows.h"
#include "page/colour_space.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

namespace {

// Holds a shifted saturation, lightness or value to the 0..1 range the converters take. For
// example, s 0.8 plus a shift of 0.5 gives 1.3, which becomes 1.
double clampUnit(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A shift of more than a full turn is reduced to the turn (the result is the same colour
// wheel position, and the one-turn correction below then holds).
int32_t hueTurn(int32_t shift) { return shift > 360 || shift < -360 ? shift % 360 : shift; }

// Calls pixel on every 4-byte pixel, with rows split between workers by parallelRows. A null
// buffer or a non-positive size does nothing.
template <class Pixel>
void eachPixel(uint8_t* rgba, int32_t width, int32_t height, Pixel pixel) {
  if (!rgba || width <= 0 || height <= 0) return;
  parallelRows(height, width, kSplitPagePixels, [&](int32_t first, int32_t end, int32_t) {
    for (int32_t y = first; y < end; ++y) {
      // The offset is computed in size_t, so y * width * 4 is never done in 32-bit int.
      uint8_t* p = rgba + size_t(y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x, p += 4) pixel(p);
    }
  });
}

}  // namespace

void hslAdjust(uint8_t* rgba, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t lightnessShift) {
  // Shifts are percent, so a saturationShift of 20 adds 0.2 to s.
  const double dS = saturationShift * 0.01, dL = lightnessShift * 0.01;
  const int32_t turn = hueTurn(hueShift);
  eachPixel(rgba, width, height, [&](uint8_t* p) {
    double h, s, l;
    rgbToHsl(p[0], p[1], p[2], &h, &s, &l);
    // A single wrap is enough because turn stays within -360..360. For example, h 350 plus 30
    // gives 380, which wraps to 20; h 10 minus 30 gives -20, which wraps to 340.
    h = h + turn;
    if (h > 360) h = h - 360;
    if (h < 0) h = h + 360;
    hslToRgb(h, clampUnit(s + dS), clampUnit(l + dL), &p[0], &p[1], &p[2]);
  });
}

void hsvAdjust(uint8_t* rgba, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t valueShift) {
  const double dS = saturationShift * 0.01, dV = valueShift * 0.01;
  const int32_t turn = hueTurn(hueShift);
  eachPixel(rgba, width, height, [&](uint8_t* p) {
    double h, s, v;
    rgbToHsv(p[0], p[1], p[2], &h, &s, &v);
    // An h of -1 marks a pixel with no hue. It is rebuilt with saturation 0 and only its value
    // shifted, so the saturation shift never colours it.
    if (h == -1) {
      hsvToRgb(0, 0, clampUnit(v + dV), &p[0], &p[1], &p[2]);
      return;
    }
    h = h + turn;
    if (h > 360) h = h - 360;
    if (h < 0) h = h + 360;
    hsvToRgb(h, clampUnit(s + dS), clampUnit(v + dV), &p[0], &p[1], &p[2]);
  });
}

// Each step writes back masked and then refreshes the source, so the next step starts from the
// written result. A failed sharpen is passed over. Only a missing source or a failed saturation
// call returns 0.
int32_t photoPop(int32_t contrastSlider, double saturation, int32_t extraContrast) {
  // Sharpen the colours.
  allocSrcBuffer24();
  allocDstBuffer24();
  if (uint8_t* src24 = iplSrc24(); src24 && iplDst24()) {
    if (imaging::IS3SharpenImage(src24, W(), H(), 3, W() * 3, iplDst24(), W() * 3, 5, 7))
      writeBackRGB24Masked(iplDst24());
  }
  // The 24-bit buffers are dropped whether or not the sharpen ran.
  ipl.iplSrcBuffer24 = IplBuffer{};
  ipl.iplDstBuffer24 = IplBuffer{};
  updateSrcBuffer32();
  // Contrast, once more first with the smallest slider when asked.
  if (uint8_t(extraContrast) == 1) {
    BF("Hyper Contrast", 0, sliders({1}));
    writeBackMasked(iplDst32());
    updateSrcBuffer32();
  }
  BF("Hyper Contrast", 0, sliders({contrastSlider}));
  writeBackMasked(iplDst32());
  updateSrcBuffer32();
  // Saturation.
  uint8_t* src = iplSrc32();
  if (!src) return 0;
  refreshFromLayer(src);
  // The factor is 1 at 50, 3 at 100, -2 at 0 and -0.5 at 25.
  const double f = saturation > 50 ? (saturation - 50) * 0.02 * 2 + 1 : saturation * 0.02 * 3 - 2;
  if (!imaging::IS3ModifyImageSaturation(src, W(), H(), 4, W() * 4, f)) return 0;
  writeBackMasked(src);
  return 1;
}

}  // namespace rvl

using namespace rvl;

// Returns width as passed, not a success flag.
extern "C" int32_t RVL_ProcessBuffer_HSLAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                                               int32_t saturationShift, int32_t lightnessShift) noexcept {
  guarded(nullptr, [&] { hslAdjust(buffer, width, height, hueShift, saturationShift, lightnessShift); });
  return width;
}

extern "C" int32_t RVL_ProcessBuffer_HSVAdjust(uint8_t* buffer, int32_t width, int32_t height, int32_t hueShift,
                                               int32_t saturationShift, int32_t valueShift) noexcept {
  guarded(nullptr, [&] { hsvAdjust(buffer, width, height, hueShift, saturationShift, valueShift); });
  return width;
}

extern "C" int32_t RVL_IPLPhotoPop(int32_t contrastSlider, double saturation, int32_t extraContrast) noexcept {
  return guarded(nullptr, int32_t{0}, [&] { return photoPop(contrastSlider, saturation, extraContrast); });
}
