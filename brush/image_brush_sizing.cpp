// The image brush on its way into the blend buffer: sized to the tip, turned, and copied
// over the blend buffer's load with a strength that keeps part of the old load.
#include <algorithm>
#include <cstring>
#include <utility>

#include "brush/brush.h"
#include "brush/image_brush.h"
#include "brush/picture_source.h"
#include "external/imaging/geometry.h"
#include "frame/guard.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

namespace {

// Strength 0..100 as the weight 0..255 of the old blend content: trunc(strength * 2.559).
// Strengths outside 0..100 are held to it (a weight above 255 would turn the brush's share
// negative).
uint32_t keepWeight(int32_t strength) { return uint32_t(double(std::clamp(strength, 0, 100)) * 2.559); }

// The effect's angle for a clockwise turn by degrees: 360 - degrees, brought into 0..359
// (any int32 without overflow).
int32_t effectAngle(int32_t degrees) {
  const int64_t a = (360 - int64_t(degrees)) % 360;
  return int32_t(a < 0 ? a + 360 : a);
}

void releaseSized() {
  release(imageBrush.sized);
  imageBrush.sizedSide = 0;
  imageBrush.sizedGeneration = 0;
  imageBrush.ready = false;
}

}  // namespace

void sizeImageBrush() {
  if (!imageBrush.pixels) return;
  const int32_t S = tipSize();
  if (S < 1) return;
  ImageBrushState& ib = imageBrush;
  // The sized copy is still that of this brush at this size: nothing to redo.
  if (ib.sized && ib.sizedSide == S && ib.sizedGeneration == ib.generation) return;
  if (ib.sized && ib.sizedSide != S) releaseSized();
  if (!ib.sized) {
    ib.sized.allocateOrThrow(size_t(S) * size_t(S) * 4);
    ib.sizedSide = S;
  }
  ib.ready = false;
  const int32_t W = ib.width, H = ib.height;
  bool done = true;
  if (W == S && H == S) {
    std::memcpy(ib.sized, ib.pixels, size_t(S) * size_t(S) * 8);
  } else {
    // A brush of another shape is stretched to the square; the width decides between
    // shrinking and enlarging. (A brush as wide as the tip but of another height is
    // scaled too: copied as it is, it would not fill the square, or overrun it.)
    const uint32_t w = uint32_t(W), h = uint32_t(H), s = uint32_t(S);
    done = S < W ? imaging::IS3DecimateImage(ib.pixels, w, h, w * 8, ib.sized, s, s, s * 8, 8, imaging::kDecimateAverage)
                 : imaging::IS3ResizeImage(ib.pixels, w, h, w * 8, ib.sized, s, s, s * 8, 8);
  }
  if (!done) {
    // The scaler refused: no sized brush rather than one of stale or unset pixels.
    releaseSized();
    throw OutOfMemory();
  }
  ib.sizedGeneration = ib.generation;
}

void rotateImageBrush(int32_t degrees) {
  ImageBrushState& ib = imageBrush;
  if (!ib.sized) return;
  const int32_t S = ib.sizedSide;
  const size_t bytes = size_t(S) * size_t(S) * 4;
  if (!(ib.ready && ib.rotationSource && ib.rotated && ib.rotationScratch)) {
    ib.ready = false;
    ib.turned = false;
    if (ib.rotatedSide != S || !ib.rotationSource || !ib.rotated || !ib.rotationScratch) {
      ib.rotatedSide = 0;
      ib.rotationSource.allocateOrThrow(bytes);
      ib.rotated.allocateOrThrow(bytes);
      ib.rotationScratch.allocateOrThrow(bytes);
      ib.rotatedSide = S;
    }
    ReduceRGBA64ToRGBA32(ib.sized, ib.rotationSource, S, S);
    ib.ready = true;
  }
  // The same turn of the same source: the result already holds it.
  if (ib.turned && effectAngle(ib.turnedAngle) == effectAngle(degrees)) return;
  // The rotation effect samples every byte of a pixel on its own and makes pixels whose
  // source lies outside the picture fully transparent, so one turn of the RGBA picture
  // turns colour and alpha alike. It runs on the scratch copy: a refused turn leaves the
  // last result in place.
  std::memcpy(ib.rotationScratch, ib.rotationSource, bytes);
  Picture32 turning{ib.rotationScratch.get(), S, S};
  if (!rotatePicture(turning, effectAngle(degrees))) return;
  std::swap(ib.rotated, ib.rotationScratch);
  ib.turned = true;
  ib.turnedAngle = degrees;
}

void copyImageBrushToBlend(int32_t strength) {
  guarded("SizeImageBrush Excpt", [] { sizeImageBrush(); });
  const ImageBrushState& ib = imageBrush;
  if (!ib.sized || !page.blendBuffer || ib.sizedSide > page.brushBufferSize) return;
  const int32_t S = ib.sizedSide;
  const uint32_t d = keepWeight(strength), e = 255 - d;
  const size_t pitch = size_t(page.brushStride), values = size_t(S) * 4;
  for (int32_t row = 0; row < S; ++row) {
    uint16_t* blend = page.blendBuffer + size_t(row) * pitch;
    const uint16_t* sized = ib.sized + size_t(row) * values;
    if (d == 0) {
      std::memcpy(blend, sized, values * 2);
      continue;
    }
    for (size_t i = 0; i < values; ++i) blend[i] = uint16_t((d * blend[i] + e * sized[i]) >> 8);
  }
}

void copyRotatedImageBrushToBlend(int32_t strength) {
  const ImageBrushState& ib = imageBrush;
  if (!ib.rotated || !ib.ready || !ib.turned || !page.blendBuffer || ib.rotatedSide > page.brushBufferSize) return;
  const int32_t S = ib.rotatedSide;
  const uint32_t b = keepWeight(strength), e = 255 - b;
  const size_t pitch = size_t(page.brushStride), values = size_t(S) * 4;
  for (int32_t row = 0; row < S; ++row) {
    uint16_t* blend = page.blendBuffer + size_t(row) * pitch;
    const uint8_t* turned = ib.rotated + size_t(row) * values;
    if (b == 0) {
      for (size_t i = 0; i < values; ++i) blend[i] = uint16_t(turned[i] << 8);
    } else {
      for (size_t i = 0; i < values; ++i) blend[i] = uint16_t((b * blend[i] + e * (uint32_t(turned[i]) << 8)) >> 8);
    }
  }
}

}  // namespace rvl

using namespace rvl;

extern "C" void RVL_SizeImageBrush(void) noexcept {
  guarded("SizeImageBrush Excpt", [] { sizeImageBrush(); });
}

extern "C" void RVL_RotateImageBrush(int32_t degrees) noexcept {
  guarded("RotateImageBrush Excpt", [&] { rotateImageBrush(degrees); });
}

extern "C" void RVL_CopyFromImageBrush(int32_t strength) noexcept {
  guarded(nullptr, [&] { copyImageBrushToBlend(strength); });
}

extern "C" void RVL_CopyFromImageBrushRotate(int32_t strength) noexcept {
  guarded(nullptr, [&] { copyRotatedImageBrushToBlend(strength); });
}
