// MergePixels: one rectangle of a source layer composited over a destination buffer.
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "compose/alpha_stage.h"
#include "compose/blend_lanes.h"
#include "compose/composite_stage.h"
#include "compose/compose.h"
#include "frame/parallel_rows.h"

namespace rvl {

namespace {

struct MergeParameters {
  int32_t mergeMode;
  int32_t opacity;
  int32_t k;
  bool keepDestinationAlpha;
  bool sameMode;
};

inline void writePixel(uint16_t* d, int32_t r, int32_t g, int32_t b, int32_t a, bool keepAlpha) {
  d[0] = uint16_t(r);
  d[1] = uint16_t(g);
  d[2] = uint16_t(b);
  if (!keepAlpha) d[3] = uint16_t(a);
}

// The source pixel s (with its mask pixel m, or null) through the mask, the opacity and
// the alpha stage; returns what becomes of destination pixel d. Every outcome but Blend
// is written here.
inline Outcome stageAndDecide(const uint16_t* s, const uint16_t* m, uint16_t* d, const MergeParameters& q,
                              StagedPixel& p) {
  int32_t a = s[3];
  if (a == 0 && skipsTransparent(q.mergeMode)) return Outcome::Keep;
  if (m && m[3] != 0) a = scaleByMaskPixel(a, m);
  a = scaleByOpacity(a, q.opacity);
  p = StagedPixel{s[0], s[1], s[2], a, q.mergeMode, false};
  alphaStage(p, q.sameMode, q.k);
  const Outcome outcome = compositeOutcome(p, d[3] == 0, true);
  switch (outcome) {
    case Outcome::Keep:
    case Outcome::Blend:
      break;
    case Outcome::Clear:
      writePixel(d, 0, 0, 0, 0, q.keepDestinationAlpha);
      break;
    case Outcome::Copy:
    case Outcome::OpaqueCopy:
      writePixel(d, p.r, p.g, p.b, p.a, q.keepDestinationAlpha);
      break;
  }
  return outcome;
}

inline void writeBlended(uint16_t* d, const Blended& out, bool keepAlpha) {
  writePixel(d, int32_t(out.c[0] * 65280), int32_t(out.c[1] * 65280), int32_t(out.c[2] * 65280),
             int32_t(out.a * 65535), keepAlpha);
}

// One source pixel s (with its mask pixel m, or null) over destination pixel d: the
// reference every faster path is held to.
inline void mergePixel(const uint16_t* s, const uint16_t* m, uint16_t* d, const MergeParameters& q) {
  StagedPixel p;
  if (stageAndDecide(s, m, d, q, p) == Outcome::Blend)
    writeBlended(d, blendPixel(p, backdropFromPixel(d)), q.keepDestinationAlpha);
}

// Blends the batch's pixels with the formulas of `formula` and writes them into the row d.
template <bool KeepAlpha>
void blendBatchIntoRow(BlendBatch& batch, uint16_t* d, int32_t formula) {
  if (batch.count < kLaneBlendFrom) {
    for (int32_t n = 0; n < batch.count; ++n) {
      uint16_t* pixel = d + ptrdiff_t(batch.where[n]) * 4;
      writeBlended(pixel, blendPixel(batch.staged(n, formula), backdropFromPixel(pixel)), KeepAlpha);
    }
  } else {
    blendLanes(formula, BlendBackdrop::Pixel, batch);
    for (int32_t n = 0; n < batch.count; ++n)
      writePixel(d + ptrdiff_t(batch.where[n]) * 4, int32_t(batch.out[0][n]), int32_t(batch.out[1][n]),
                 int32_t(batch.out[2][n]), int32_t(batch.out[3][n]), KeepAlpha);
  }
  batch.count = 0;
}

// The row of a standard mode (0 to 20) without a mask: every pixel in the vector lanes,
// the choice of formulas, full opacity and keep-alpha made once per run.
void mergeRowStandard(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t width, const MergeParameters& q,
                      BlendBatch&) {
  mergeRowLanes(q.mergeMode, q.opacity >= 255, q.keepDestinationAlpha, s, d, width, q.opacity);
}

// The row of every other run (a mask layer, the alpha modes, numbers that are no code):
// each pixel through the mask, opacity and alpha stage as in mergePixel; the pixels that
// blend with the run's formulas are collected and blended together.
template <bool KeepAlpha>
void mergeRowStaged(const uint16_t* s, const uint16_t* m, uint16_t* d, int32_t width, const MergeParameters& q,
                    BlendBatch& batch) {
  const int32_t formula = runBlendFormula(q.mergeMode, q.sameMode);
  uint16_t* const row = d;
  for (int32_t i = 0; i < width; ++i, s += 4, d += 4) {
    StagedPixel p;
    if (stageAndDecide(s, m ? m + ptrdiff_t(i) * 4 : nullptr, d, q, p) != Outcome::Blend) continue;
    if (blendFormulaOf(p.mode) != formula) {
      writeBlended(d, blendPixel(p, backdropFromPixel(d)), KeepAlpha);
      continue;
    }
    batch.addPixel(i, p, d);
    if (batch.full()) blendBatchIntoRow<KeepAlpha>(batch, row, formula);
  }
  blendBatchIntoRow<KeepAlpha>(batch, row, formula);
}

using RowFunction = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int32_t, const MergeParameters&,
                             BlendBatch&);

// The row function of a run, chosen once per MergePixels call.
RowFunction rowFunctionFor(const MergeParameters& q, bool useMask) {
  if (!useMask && q.mergeMode >= 0 && q.mergeMode <= kLastStandardMode)
    return mergeRowStandard;
  return q.keepDestinationAlpha ? mergeRowStaged<true> : mergeRowStaged<false>;
}

struct MergeRun {
  const uint16_t* source;
  int32_t sourceX, sourceY, width, sourceStride;
  const uint16_t* maskLayer;  // null: no mask
  uint16_t* destination;
  int32_t destinationX, destinationY, destinationStride;
  MergeParameters q;
  RowFunction row;  // null: the plain path
};

// True when the row's source (and mask) bytes lie apart from its destination bytes, or the
// destination is the source itself pixel for pixel: then no pixel of the row reads what
// another pixel of it writes, and the row may write its blended pixels late.
bool rowMayBatch(const uint16_t* s, const uint16_t* m, const uint16_t* d, int32_t width) {
  const auto apart = [&](const uint16_t* o) {
    return o + ptrdiff_t(width) * 4 <= d || d + ptrdiff_t(width) * 4 <= o;
  };
  return (s == d || apart(s)) && (!m || apart(m));
}

void mergeRows(const MergeRun& run, int32_t firstRow, int32_t endRow) {
  BlendBatch batch;
  for (int32_t j = firstRow; j < endRow; ++j) {
    const ptrdiff_t sourceAt =
        (ptrdiff_t(run.sourceY) + j) * run.sourceStride + ptrdiff_t(run.sourceX) * 4;
    const uint16_t* s = run.source + sourceAt;
    uint16_t* d = run.destination + (ptrdiff_t(run.destinationY) + j) * run.destinationStride +
                  ptrdiff_t(run.destinationX) * 4;
    const uint16_t* m = run.maskLayer ? run.maskLayer + sourceAt : nullptr;
    if (run.row && rowMayBatch(s, m, d, run.width)) {
      run.row(s, m, d, run.width, run.q, batch);
      continue;
    }
    for (int32_t i = 0; i < run.width; ++i, s += 4, d += 4)
      mergePixel(s, m ? m + ptrdiff_t(i) * 4 : nullptr, d, run.q);
  }
}

// Byte range [first, last) of a run's rows in one buffer.
struct Span {
  uintptr_t first, last;
};
Span spanOf(const uint16_t* base, int32_t x, int32_t y, int32_t width, int32_t height,
            int32_t stride) {
  const uint16_t* a = base + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4;
  const uint16_t* b = base + (ptrdiff_t(y) + height - 1) * stride + (ptrdiff_t(x) + width) * 4;
  const uintptr_t p = reinterpret_cast<uintptr_t>(a), r = reinterpret_cast<uintptr_t>(b);
  return p < r ? Span{p, r} : Span{r, p};
}

// Rows are split between threads only when no row can see another row's writes: the
// destination does not overlap the source or the mask (or is exactly the source, merged
// in place pixel by pixel).
bool rowsAreIndependent(const MergeRun& run, int32_t height) {
  const Span d = spanOf(run.destination, run.destinationX, run.destinationY, run.width, height,
                        run.destinationStride);
  const auto apart = [&](const uint16_t* base) {
    const Span o = spanOf(base, run.sourceX, run.sourceY, run.width, height, run.sourceStride);
    return o.last <= d.first || d.last <= o.first;
  };
  const bool inPlace = run.source == run.destination && run.sourceX == run.destinationX &&
                       run.sourceY == run.destinationY && run.sourceStride == run.destinationStride;
  if (!inPlace && !apart(run.source)) return false;
  return !run.maskLayer || apart(run.maskLayer);
}

// Merges of this many pixels or more split their rows between threads.
inline constexpr int64_t kSplitMergePixels = 1 << 18;

}  // namespace

