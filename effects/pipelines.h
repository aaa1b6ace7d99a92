// The four pipelines of whole-layer image operations. Each takes the operation's middle
// step as a callable that reports success; the pipeline owns the rest: refreshing the
// working buffers from the current layer, premultiplying where neighbourhoods are read,
// and writing back through the mask and the paper texture only when the step succeeded.
// Every pipeline does nothing and reports false when a buffer it needs is absent.
#pragma once

#include <cstdint>

#include "effects/ipl.h"

namespace rvl {

// The fixed steps the pipelines are made of.
void premultiplyBuffer(uint8_t* rgba32);                  // whole page, in place
void unpremultiplyBuffer(uint8_t* rgba32);
void writeBackMasked(const uint8_t* rgba32);              // the current layer, through mask and texture
void writeBackRGB24Masked(const uint8_t* rgb24);          // colours only, alpha kept
void restrictBuffer(uint8_t* rgba32);                     // alpha scaled by mask and texture
void mergeIntoCurrentLayer(const uint8_t* rgba32, int32_t mergeMode, int32_t opacity);
void refreshFromLayer(uint8_t* rgba32);                   // the current layer's RGBA32

// Filtered: the source refreshed and premultiplied, step(src, dst), then dst restored and
// written back masked.
template <class Step>
bool filteredPipeline(Step&& step) {
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst) return false;
  updateSrcBuffer32();
  premultiplyBuffer(src);
  if (!step(src, dst)) return false;
  unpremultiplyBuffer(dst);
  writeBackMasked(dst);
  return true;
}

// In place: the source refreshed, step(src) changes it, then it is written back masked.
template <class Step>
bool inPlacePipeline(Step&& step) {
  uint8_t* src = iplSrc32();
  if (!src) return false;
  refreshFromLayer(src);
  if (!step(src)) return false;
  writeBackMasked(src);
  return true;
}

// Colour: the 24-bit source made from the layer's colours (and the 24-bit destination
// when the step has a separate output); step(src24, dst24) with dst24 null for an
// in-place step; the output written back into the colours, alpha untouched; both 24-bit
// buffers released.
template <class Step>
bool colourPipeline(bool separateOutput, Step&& step) {
  allocSrcBuffer24();
  if (separateOutput) allocDstBuffer24();
  uint8_t* src = iplSrc24();
  uint8_t* dst = separateOutput ? iplDst24() : nullptr;
  bool done = false;
  if (src && (dst || !separateOutput) && step(src, dst)) {
    writeBackRGB24Masked(dst ? dst : src);
    done = true;
  }
  ipl.iplSrcBuffer24 = IplBuffer{};
  ipl.iplDstBuffer24 = IplBuffer{};
  return done;
}

// As is: step(src, dst) reads the source as it stands (no refresh, no premultiply) and
// writes dst, which is written back masked.
template <class Step>
bool asIsPipeline(Step&& step) {
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst || !step(src, dst)) return false;
  writeBackMasked(dst);
  return true;
}

// Merge: step(dst) builds the result, which is restricted by mask and texture and merged
// over the current layer with the merge mode and opacity (255 full).
template <class Step>
bool mergePipeline(int32_t mergeMode, int32_t opacity, Step&& step) {
  uint8_t* dst = iplDst32();
  if (!dst || !step(dst)) return false;
  restrictBuffer(dst);
  mergeIntoCurrentLayer(dst, mergeMode, opacity);
  return true;
}

}  // namespace rvl
