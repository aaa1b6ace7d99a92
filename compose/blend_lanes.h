// The floating-point compositing of many pixels at once, across vector lanes: the same
// arithmetic as blendPixelAs (composite_stage.h), value for value, in double lanes, with
// every quantity the per-pixel step rounds to float rounded at the same place, and every
// multiply and add kept apart. The row walks of MergePixels and of the view renderer
// decide per pixel with integers what needs the blend, collect those pixels in a
// BlendBatch, and let blendLanes compute them together on the best vector unit the
// machine has (chosen at run time).
#pragma once

#include <cstdint>

#include "compose/composite_stage.h"

namespace rvl {

// The blend formulas a mode code uses: the codes with formulas of their own (Multiply to
// Burn, Add to Texturize3); every other code composites like Normal (0).
constexpr int32_t blendFormulaOf(int32_t mode) {
  return (mode >= 1 && mode <= 12) || (mode >= 15 && mode <= 19) ? mode : 0;
}

// The blend formulas of the pixels a run of one mode blends: the mode's own, or for an
// alpha mode those of the effective mode its rule sets (Multiply for the ramp's middle
// band when both layers carry the mode). The alpha stage may still send a pixel elsewhere
// (a row blends such a pixel on its own).
constexpr int32_t runBlendFormula(int32_t mode, bool sameMode) {
  const MergeModeInfo* info = mergeModeInfo(mode);
  if (!info) return 0;
  if (sameMode && info->alphaRule == AlphaRule::SmoothLumRamp) return codeOf(MergeMode::Multiply);
  return blendFormulaOf(codeOf(info->effectiveMode));
}

// How the destination comes in: 16-bit RGBA64 channels (MergePixels) or the view's
// running float composite (un-premultiplied colour and alpha in [0, 1]).
enum class BlendBackdrop : uint8_t { Pixel, Accumulator };

inline constexpr int32_t kBlendBatchPixels = 128;
// Room after the last pixel for the widest vector (8 doubles).
inline constexpr int32_t kBlendBatchSlack = 8;

// Pixels waiting for the blend, one array per quantity. In: the staged source pixel's
// colour (integers held as doubles) and as, its alpha over 65535 rounded to float; the
// destination's colour (16-bit channels as doubles, or the accumulator's floats) and ad
// (its alpha over 65535 rounded to float, or the accumulator's alpha). Out: for Pixel the
// 16-bit result channels trunc(c * 65280) and trunc(a * 65535); for Accumulator the new
// accumulator, each value rounded to float. alpha: the staged alpha itself; where: the
// caller's note of where each pixel goes.
struct BlendBatch {
  static constexpr int32_t kRoom = kBlendBatchPixels + kBlendBatchSlack;
  int32_t count = 0;
  alignas(64) double source[4][kRoom];
  alignas(64) double destination[4][kRoom];
  alignas(64) double out[4][kRoom];
  int32_t alpha[kBlendBatchPixels];
  int32_t where[kBlendBatchPixels];

  bool full() const { return count == kBlendBatchPixels; }
  void addSource(const StagedPixel& p) {
    source[0][count] = p.r;
    source[1][count] = p.g;
    source[2][count] = p.b;
    source[3][count] = unit65535(p.a);
    alpha[count] = p.a;
  }
  void addPixel(int32_t at, const StagedPixel& p, const uint16_t* d) {
    addSource(p);
    for (int c = 0; c < 3; ++c) destination[c][count] = d[c];
    destination[3][count] = unit65535(d[3]);
    where[count++] = at;
  }
  void addAccumulator(int32_t at, const StagedPixel& p, const float* colour, float alpha) {
    addSource(p);
    for (int c = 0; c < 3; ++c) destination[c][count] = colour[c];
    destination[3][count] = alpha;
    where[count++] = at;
  }
  // The staged pixel n, with the given mode.
  StagedPixel staged(int32_t n, int32_t mode) const {
    return StagedPixel{int32_t(source[0][n]), int32_t(source[1][n]), int32_t(source[2][n]), alpha[n], mode, false};
  }
};

// Batches smaller than this are blended one pixel at a time by the per-pixel step (the
// vector call would cost more than it saves).
inline constexpr int32_t kLaneBlendFrom = 3;

// Blends the batch's pixels with the formulas of `formula` (a value of blendFormulaOf)
// and fills out[]. Every pixel of the batch must be one the per-pixel step would blend
// with these formulas.
void blendLanes(int32_t formula, BlendBackdrop backdrop, BlendBatch& batch);

// One row of width pixels of a standard mode (0 to 20) merged without a mask, entirely in
// the lanes: the same destination MergePixels' per-pixel step leaves. fullOpacity: the
// opacity is 255 or more; below, opacity is the layer's. keepAlpha: the destination's
// alpha is never written. The row's source and destination must not overlap unless they
// are the same pixels.
void mergeRowLanes(int32_t mode, bool fullOpacity, bool keepAlpha, const uint16_t* source, uint16_t* destination,
                   int32_t width, int32_t opacity);

// A row of view accumulators held channel by channel: colour c[0..2] (un-premultiplied,
// over 65280) and alpha a (over 65535), each a float in [0, 1].
struct AccumulatorRow {
  float* c[3];
  float* a;
  AccumulatorRow from(int32_t n) const { return {{c[0] + n, c[1] + n, c[2] + n}, a + n}; }
};

// One render entry of a standard mode (0 to 20) without a Layer Mask over count
// accumulators, entirely in the lanes: pixels[n] is the RGBA64 pixel shown at
// accumulator n. opaqueBase: the background entry (its pixels count as opaque). The
// same composite the renderer's per-pixel step leaves.
void compositeRowLanes(int32_t mode, int32_t opacity, bool opaqueBase, const uint64_t* pixels, int32_t count,
                       const AccumulatorRow& accumulators);

// The name of the vector target blendLanes runs on now (for tools and tests).
const char* blendLanesTarget();

}  // namespace rvl
