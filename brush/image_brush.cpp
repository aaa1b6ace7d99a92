// The image brush as the host loads it: from a picture file, from the host's RGBA32
// buffer, from the blend buffer, as a fill colour; recoloured; written as a PNG file.
#include "brush/image_brush.h"

#include <algorithm>
#include <cstring>

#include "brush/brush.h"
#include "brush/picture_source.h"
#include "brush/stroke_spline.h"
#include "external/imaging/file_write.h"
#include "frame/allocator.h"
#include "frame/frame.h"
#include "frame/guard.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

ImageBrushState imageBrush{};

namespace {

// A picture fits the brush when both sides lie within the page's brush buffers.
bool fitsBrushBuffers(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= page.brushBufferSize && height <= page.brushBufferSize;
}

// An 8-bit host colour as a 16-bit channel: the low byte times 257 (255 gives 65535).
uint16_t channel257(int32_t v) { return uint16_t((v & 255) * 257); }

}  // namespace

uint16_t* replaceImageBrush(int32_t width, int32_t height) {
  Buffer<uint16_t> fresh;
  fresh.allocateOrThrow(size_t(width) * size_t(height) * 4);
  imageBrush.pixels = std::move(fresh);
  imageBrush.width = width;
  imageBrush.height = height;
  ++imageBrush.generation;
  return imageBrush.pixels;
}

void setImageBrushFromRGBA32(const uint8_t* rgba, int32_t width, int32_t height) {
  ExpandRGBA32ToRGBA64(rgba, replaceImageBrush(width, height), width, height);
}

void releaseImageBrush() {
  const uint64_t generation = imageBrush.generation;
  imageBrush = ImageBrushState{};
  // Generations keep counting, so a cache can never mistake a later brush for this one.
  imageBrush.generation = generation;
}

void resetImageBrushAndSpline() {
  imageBrush = ImageBrushState{};
  resetSplineState();
}

}  // namespace rvl

using namespace rvl;

extern "C" void RVL_LoadImageBrush(const char* fileName) noexcept {
  guarded("LoadImageBrush Excpt", [&] {
    Picture32 picture{};
    if (!readPictureFile(fileName, picture)) return;
    Buffer<uint8_t> owned(picture.pixels);  // released on every way out
    // A picture larger than the brush buffers is ignored without a report.
    if (fitsBrushBuffers(picture.width, picture.height)) setImageBrushFromRGBA32(owned, picture.width, picture.height);
  });
}

extern "C" void RVL_LoadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height) noexcept {
  guarded("LoadImageBrushFromRGBA32 Excpt", [&] {
    if (pixels && fitsBrushBuffers(width, height)) setImageBrushFromRGBA32(pixels, width, height);
  });
}

extern "C" void RVL_SaveImageBrush(const char* fileName) noexcept {
  guarded("SaveImageBrush Excpt", [&] {
    if (!imageBrush.pixels || !fileName) return;
    const int32_t w = imageBrush.width, h = imageBrush.height;
    Buffer<uint8_t> rgba;
    rgba.allocateOrThrow(size_t(w) * size_t(h) * 4);
    ReduceRGBA64ToRGBA32(imageBrush.pixels, rgba, w, h);
    // A file that cannot be created or written is a failure (a null destination is
    // passed on: every call then does nothing and returns 0).
    imaging::DestinationHandle destination = imaging::IS3OpenFileDest(fileName, 0);
    const imaging::WriteResolution resolution{2834, 2834, 1};  // 72 dpi in pixels per metre
    const uint32_t written = imaging::IS3WritePNG(destination, rgba, uint32_t(w), uint32_t(h), uint32_t(w) * 4, 8,
                                                  0, nullptr, 6, 0, 0, &resolution, 0);
    const uint32_t closed = imaging::IS3CloseDest(destination);
    if (!destination || !written || !closed) setLastError("SaveImageBrush Excpt");
  });
}

extern "C" void RVL_FillImageBrush(int32_t red, int32_t green, int32_t blue) noexcept {
  guarded("FillImageBrush Excpt", [&] {
    const int32_t side = tipSize();
    if (side < 1) return;
    uint16_t* p = replaceImageBrush(side, side);
    const uint16_t colour[4] = {channel257(red), channel257(green), channel257(blue), 65535};
    for (size_t i = 0, n = size_t(side) * size_t(side); i < n; ++i, p += 4) std::memcpy(p, colour, sizeof colour);
  });
}

extern "C" void RVL_ColorImageBrush(int32_t red, int32_t green, int32_t blue) noexcept {
  guarded("ColorImageBrush Excpt", [&] {
    if (!imageBrush.pixels) {
      const int32_t side = tipSize();
      if (side < 1) return;
      std::fill_n(replaceImageBrush(side, side), size_t(side) * size_t(side) * 4, uint16_t(65535));
    }
    const uint16_t r = channel257(red), g = channel257(green), b = channel257(blue);
    uint16_t* p = imageBrush.pixels;
    for (size_t i = 0, n = size_t(imageBrush.width) * size_t(imageBrush.height); i < n; ++i, p += 4) {
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
    ++imageBrush.generation;
  });
}

extern "C" void RVL_CopyToImageBrush(void) noexcept {
  guarded("CopyToImageBrush Excpt", [&] {
    // Without a blend buffer there is nothing to copy: the brush stays as it is.
    const int32_t side = tipSize();
    if (side < 1 || !page.blendBuffer) return;
    uint16_t* p = replaceImageBrush(side, side);
    const size_t pitch = size_t(page.brushStride);
    for (int32_t row = 0; row < side; ++row)
      std::memcpy(p + size_t(row) * size_t(side) * 4, page.blendBuffer + size_t(row) * pitch, size_t(side) * 8);
  });
}
