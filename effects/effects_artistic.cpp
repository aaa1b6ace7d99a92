#include <algorithm>

#include "effects/adjust.h"
#include "effects/effects_artistic.h"
#include "external/imaging/artistic.h"
#include "external/imaging/conversion.h"
#include "external/imaging/effects.h"
#include "external/imaging/noise.h"
#include "external/imaging/tone.h"
#include "external/imaging/transform.h"
#include "frame/buffer.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::artistic {

using namespace imaging;

namespace {

// A library call's success.
bool ok(uint32_t result) { return result != 0; }

// The saturation factor of the colour recipes: 50 keeps, 100 triples, 0 mirrors the
// colours through grey.
double satFactor(double s) { return s > 50 ? 1 + 2 * 0.02 * (s - 50) : 3 * 0.02 * s - 2; }

// Grey, inverted copy of the source in dst (the start of the sketch recipes).
void invertedGrey(int32_t style) {
  BF("Grayscale", 0, sliders({}, style));
  BF("Invert", 1, sliders({}, style));
}

// An effect-script step on the source as it stands, written back masked.
void fxOnSource(int32_t number, std::initializer_list<FxSlot> slots) {
  uint8_t* src = iplSrc32();
  if (fxStep(src, number, slots)) writeBackMasked(src);
}

// dst restricted by mask and texture and merged over the layer.
void mergeDst(int32_t mode, int32_t opacity) {
  mergePipeline(mode, opacity, [](uint8_t*) { return true; });
}

// A colour step with a separate 24-bit output.
template <class Call>
void colourInto(Call call) {
  colourPipeline(true, [&](uint8_t* src24, uint8_t* dst24) { return ok(call(src24, dst24)); });
}

// A colour step on the 24-bit source in place.
template <class Call>
void colourInPlace(Call call) {
  colourPipeline(false, [&](uint8_t* src24, uint8_t*) { return ok(call(src24)); });
}

// A page-sized 8-bit plane, released with the recipe; empty when it cannot be had.
Buffer<uint8_t> pagePlane() {
  Buffer<uint8_t> plane;
  plane.allocate(pagePixels());
  return plane;
}

// Plane into the colours of dst24 as grey, then the colours written back.
void greyPlaneIntoLayer(const uint8_t* plane, uint8_t* dst24) {
  const uint8_t* const planes[4] = {plane, plane, plane, nullptr};
  if (ok(IS3CombineImageChannels(dst24, W(), H(), 3, W() * 3, planes, W()))) writeBackRGB24Masked(dst24);
}

void release24() {
  ipl.iplSrcBuffer24 = IplBuffer{};
  ipl.iplDstBuffer24 = IplBuffer{};
}

// The first steps of "Charcoal" and "Edge3": the grey picture written, then an inverted
// grey copy blurred by value and dodged over it.
void charcoalWith(const EffectArgs& a, int32_t blur1, int32_t blur2) {
  updateSrcBuffer32();
  BF("Grayscale", 0, sliders({}, a.style1));
  writeBackMasked(iplDst32());
  updateSrcBuffer32();
  BF("Invert", 0, sliders({}, a.style1));
  BF("Value Blur", 1, sliders({blur1, blur2}));
  mergeDst(11, 255);
}

}  // namespace

// --- sketch recipes ---

void charcoal(const EffectArgs& a) { charcoalWith(a, a.slider1, a.slider2); }

void edge3(const EffectArgs& a) { charcoalWith(a, thousandMinus(a.slider1), thousandMinus(a.slider2)); }

void glow(const EffectArgs& a) {
  updateSrcBuffer32();
  BF("Invert", 0, sliders({}));
  BF("Value Blur", 1, sliders({thousandMinus(a.slider1), 1000}));
  mergeDst(16, 255);
}

void outliner1(const EffectArgs& a) {
  updateSrcBuffer32();
  invertedGrey(a.style1);
  BF("Value Blur", 1, sliders({1000, thousandMinus(a.slider1)}));
  mergeDst(17, 255);
}

void outliner2(const EffectArgs& a) {
  updateSrcBuffer32();
  photoPop(a.slider1, a.s2, a.flag1);
  invertedGrey(a.style1);
  BF("Value Blur", 1, sliders({1000, thousandMinus(a.slider3)}));
  mergeDst(17, 255);
}

