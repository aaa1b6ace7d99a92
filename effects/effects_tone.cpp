/*
 * Tone and colour effects of the catalogue: each turns slider values into parameters for one
 * imaging-library call, a script effect or a named built-in filter, and runs it through a shared
 * pipeline. inPlace and colourInPlace wrap status-returning calls on the 32-bit or 24-bit source,
 * while levels, HSL and HSV do their own work inside inPlacePipeline. The contrast mask's layer
 * variant, photo detailer and grayscale manage the working buffers directly and then merge or
 * write back themselves.
 */
#include <algorithm>

#include "effects/adjust.h"
#include "effects/effects_tone.h"
#include "external/imaging/conversion.h"
#include "external/imaging/effects.h"
#include "external/imaging/tone.h"
#include "frame/buffer.h"
#include "page/colour_space.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

using namespace imaging;

namespace {

// A library call's success.
bool ok(uint32_t result) { return result != 0; }

// The value is truncated and then clamped, so -3.7 gives 0, 254.9 gives 254 and 300 gives 255.
uint8_t byteOf(double v) { return uint8_t(std::clamp(trunc32(v), 0, 255)); }

// In place with one library call on the RGBA32 source.
template <class Call>
void inPlace(Call call) {
  inPlacePipeline([&](uint8_t* src) { return ok(call(src)); });
}

// A colour step on the 24-bit source in place.
template <class Call>
void colourInPlace(Call call) {
  // The destination buffer is ignored because the call works only on the 24-bit source.
  colourPipeline(false, [&](uint8_t* src24, uint8_t*) { return ok(call(src24)); });
}

}  // namespace

// Each built-in is one BF call with all of the effect's values, placed between updateSrcBuffer32
// and the masked write-back of the 32-bit destination.
template <const char* Name>
void builtIn(const EffectArgs& a) {
  updateSrcBuffer32();
  BF(Name, 0, a.all());
  writeBackMasked(iplDst32());
}
// Because the template body lives only in this file, these explicit instantiations are the
// built-ins other files can use.
template void builtIn<kHyperContrast>(const EffectArgs&);
template void builtIn<kAdjustLab>(const EffectArgs&);
template void builtIn<kChannel>(const EffectArgs&);
template void builtIn<kFader>(const EffectArgs&);
template void builtIn<kBasicThreshold>(const EffectArgs&);
template void builtIn<kLineArtCleaner>(const EffectArgs&);
template void builtIn<kClamp>(const EffectArgs&);
template void builtIn<kMaskDetail>(const EffectArgs&);

void brightnessAndContrast(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    // s1 and s2 map 0..100 onto -1..1: 50 gives 0 and 75 gives 0.5.
    return IS3AdjustBrightnessContrast(src, W(), H(), 4, W() * 4, a.s1 * 0.01 * 2 - 1, a.s2 * 0.01 * 2 - 1, 1);
  });
}

void gamma(const EffectArgs& a) {
  // s1 = 50 passes 1.0 and s1 = 100 passes 2.
  inPlace([&](uint8_t* src) { return IS3AdjustGamma(src, W(), H(), 4, W() * 4, a.s1 * 0.01 * 2, 0); });
}

