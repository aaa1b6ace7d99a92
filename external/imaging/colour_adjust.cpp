// The colour family: per-pixel adjustments that look at all three colour channels
// together (saturation, hue, HSL lightness, colour balance, duotone, watercolour tint).
// Each call builds its view, checks its arguments and runs a row kernel; alpha is kept.
#include <algorithm>
#include <cmath>

#include "external/imaging/image_view.h"
#include "external/imaging/tone.h"

namespace rvl::imaging {

namespace {

constexpr PixelSizes kColourFormats = kRGB24 | kRGBA32;

// The HSL lightness sums: max + min of a colour, 0..510, one bin each.
constexpr size_t kLightnessBins = 511;

bool pictureView(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t pitch, ImageView& view) {
  view = imageView(image, width, height, pitch, bytesPerPixel);
  return validView(view, kColourFormats);
}

// Calls f(pixel) for every pixel of the view.
template <class F>
void forEachPixel(ImageView image, F f) {
  const int64_t step = image.bytesPerPixel;
  for (int64_t y = 0; y < image.height; ++y) {
    uint8_t* p = image.row(y);
    for (int64_t x = 0; x < image.width; ++x, p += step) f(p);
  }
}

// Writes the colour c (three channels in 0..255, largest high, smallest low) with its HSL
// hue and saturation and the lightness newLightness (0..1). In HSL a colour is
// min + chroma × shape, with chroma = saturation × 255 × (1 − |2L − 1|) and the shape
// (c − min) / chroma the hue's; the lightness moves min and chroma, never the shape.
void writeWithLightness(const double c[3], double high, double low, double newLightness,
                        uint8_t* out) {
  const double chroma = high - low;
  if (!(chroma > 0.0)) {
    const uint8_t grey = toneByte(255.0 * newLightness);
    out[0] = out[1] = out[2] = grey;
    return;
  }
  const double sum = high + low;
  // 255 × (1 − |2L − 1|) before and after: the widest chroma the lightness allows.
  const double room = sum <= 255.0 ? sum : 510.0 - sum;
  const double newRoom = newLightness <= 0.5 ? 510.0 * newLightness : 510.0 * (1.0 - newLightness);
  const double newChroma = chroma * newRoom / room;
  const double newLow = 255.0 * newLightness - newChroma / 2.0;
  for (int i = 0; i < 3; ++i) out[i] = toneByte(newLow + newChroma * ((c[i] - low) / chroma));
}

// ---- kernels: views already valid, arguments checked ----

// The lightness table of a stretch: sum (max + min) to the new lightness.
void hslStretchKernel(ImageView image, const double* newLightness) {
  forEachPixel(image, [newLightness](uint8_t* p) {
    const uint32_t high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    const double c[3] = {double(p[0]), double(p[1]), double(p[2])};
    writeWithLightness(c, high, low, newLightness[high + low], p);
  });
}

void lightnessHistogram(ConstImageView image, uint64_t* counts) {
  for (int64_t y = 0; y < image.height; ++y) {
    const uint8_t* p = image.row(y);
    for (int64_t x = 0; x < image.width; ++x, p += image.bytesPerPixel)
      ++counts[std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})];
  }
}

// offsets[i][sum]: the shift of channel i, in levels, for a pixel of lightness sum.
void colourBalanceKernel(ImageView image, const double (*offsets)[kLightnessBins],
                         double lightnessShift) {
  forEachPixel(image, [offsets, lightnessShift](uint8_t* p) {
    const uint32_t sum = std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]});
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = std::clamp(p[i] + offsets[i][sum], 0.0, 255.0);
    if (lightnessShift == 0.0) {
      for (int i = 0; i < 3; ++i) p[i] = toneByte(c[i]);
      return;
    }
    const double high = std::max({c[0], c[1], c[2]}), low = std::min({c[0], c[1], c[2]});
    const double lightness = std::clamp((high + low) / 510.0 + lightnessShift, 0.0, 1.0);
    writeWithLightness(c, high, low, lightness, p);
  });
}

// c becomes g + factor × (c − g), g the unrounded weighted grey.
inline void saturate(const double in[3], double factor, double out[3]) {
  const double grey = (77.0 * in[0] + 150.0 * in[1] + 29.0 * in[2]) / 256.0;
  for (int i = 0; i < 3; ++i) out[i] = grey + factor * (in[i] - grey);
}