void colorPencil2(const EffectArgs& a) {
  updateSrcBuffer32();
  invertedGrey(a.style1);
  fxOnSource(23, {{3, trunc32(a.s1 * 2.55 + 1)}, {4, 180}, {5, 90}, {7, 0}});
  mergeDst(11, 255);
}

void emboss3(const EffectArgs& a) {
  updateSrcBuffer32();
  invertedGrey(a.style1);
  fxOnSource(23, {{3, trunc32(a.s1 * 2.559 + 1)}, {4, trunc32(a.s2 * 3.6)}, {5, 45}, {7, 0}});
  mergeDst(11, 255);
}

// The popped picture's inverted grey, scribbled over, blurred by value and merged with
// Texturize2.
void watercolorAndInk(const EffectArgs& a) {
  updateSrcBuffer32();
  photoPop(a.slider1, a.s2, a.flag1);
  invertedGrey(0);
  uint8_t* dst = iplDst32();
  allocSrcBuffer24();
  allocDstBuffer24();
  if (uint8_t *src24 = iplSrc24(), *dst24 = iplDst24(); src24 && dst24 && dst) {
    RVL_RGBAToRGB(src24, int32_t(W()), int32_t(H()), dst);
    if (ok(ISE3Scribble(src24, W(), H(), dst24, 0, a.flag2, 100))) RVL_RGBToRGBA(dst, int32_t(W()), int32_t(H()), dst24);
  }
  release24();
  BF("Value Blur", 1, sliders({1000, thousandMinus(a.slider3)}));
  mergeDst(18, 255);
}

// --- relief and pencil recipes ---

void colorPencil(const EffectArgs& a) {
  updateSrcBuffer32();
  BF("Bas Relief", 0, sliders({300}, a.style1));
  writeBackMasked(iplDst32());
  updateSrcBuffer32();
  BF("Hyper Contrast", 0, sliders({a.slider1}));
  writeBackMasked(iplDst32());
  updateSrcBuffer32();
  uint8_t* src = iplSrc32();
  if (ok(IS3ModifyImageSaturation(src, W(), H(), 4, W() * 4, satFactor(a.s2)))) writeBackMasked(src);
}

void crayon(const EffectArgs& a) {
  colorPencil(a);
  BF("Value Blur", 0, sliders({a.slider3, a.slider3}));
  writeBackMasked(iplDst32());
}

void pointillism(const EffectArgs& a) {
  crayon(a);
  updateSrcBuffer32();
  uint8_t* src = iplSrc32();
  ISE3SetNoiseSeed(uint32_t(a.seed));  // the same seed, the same dots
  if (ok(ISE3AddGaussianNoise(src, W(), H(), 4, W() * 4, double(trunc32(a.s4 * 200)), 0, 0, a.flag1, 7)))
    writeBackMasked(src);
}

template <const char* Name>
void wholeLayerFilter(const EffectArgs& a) {
  updateSrcBuffer32();
  BF(Name, 0, a.all());
  writeBackMasked(iplDst32());
}
template void wholeLayerFilter<kBasRelief>(const EffectArgs&);
template void wholeLayerFilter<kVignette>(const EffectArgs&);
template void wholeLayerFilter<kBorderize>(const EffectArgs&);
template void wholeLayerFilter<kReflection>(const EffectArgs&);

// --- library and effect-script effects ---

void oilPaint(const EffectArgs& a) {
  const uint32_t mode = (a.flag1 == 1 ? 1 : 0) + (a.flag2 == 1 ? 2 : 0);
  colourInto([&](uint8_t* src24, uint8_t* dst24) {
    return ISE3OilPaintRGB(src24, W(), H(), W() * 3, dst24, W() * 3, trunc32(a.s1 * 0.01 * 10 + 2),
                           trunc32(a.s2 * 0.01 * 255), mode);
  });
}

void stipple(const EffectArgs& a) {
  colourInto([&](uint8_t* src24, uint8_t* dst24) {
    return ISE3Stipple(src24, W(), H(), W() * 3, dst24, W() * 3, trunc32(a.s1), a.style1, a.style2);
  });
}