// The input table stretches black..white over the full range in two halves (each rising
// 127 across its half); the output table maps 0..255 onto lo..lo + range.
void levels(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    // The factor 2.559 maps 100 to 255, since trunc(255.9) = 255.
    const int black = byteOf(a.s1 * 2.559), white = byteOf(a.s2 * 2.559);
    const int mid = black + (white - black) / 2;
    uint8_t input[256] = {};
    double v = 0;
    // Each loop divides only while it runs, so equal bounds never divide by zero. With black 0 and
    // white 255, mid is 127: entries 0..126 rise by 1 to 127, and entries 127..254 rise by 127/128
    // each.
    for (int i = black; i < mid; ++i) {
      input[i] = uint8_t(std::min(v, 255.0));
      v += 127.0 / (mid - black);
    }
    // Starting at the larger of mid and black handles white below black. For black 200 and white
    // 100, neither loop runs, entries below 100 stay 0 and the rest become 255.
    for (int i = std::max(mid, black); i < white; ++i) {
      input[i] = uint8_t(std::min(v, 255.0));
      v += 127.0 / (white - mid);
    }
    for (int i = std::max(white, 0); i < 256; ++i) input[i] = 255;

    const int lo = byteOf(a.s3 * 2.559), hi = byteOf(a.s4 * 2.559);
    // The range wraps mod 256. lo 0 with hi 255 gives the identity table, and lo 200 with hi 100
    // gives 156.
    const int range = (hi - lo) & 255;
    uint8_t output[256];
    double w = lo;
    for (int j = 0; j < 256; ++j) {
      output[j] = uint8_t(std::min(w, 255.0));
      // The step is range/255, so output[255] reaches lo + range, capped at 255.
      w += range * 0.00392156862745098;
    }
    // Only a flag of exactly 1 selects a table for its position in the call. Any other value
    // passes null.
    auto chosen = [&](uint8_t flag, const uint8_t* table) { return flag == 1 ? table : nullptr; };
    IS40_ApplyLUTsToImage(src, W(), H(), 4, W() * 4, chosen(a.flag1, input), chosen(a.flag2, input),
                          chosen(a.flag3, input), chosen(a.flag4, input), 0);
    // The output table is applied to the already input-mapped image.
    IS40_ApplyLUTsToImage(src, W(), H(), 4, W() * 4, chosen(a.flag1, output), chosen(a.flag2, output),
                          chosen(a.flag3, output), chosen(a.flag4, output), 0);
    // The library statuses are ignored, so this step always reports success.
    return true;
  });
}

void histogramEqualize(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    // Both sliders are scaled from 0..100 to bytes, 100 giving 255.
    return IS40_BrightnessHistogramEqualizeImage(src, W(), H(), 4, W() * 4, trunc32(a.s1 * 2.559),
                                                 trunc32(a.s2 * 2.559), 15);
  });
}

void histogramStretch(const EffectArgs& a) {
  inPlace([&](uint8_t* src) { return IS40_BrightnessHistogramStretchImage(src, W(), H(), 4, W() * 4, a.s1, a.s2, 0, 0); });
}

void histogramEqualizePhasedOut(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    return IS40_HistogramEqualizeImage(src, W(), H(), 4, W() * 4, trunc32(a.s1 * 2.559), trunc32(a.s2 * 2.559), 15);
  });
}

void histogramStretchPhasedOut(const EffectArgs& a) {
  inPlace([&](uint8_t* src) { return IS40_HistogramStretchImage(src, W(), H(), 4, W() * 4, a.s1, a.s2, 0, 15); });
}

void brightnessHistogramStretchHSL(const EffectArgs& a) {
  inPlace([&](uint8_t* src) { return IS3BrightnessHistogramStretchImageInHSL(src, W(), H(), 4, W() * 4, a.s1, a.s2, 0); });
}

void colorize(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    return fxStep(src, 28, {{3, trunc32(a.s1 * 2.559)}, {4, trunc32(a.s2 * 2.559)}, {5, trunc32(a.s3 * 2.559)}});
  });
}

// Each of shadows (flag1), midtones (flag2) and highlights (flag3) takes the three
// sliders as shifts around 50 when its flag is set; slider 4 is the luminosity.
void adjustColorBalance(const EffectArgs& a) {
  // The shifts are centred on 50: 70 gives +20 and 30 gives -20.
  const int r = trunc32(a.s1 - 50), g = trunc32(a.s2 - 50), b = trunc32(a.s3 - 50);
  // A group whose flag is not exactly 1 gets 0 for all three shifts.
  auto group = [&](uint8_t flag, int value) { return flag == 1 ? value : 0; };
  inPlace([&](uint8_t* src) {
    return ISE40_AdjustImageColorBalance(src, W(), H(), 4, W() * 4, group(a.flag1, r), group(a.flag1, g),
                                         group(a.flag1, b), group(a.flag2, r), group(a.flag2, g), group(a.flag2, b),
                                         group(a.flag3, r), group(a.flag3, g), group(a.flag3, b),
                                         trunc32(a.s4 - 50), 0);
  });
}

