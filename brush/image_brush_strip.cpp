// The image-brush strip: a picture of square frames side by side (frame k at columns
// k * height ..), of which the host picks one by a position 0 <= p < 1 to be the brush.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/image_brush.h"
#include "brush/picture_source.h"
#include "frame/guard.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

int32_t stripFrameAt(float position, int32_t frames) {
  // trunc(frames * p), held to the frames there are: a position of 1 or more reads the
  // last frame, a negative one or NaN the first.
  if (!(position > 0.0f)) return 0;
  const double k = std::trunc(double(frames) * double(position));
  return k >= double(frames) ? frames - 1 : int32_t(k);
}

void copyStripFrame(float position) {
  ImageBrushState& ib = imageBrush;
  if (!ib.pixels || !ib.strip || ib.frames < 1) return;
  const int32_t side = ib.stripHeight;
  // The brush takes the frame's size (another brush may have been loaded since the strip).
  if (ib.width != side || ib.height != side) replaceImageBrush(side, side);
  const size_t k = size_t(stripFrameAt(position, ib.frames));
  const size_t stripPitch = size_t(ib.stripWidth) * 4, rowValues = size_t(side) * 4;
  for (int32_t row = 0; row < side; ++row)
    std::memcpy(ib.pixels + size_t(row) * rowValues, ib.strip + size_t(row) * stripPitch + k * rowValues,
                rowValues * 2);
  ++ib.generation;
}

}  // namespace rvl

using namespace rvl;

extern "C" void RVL_LoadImageBrushArray(const char* fileName) noexcept {
  guarded("LoadImageBrushArray Excpt", [&] {
    Picture32 picture{};
    if (!readPictureFile(fileName, picture)) return;
    Buffer<uint8_t> owned(picture.pixels);
    const int32_t W = picture.width, H = picture.height;
    // The height is limited by the brush buffers, the width is not; a strip narrower than
    // it is high holds no frame and is ignored.
    if (H > page.brushBufferSize || W < H) return;
    Buffer<uint16_t> strip;
    strip.allocateOrThrow(size_t(W) * size_t(H) * 4);
    ExpandRGBA32ToRGBA64(owned, strip, W, H);
    replaceImageBrush(H, H);
    ImageBrushState& ib = imageBrush;
    ib.strip = std::move(strip);
    ib.stripWidth = W;
    ib.stripHeight = H;
    ib.frames = W / H;
    // The new brush starts as the first frame rather than unset pixels.
    copyStripFrame(0.0f);
  });
}

extern "C" void RVL_CopyFromImageBrushArray(float position) noexcept {
  guarded("CopyFromImageBrushArray Excpt", [&] { copyStripFrame(position); });
}