void scribble(const EffectArgs& a) {
  colourInto([&](uint8_t* src24, uint8_t* dst24) {
    return ISE3Scribble(src24, W(), H(), dst24, a.style1, a.flag1, trunc32(a.s1));
  });
}

void crackle(const EffectArgs& a) {
  colourInto([&](uint8_t* src24, uint8_t* dst24) {
    return ISE3CrackleRGB(src24, W(), H(), W() * 3, dst24, W() * 3, a.style1, trunc32(a.s1), a.flag1);
  });
}

void gauzy(const EffectArgs& a) {
  colourInto([&](uint8_t* src24, uint8_t* dst24) {
    return ISE3GauzyRGB(src24, W(), H(), W() * 3, dst24, W() * 3, a.s1 * 0.01, a.s2 * 0.01, a.s3 * 0.01, a.style1);
  });
}

void halftone(const EffectArgs& a) {
  colourInPlace([&](uint8_t* src24) {
    return ISE3HalftoneImage(src24, W(), H(), 3, W() * 3, std::max(1, trunc32(a.s1 * 0.5)), a.flag1);
  });
}

// The bevel is s1 pixels wide, or with flag1 s1 percent of half the smaller side.
void bevel(const EffectArgs& a) {
  const int32_t width = a.flag1 == 1 ? trunc32(a.s1 * 0.01 * (std::min(W(), H()) / 2)) : trunc32(a.s1);
  colourInPlace([&](uint8_t* src24) {
    return ISE3ShadeBevelEdge(src24, W(), H(), W() * 3, width, 3, 0, trunc32(a.s2 * 2.559), trunc32(a.s3 * 2.559),
                              trunc32(a.s4 * 2.559), trunc32(a.s5 * 2.559), trunc32(a.s6 * 5));
  });
}

void mosaic(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  updateSrcBuffer32();
  premultiplyBuffer(src);
  if (ok(ISE3MosaicImage(src, W(), H(), 4, W() * 4, std::max(1, trunc32(a.s1 * 0.5))))) {
    unpremultiplyBuffer(src);
    writeBackMasked(src);
  }
}

void edge(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    return fxStep(src, 19, {{3, trunc32(a.s1 * 2.559)}, {4, trunc32(a.s2)}, {5, trunc32(a.s3)}});
  });
}

void bump(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    return fxStep(src, 27, {{3, trunc32(a.s1 * 2.559 + 1)}, {4, trunc32(a.s2 * 0.5 + 1)}, {5, trunc32(a.s3 * 0.5 - 25)}});
  });
}

void emboss2(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) {
    return fxStep(src, 23,
                  {{3, trunc32(a.s1 * 2.559 + 1)}, {4, trunc32(a.s2 * 3.6)}, {5, trunc32(a.s3 * 1.8)}, {7, trunc32(a.s4)}});
  });
}

void maximum(const EffectArgs& a) {
  inPlacePipeline([&](uint8_t* src) { return fxStep(src, 25, {{3, trunc32(a.s1 * 0.25 + 1)}}); });
}

void minimum(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  updateSrcBuffer32();
  premultiplyBuffer(src);
  if (fxStep(src, 26, {{3, trunc32(a.s1 * 0.25 + 1)}})) {
    unpremultiplyBuffer(src);
    writeBackMasked(src);
  }
}

// --- grey-plane effects ---

// The layer's grey as a height plane embossing its own colours.
void emboss(const EffectArgs& a) {
  const float azimuth = float(a.s1 * 3.6 * 0.002777777777777778 * 6.28);
  const float elevation = float(a.s2 * 3.6 * 0.002777777777777778 * 3.14);
  Buffer<uint8_t> plane = pagePlane();
  allocSrcBuffer24();
  allocDstBuffer24();
  uint8_t* src24 = iplSrc24();
  uint8_t* dst24 = iplDst24();
  if (plane && src24 && dst24 && ok(IS3ImageToGrayScale8Bit(src24, W(), H(), 3, W() * 3, plane, W(), 0)) &&
      ok(IS3EmbossRGB(plane, W(), H(), W(), azimuth, elevation, trunc32(a.s3 * 0.5), src24, W() * 3, dst24, W() * 3)))
    writeBackRGB24Masked(dst24);
  release24();
}