void adjustHSL(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    // Hue becomes -180..180 degrees (50 gives 0), and the other two sliders become -100..100.
    hslAdjust(src, int32_t(W()), int32_t(H()), trunc32(a.s1 * 3.6 - 180), trunc32(a.s2 * 2 - 100),
              trunc32(a.s3 * 2 - 100));
    return true;
  });
}

void adjustHSV(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    hsvAdjust(src, int32_t(W()), int32_t(H()), trunc32(a.s1 * 3.6 - 180), trunc32(a.s2 * 2 - 100),
              trunc32(a.s3 * 2 - 100));
    return true;
  });
}

void hyperSaturation(const EffectArgs& a) {
  // The two branches meet at 50, where both give 1. s1 = 100 gives 10, s1 = 51 gives 1.18, and s1
  // = 0 gives -10.
  const double f = a.s1 > 50 ? 1 + 9 * 0.02 * (a.s1 - 50) : 11 * 0.02 * a.s1 - 10;
  inPlace([&](uint8_t* src) { return IS3ModifyImageSaturation(src, W(), H(), 4, W() * 4, f); });
}

void duotone(const EffectArgs& a) {
  // s1 goes in the lowest byte, s2 in the middle byte and s3 in the third byte, each clamped to
  // 0..255.
  const uint32_t colour = uint32_t(byteOf(a.s1)) | uint32_t(byteOf(a.s2)) << 8 | uint32_t(byteOf(a.s3)) << 16;
  inPlace([&](uint8_t* src) { return ISE3DuotoneImage(src, W(), H(), 4, W() * 4, colour, 0); });
}

void tint(const EffectArgs& a) {
  inPlace([&](uint8_t* src) { return ISE3AdjustTint(src, W(), H(), 4, W() * 4, trunc32(a.s1 * 0.01 * 360 - 180), 0); });
}

void threshold(const EffectArgs& a) {
  inPlace([&](uint8_t* src) {
    // The factor 2.55 maps 100 to 255, and 50 gives 127.
    return ISE3ThresholdFilter(src, W(), H(), 4, W() * 4, trunc32(a.s1 * 2.5500000000000003),
                               trunc32(a.s2 * 2.5500000000000003), 15);
  });
}

void negative(const EffectArgs&) {
  colourInPlace([](uint8_t* src24) { return ISE3InvertImage(src24, W(), H(), 3, W() * 3, 0); });
}

void posterize(const EffectArgs&) {
  colourInPlace([](uint8_t* src24) { return ISE3PosterizeRGB(src24, W(), H(), W() * 3, 0); });
}

void solarize(const EffectArgs&) {
  colourInPlace([](uint8_t* src24) { return ISE3SolarizeImage(src24, W(), H(), 3, W() * 3, 0); });
}

void watercolorTint(const EffectArgs& a) {
  // flag1 sets bit 0 and flag2 sets bit 1, so both flags give mode 3. A flag counts only when it
  // is exactly 1.
  const uint32_t mode = (a.flag1 == 1 ? 1 : 0) + (a.flag2 == 1 ? 2 : 0);
  // Unlike the in-place steps, this call reads src24 and writes dst24.
  colourPipeline(true, [&](uint8_t* src24, uint8_t* dst24) {
    return ok(ISE3WatercolorTintRGB(src24, W(), H(), W() * 3, dst24, W() * 3, a.s1 * 0.01, mode));
  });
}