void MergePixels(const uint16_t* source, int32_t sourceX, int32_t sourceY, int32_t width,
                 int32_t height, int32_t sourceStride, const uint16_t* maskLayer,
                 uint16_t* destination, int32_t destinationX, int32_t destinationY,
                 int32_t destinationStride, int32_t mergeMode, int32_t maskMode, int32_t opacity,
                 bool keepDestinationAlpha, bool sameMode) {
  if (!source || !destination || width <= 0 || height <= 0) return;
  const MergeParameters q{mergeMode, opacity, compose.alphaLayerOpacity, keepDestinationAlpha,
                          sameMode};
  const bool useMask = maskLayer && maskMode == kLayerMaskMode;
  const MergeRun run{source, sourceX, sourceY, width, sourceStride, useMask ? maskLayer : nullptr,
                     destination, destinationX, destinationY, destinationStride, q,
                     compose.plainMergeOnly ? nullptr : rowFunctionFor(q, useMask)};
  if (!compose.mergeThreads || !parallelRowsSplit(height, width, kSplitMergePixels) ||
      !rowsAreIndependent(run, height)) {
    mergeRows(run, 0, height);
    return;
  }
  parallelRows(height, width, kSplitMergePixels,
               [&run](int32_t firstRow, int32_t endRow, int32_t) { mergeRows(run, firstRow, endRow); });
}

}  // namespace rvl