void saturationKernel(ImageView image, double factor) {
  forEachPixel(image, [factor](uint8_t* p) {
    const double in[3] = {double(p[0]), double(p[1]), double(p[2])};
    double out[3];
    saturate(in, factor, out);
    for (int i = 0; i < 3; ++i) p[i] = toneByte(out[i]);
  });
}

// ramp[i][b]: channel i of the duotone colour for brightness b.
void duotoneKernel(ImageView image, const uint8_t (*ramp)[256]) {
  forEachPixel(image, [ramp](uint8_t* p) {
    const uint32_t b = toneBrightness(p[0], p[1], p[2]);
    for (int i = 0; i < 3; ++i) p[i] = ramp[i][b];
  });
}

// Hue rotation by sixths (0 < sixths < 6) of the colour circle: the hue in sixths is
// computed from the channels, moved, and the colour rebuilt from its sector with the same
// largest and smallest channel.
void tintKernel(ImageView image, double sixths) {
  forEachPixel(image, [sixths](uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    const int chroma = high - low;
    if (chroma == 0) return;
    double hue = high == r   ? double(g - b) / chroma
                 : high == g ? double(b - r) / chroma + 2.0
                             : double(r - g) / chroma + 4.0;
    hue += sixths;
    while (hue >= 6.0) hue -= 6.0;
    while (hue < 0.0) hue += 6.0;
    const int sector = std::min(static_cast<int>(hue), 5);
    // The middle channel: chroma × (1 − |hue mod 2 − 1|) above the smallest.
    const double rise = hue - 2.0 * (sector / 2);
    const uint8_t top = static_cast<uint8_t>(high), bottom = static_cast<uint8_t>(low);
    const uint8_t middle = toneByte(low + chroma * (1.0 - std::fabs(rise - 1.0)));
    static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1},
                                         {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    // kOrder[s][i]: channel i is the largest (0), the middle (1) or the smallest (2).
    const uint8_t values[3] = {top, middle, bottom};
    for (int i = 0; i < 3; ++i) p[i] = values[kOrder[sector][i]];
  });
}

// Inputs are read before the output is written, so dst may be src.
void watercolourKernel(ConstImageView src, ImageView dst, double amount, const double* paper,
                       bool vivid) {
  const double wash = amount / 2.0;
  for (int64_t y = 0; y < src.height; ++y) {
    const uint8_t* s = src.row(y);
    uint8_t* d = dst.row(y);
    for (int64_t x = 0; x < src.width; ++x, s += 3, d += 3) {
      double c[3] = {double(s[0]), double(s[1]), double(s[2])};
      if (vivid) {
        double raised[3];
        saturate(c, 1.0 + amount, raised);
        for (int i = 0; i < 3; ++i) c[i] = std::clamp(raised[i], 0.0, 255.0);
      }
      for (int i = 0; i < 3; ++i) d[i] = toneByte(c[i] + (paper[i] - c[i]) * wash);
    }
  }
}

// Whether two views may be read and written together by a pixel-by-pixel kernel: the same
// memory with the same pitch, or no byte in common.
bool sameOrApart(ConstImageView a, ConstImageView b) {
  if (a.data == b.data) return a.pitch == b.pitch;
  const auto begin = [](ConstImageView v) { return reinterpret_cast<uintptr_t>(v.data); };
  const auto end = [&](ConstImageView v) {
    return begin(v) + static_cast<uintptr_t>((v.height - 1) * v.pitch) + v.rowBytes();
  };
  return end(a) <= begin(b) || end(b) <= begin(a);
}

}  // namespace

// ---- the calls: build the views, check the arguments, run the kernel ----

uint32_t IS3BrightnessHistogramStretchImageInHSL(uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t bytesPerPixel, uint32_t pitch,
                                                 double lowPercent, double highPercent,
                                                 uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || std::isnan(lowPercent) ||
      std::isnan(highPercent))
    return badArgument();
  uint64_t counts[kLightnessBins] = {};
  lightnessHistogram(view, counts);
  int32_t lo, hi;
  if (!toneStretchBounds(counts, kLightnessBins, uint64_t(view.width) * uint64_t(view.height),
                         lowPercent, highPercent, lo, hi))
    return 1;
  double newLightness[kLightnessBins];
  for (int32_t s = 0; s < int32_t(kLightnessBins); ++s)
    newLightness[s] = std::clamp(double(s - lo) / double(hi - lo), 0.0, 1.0);
  hslStretchKernel(view, newLightness);
  return 1;
}

