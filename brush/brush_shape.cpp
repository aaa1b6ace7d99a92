// The brush tip: brushSize x brushSize 16-bit coverage values in shapeBuffer (row pitch
// brushBufferSize), either a round tip with a soft edge or an image tip taken from an
// effect script or a picture file, rotated, scaled and turned into grey.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/brush.h"
#include "brush/picture_source.h"
#include "external/imaging/conversion.h"
#include "external/imaging/geometry.h"
#include "frame/allocator.h"
#include "frame/guard.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

namespace {

// 1024, the size of the cached name; a name is tried as an image tip only when it is 2 to 1023
// characters long, so the name and its terminator fit.
constexpr size_t kNameSize = sizeof(BrushState::shapeSourceName);

// Null until setTipBlur is called; while it is null, image tips are scaled unblurred.
TipBlur tipBlur = nullptr;

void clearShapeBuffer() {
  if (!page.shapeBuffer) return;
  // The buffer holds brushBufferSize x brushBufferSize 16-bit values, 2 bytes each; a negative
  // size clears nothing.
  const size_t b = size_t(std::max(page.brushBufferSize, 0));
  std::memset(page.shapeBuffer, 0, b * b * 2);
}

// Loads the tip source into the cache (rotated); false when it cannot be had.
bool loadShapeSource(const char* name, int32_t angle, bool original) {
  Picture32 picture{};
  bool wasScript = false;
  // Original mode skips script rendering. A file is read only when no script picture was had and
  // the name was not a script, so a script that fails to render does not fall back to a file.
  bool loaded = !original && renderScriptPicture(name, picture, wasScript);
  if (!loaded && !wasScript) loaded = readPictureFile(name, picture);
  if (!loaded) return false;
  rotatePicture(picture, angle);
  // The cache takes the rotated pixels; the name and angle stored below are what setBrushShape
  // compares to detect a cache hit.
  brush.shapeSourceImage.reset(picture.pixels);
  brush.shapeSourceWidth = picture.width;
  brush.shapeSourceHeight = picture.height;
  std::memcpy(brush.shapeSourceName, name, std::strlen(name) + 1);
  brush.shapeSourceAngle = angle;
  return true;
}

// Scales the cached source (blurred first when asked) to S x S and writes its grey levels
// into shapeBuffer.
bool imageTip(bool blur) {
  const int32_t S = tipSize();
  const int32_t W = brush.shapeSourceWidth, H = brush.shapeSourceHeight;
  if (S < 1 || !page.shapeBuffer) {
    // The drawing length is refilled on every return path, whether the tip was made or not.
    brush.drawingLengthLeft = brush.drawingLength;
    return false;
  }
  uint8_t* scaled = allocArray<uint8_t>(size_t(S) * size_t(S) * 4);
  uint8_t* grey = allocArray<uint8_t>(size_t(S) * size_t(S));
  // The blur works on a copy; the cached source stays unblurred for the next size or blur.
  Buffer<uint8_t> blurred;
  const uint8_t* source = brush.shapeSourceImage;
  if (blur && tipBlur) {
    const size_t bytes = size_t(W) * size_t(H) * 4;
    if (blurred.allocate(bytes)) {
      std::memcpy(blurred, source, bytes);
      tipBlur(source, blurred, W, H, brush.shapeBlur);
      source = blurred;
    } else {
      // When there is no memory for the blurred copy, no source remains, so no tip is made and
      // setBrushShape falls back to the round tip.
      source = nullptr;
    }
  }
  bool done = false;
  if (scaled && grey && source) {
    // Shrinking (S below the source width) decimates, and anything else resizes; only the width
    // decides. For example, W 800 with S 100 decimates, and W 50 with S 100 resizes.
    const uint32_t ok =
        S < W ? imaging::IS3DecimateImage(source, uint32_t(W), uint32_t(H), uint32_t(W) * 4, scaled, uint32_t(S),
                                          uint32_t(S), uint32_t(S) * 4, 4, 1)
              : imaging::IS3ResizeImage(source, uint32_t(W), uint32_t(H), uint32_t(W) * 4, scaled, uint32_t(S),
                                        uint32_t(S), uint32_t(S) * 4, 4);
    if (ok && imaging::IS3ImageToGrayScale8Bit(scaled, uint32_t(S), uint32_t(S), 4, uint32_t(S) * 4, grey,
                                               uint32_t(S), 0)) {
      const size_t b = size_t(page.brushBufferSize);
      for (int32_t row = 0; row < S; ++row)
        for (int32_t col = 0; col < S; ++col)
          page.shapeBuffer[size_t(row) * b + size_t(col)] =
              uint16_t(std::clamp(std::trunc(double(grey[size_t(row) * S + col]) * 256.0 * brush.tipOpacity), 0.0, 65535.0));
      done = true;
    }
  }
  brush.drawingLengthLeft = brush.drawingLength;
  engineFree(scaled);
  engineFree(grey);
  return done;
}

}  // namespace