// Ridges drawn from the grey of the source as it stands.
void fingerprint(const EffectArgs& a) {
  Buffer<uint8_t> grey = pagePlane(), ridges = pagePlane();
  allocDstBuffer24();
  uint8_t* dst24 = iplDst24();
  if (grey && ridges && dst24 && ok(IS3ImageToGrayScale8Bit(iplSrc32(), W(), H(), 4, W() * 4, grey, W(), 0)) &&
      ok(ISE3Fingerprint(grey, W(), H(), W(), ridges, W(), double(trunc32(a.s1)), trunc32(a.s2 * 0.1), a.flag1)))
    greyPlaneIntoLayer(ridges, dst24);
  release24();
}

// Canny's edges of the layer's grey, white on black.
void edge2(const EffectArgs& a) {
  const float sigma = float(a.s1 * 1.8 * 0.01 + 0.6);
  const float high = float(a.s2 * 0.3 * 0.01 + 0.2);
  const float low = float(a.s3 * 0.3 * 0.01 * 0.6);
  Buffer<uint8_t> grey = pagePlane(), edges = pagePlane();
  allocSrcBuffer24();
  allocDstBuffer24();
  uint8_t* src24 = iplSrc24();
  uint8_t* dst24 = iplDst24();
  if (grey && edges && src24 && dst24 && ok(IS3ImageToGrayScale8Bit(src24, W(), H(), 3, W() * 3, grey, W(), 0)) &&
      ok(ISE3CannyEdgeDetector(grey, W(), H(), edges, sigma, high, low)))
    greyPlaneIntoLayer(edges, dst24);
  release24();
}

// --- blurred-copy recipes ---

// A blurred copy laid over the layer with Overlay.
void radiant(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  mergePipeline(8, trunc32(a.s2 * 2.5), [&](uint8_t* dst) {
    updateSrcBuffer32();
    premultiplyBuffer(src);
    if (!ok(IS40_GaussianBlurImage(src, W(), H(), 4, W() * 4, dst, W() * 4, a.s1 * 0.4 + 0.6, 15))) return false;
    unpremultiplyBuffer(dst);
    return true;
  });
}

// The inverted copy of the contrast-masked layer, merged with Texturize.
void radiant2(const EffectArgs& a) {
  updateSrcBuffer32();
  ISE40_ContrastMaskImage(iplSrc32(), W(), H(), 4, W() * 4, 0, 4.777777777777778, 0);
  BF("Invert", 0, sliders({}));
  mergeDst(17, trunc32(a.s1 * 2.559));
}

// The layer's silhouette, shifted, blackened and blurred, laid under the layer's content.
void dropShadow(const EffectArgs& a) {
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  const double w = W(), h = H();
  const int32_t ox = trunc32(w * a.s1 * 0.01 * 2 - w), oy = trunc32(h * a.s2 * 0.01 * 2 - h);
  updateSrcBuffer32();
  ISE3ClearAllTransforms();
  if (!ok(ISE3AddOffsetTransform(W(), H(), ox, oy, 0)) ||
      !ok(ISE3TransformProcess(src, W(), H(), W() * 4, dst, W() * 4, 4, 2, a.packedColour)))
    return;
  RVL_SetColorRGBABuf(dst, int32_t(W()), int32_t(H()), 0, 0, 0);
  premultiplyBuffer(dst);
  if (!ok(IS40_GaussianBlurImage(dst, W(), H(), 4, W() * 4, src, W() * 4, a.s3 * 0.4 + 0.6, 15))) return;
  unpremultiplyBuffer(src);
  RVL_IPLSetDstBuffer32(src);
  updateSrcBuffer32();
  mergeDst(0, trunc32(a.s4 * 2.559));
  // The layer's own content back on top. It is restricted like every merge: merged over
  // itself unrestricted it would change the semi-transparent pixels the mask protects.
  restrictBuffer(src);
  mergeIntoCurrentLayer(src, 0, 255);
}

}  // namespace rvl::artistic