uint32_t ISE40_AdjustImageColorBalance(uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch, int32_t shadowRed,
                                       int32_t shadowGreen, int32_t shadowBlue, int32_t midRed,
                                       int32_t midGreen, int32_t midBlue, int32_t highRed,
                                       int32_t highGreen, int32_t highBlue, int32_t luminosity,
                                       uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view)) return badArgument();
  const auto percent = [](int32_t shift) { return std::clamp(shift, -50, 50) / 100.0; };
  const double shadows[3] = {percent(shadowRed), percent(shadowGreen), percent(shadowBlue)};
  const double mids[3] = {percent(midRed), percent(midGreen), percent(midBlue)};
  const double highs[3] = {percent(highRed), percent(highGreen), percent(highBlue)};
  const double lightnessShift = percent(luminosity);
  bool any = lightnessShift != 0.0;
  for (int i = 0; i < 3; ++i) any = any || shadows[i] != 0.0 || mids[i] != 0.0 || highs[i] != 0.0;
  if (!any) return 1;

  // The tonal ramps: shadows full below lightness 0.208 and gone above 0.458, highlights
  // mirrored, midtones the rest; they sum to 1 everywhere.
  constexpr double kWidth = 0.25, kEdge = 0.333;
  const auto ramp = [](double v) { return std::clamp(v / kWidth + 0.5, 0.0, 1.0); };
  double offsets[3][kLightnessBins];
  for (size_t s = 0; s < kLightnessBins; ++s) {
    const double lightness = double(s) / 510.0;
    const double shadowWeight = ramp(kEdge - lightness);
    const double highWeight = ramp(lightness - (1.0 - kEdge));
    const double midWeight = ramp(lightness - kEdge) * ramp(1.0 - kEdge - lightness);
    for (int i = 0; i < 3; ++i)
      offsets[i][s] =
          (shadows[i] * shadowWeight + mids[i] * midWeight + highs[i] * highWeight) * 255.0;
  }
  colourBalanceKernel(view, offsets, lightnessShift);
  return 1;
}

uint32_t IS3ModifyImageSaturation(uint8_t* image, uint32_t width, uint32_t height,
                                  uint32_t bytesPerPixel, uint32_t pitch, double factor) {
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || !std::isfinite(factor))
    return badArgument();
  if (factor != 1.0) saturationKernel(view, factor);
  return 1;
}

uint32_t ISE3DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                          uint32_t pitch, uint32_t colour, uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view)) return badArgument();
  uint8_t ramp[3][256];
  for (int i = 0; i < 3; ++i) {
    const uint32_t tone = (colour >> (8 * i)) & 255u;
    // Black to the colour over 0..128, the colour to white over 128..255, halves up.
    for (uint32_t b = 0; b <= 128; ++b) ramp[i][b] = static_cast<uint8_t>((tone * b + 64) / 128);
    for (uint32_t b = 129; b < 256; ++b)
      ramp[i][b] = static_cast<uint8_t>(tone + ((255 - tone) * (b - 128) * 2 + 127) / 254);
  }
  duotoneKernel(view, ramp);
  return 1;
}

uint32_t ISE3AdjustTint(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, int32_t hueShift, uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view)) return badArgument();
  const int32_t degrees = ((hueShift % 360) + 360) % 360;
  if (degrees != 0) tintKernel(view, degrees / 60.0);
  return 1;
}

uint32_t ISE3WatercolorTintRGB(const uint8_t* src, uint32_t width, uint32_t height,
                               uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, double amount,
                               uint32_t mode) {
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || !sameOrApart(in, out) ||
      std::isnan(amount) || mode > 3)
    return badArgument();
  static constexpr double kWhitePaper[3] = {255.0, 255.0, 255.0};
  static constexpr double kWarmPaper[3] = {255.0, 240.0, 215.0};
  watercolourKernel(in, out, std::clamp(amount, 0.0, 1.0), (mode & 1u) ? kWarmPaper : kWhitePaper,
                    (mode & 2u) != 0);
  return 1;
}

}  // namespace rvl::imaging