void setTipBlur(TipBlur blur) noexcept { tipBlur = blur; }

void buildRoundTip() {
  if (!page.shapeBuffer) return;
  const int32_t S = tipSize();
  const size_t b = size_t(page.brushBufferSize);
  const double R = S * 0.5;
  const int32_t c = S / 2;
  const double F = R * brush.shapeSoftness / 255.0;
  const double I = R - F;
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x) {
      const double d = std::fabs(std::trunc(std::sqrt(double((x - c) * (x - c) + (y - c) * (y - c)))));
      // Pixels past the radius are not written, so the buffer must already be zero there;
      // setBrushShape clears it first.
      if (d > R) continue;
      double v = 65535.0;
      if (brush.shapeSoftness > 0 && d > I) v = std::clamp((F - (d - I)) / F * 65535.0, 0.0, 65535.0);
      if (brush.shapeInvert) v = 65535.0 - std::trunc(v);
      page.shapeBuffer[size_t(y) * b + size_t(x)] = uint16_t(std::clamp(std::trunc(v * brush.tipOpacity), 0.0, 65535.0));
    }
}

void setBrushShape(const char* name, int32_t angle, bool original) {
  clearShapeBuffer();
  // strnlen stops at kNameSize, so an empty name, a one-character name or a name with no
  // terminator within 1024 bytes goes straight to the round tip.
  const size_t length = name ? strnlen(name, kNameSize) : 0;
  if (length > 1 && length < kNameSize) {
    // A hit needs the same name and angle; the source is then only rescaled, not reloaded.
    bool cached = brush.shapeSourceImage && std::strcmp(name, brush.shapeSourceName) == 0 &&
                  angle == brush.shapeSourceAngle;
    if (!cached && brush.shapeSourceImage) releaseShapeSource();
    bool haveImage = cached;
    if (!cached) {
      try {
        haveImage = loadShapeSource(name, angle, original);
      } catch (...) {
        haveImage = false;
      }
    }
    bool done = false;
    if (haveImage) {
      try {
        // Blur applies only outside original mode and only when shapeBlur is at least 1.
        done = imageTip(!original && brush.shapeBlur >= 1);
      } catch (...) {
        done = false;
      }
    }
    if (done) return;
    // A failed image tip falls back to the round tip, drawn on a zeroed buffer.
    clearShapeBuffer();
  }
  buildRoundTip();
}

}  // namespace rvl

extern "C" void RVL_SetBrushShape(const char* name, int32_t angle) noexcept {
  rvl::guarded("SetBrushShape Excpt", [&] { rvl::setBrushShape(name, angle, false); });
}

extern "C" void RVL_SetBrushShape_ORIGINAL(const char* name, int32_t angle) noexcept {
  rvl::guarded("SetBrushShape Excpt", [&] { rvl::setBrushShape(name, angle, true); });
}