// The grey of the source as it stands (not refreshed), written into the colours.
void grayscaleEffect(const EffectArgs&) {
  Buffer<uint8_t> plane;
  // If the plane cannot be allocated, the call returns before any destination is allocated.
  if (!plane.allocate(pagePixels())) return;
  allocDstBuffer24();
  uint8_t* dst24 = iplDst24();
  if (dst24 && ok(IS3ImageToGrayScale8Bit(iplSrc32(), W(), H(), 4, W() * 4, plane, W(), 0))) {
    const uint8_t* const planes[4] = {plane, plane, plane, nullptr};
    if (ok(IS3CombineImageChannels(dst24, W(), H(), 3, W() * 3, planes, W()))) writeBackRGB24Masked(dst24);
  }
  // The 24-bit destination is reset whether or not the conversion and combine succeeded.
  ipl.iplDstBuffer24 = IplBuffer{};
}

namespace {

// Contrast mask; flag is the variant flag of the in-place branch.
void contrastMaskWith(const EffectArgs& a, uint8_t flag) {
  // A nonzero style1 selects the layer branch and ignores flag.
  if (a.style1 != 0) {
    uint8_t* src = iplSrc32();
    uint8_t* dst = iplDst32();
    updateSrcBuffer32();
    BF("Grayscale", 0, sliders({}, a.style1));
    BF("Invert", 1, sliders({}));
    // The buffer is premultiplied before the blur and unpremultiplied after it, so transparent
    // pixels add no colour to their neighbours. The radius runs from 0.6 at s1 = 0 to 40.6 at s1 =
    // 100.
    premultiplyBuffer(dst);
    if (ok(IS40_GaussianBlurImage(dst, W(), H(), 4, W() * 4, src, W() * 4, a.s1 * 0.4 + 0.6, 15))) {
      unpremultiplyBuffer(src);
      restrictBuffer(src);
      // The blur result is merged into the current layer with mode 10 at full opacity. If the blur
      // fails, nothing is merged.
      mergeIntoCurrentLayer(src, 10, 255);
    }
    return;
  }
  inPlace([&](uint8_t* src) {
    // The amount runs from 2 at s1 = 0, and s1 = 90 gives 7.
    return ISE40_ContrastMaskImage(src, W(), H(), 4, W() * 4, flag, a.s1 * 0.05555555555555555 + 2, 0);
  });
}

}  // namespace

void contrastMask(const EffectArgs& a) { contrastMaskWith(a, a.flag1); }

void photoPopEffect(const EffectArgs& a) {
  updateSrcBuffer32();
  photoPop(a.slider1, a.s2, a.flag1);
}

void photoDetailer(const EffectArgs& a) {
  // Variant flag 0 is used here, but a nonzero style1 still selects the contrast mask's layer
  // branch.
  contrastMaskWith(a, 0);
  updateSrcBuffer32();
  photoPop(a.slider2, a.s3, 0);
  BF("Grayscale", 0, sliders({}));
  BF("Invert", 1, sliders({}));
  BF("Value Blur", 1, sliders({1000, thousandMinus(a.slider4)}));
  restrictBuffer(iplDst32());
  // The chain's result is restricted and merged into the current layer with mode 17 at full
  // opacity.
  mergeIntoCurrentLayer(iplDst32(), 17, 255);
}

void maskGenerateHSL(const EffectArgs& a) {
  uint8_t r, g, b;
  // s1 becomes a hue of 0..360, and s3 and s5 become fractions from 0 to 1.
  hslToRgb(a.s1 * 3.6, a.s3 * 0.01, a.s5 * 0.01, &r, &g, &b);
  if (a.flag1 == 1) RVL_ClearMask(0, 0, 0);
  // s2, s4 and s6 are passed as fractions, and style1 = 0 passes 255 while any other value passes
  // 0.
  RVL_CreateMaskFromRGBAImageHSLRange(iplSrc32(), r, g, b, a.s2 * 0.01, a.s4 * 0.01, a.s6 * 0.01,
                                      a.style1 == 0 ? 255 : 0);
}

void maskDetailEffect(const EffectArgs& a) {
  // The mask is cleared first only when flag1 is exactly 1.
  if (a.flag1 == 1) RVL_ClearMask(0, 0, 0);
  builtIn<kMaskDetail>(a);
}

}  // namespace rvl
