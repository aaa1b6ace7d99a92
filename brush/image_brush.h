// The image brush: a small RGBA64 picture the brush paints instead of a flat colour.
//
// The host loads it (a picture file, its own RGBA32 buffer, the blend buffer, a fill
// colour, or one frame of a strip of square frames side by side); the engine sizes it to
// the tip (sized), optionally turns it (rotated, an RGBA32 copy of sized and its turned
// result) and copies it into the blend buffer, from which dabs paint it. With the
// image-brush mode the picked-up alpha becomes the dab's coverage (dab.cpp).
//
// Caches: every change of the brush's pixels counts a generation. Sizing is redone only
// when the generation or the tip size changed since the sized copy was made; the RGBA32
// rotation source is rebuilt only when the ready flag is clear (sizing clears it), and the
// turn itself only when the angle differs from the last successful turn of that source.
// A dab that only stamps the brush therefore costs one copy into the blend buffer, and a
// turning brush one pass over the tip per change of angle.
#pragma once

#include <cstdint>

#include "frame/buffer.h"

namespace rvl {

struct ImageBrushState {
  // The brush as loaded: width x height RGBA64 pixels, each side at most brushBufferSize.
  Buffer<uint16_t> pixels;
  int32_t width;
  int32_t height;
  uint64_t generation;  // counts every change of pixels (0: never loaded)

  // The brush sized to the tip: sizedSide x sizedSide RGBA64 pixels.
  Buffer<uint16_t> sized;
  int32_t sizedSide;
  uint64_t sizedGeneration;  // the generation sized was made from

  // The rotation: the RGBA32 source (sized reduced to 8 bits), the turned result and a
  // scratch picture the next turn is made in (a refused turn keeps the last result), all
  // rotatedSide x rotatedSide. ready: the source matches sized. turned: result holds a
  // turn of this source by turnedAngle degrees.
  Buffer<uint8_t> rotationSource;
  Buffer<uint8_t> rotated;
  Buffer<uint8_t> rotationScratch;
  int32_t rotatedSide;
  bool ready;
  bool turned;
  int32_t turnedAngle;

  // The strip: stripWidth x stripHeight RGBA64 pixels, frames square frames of
  // stripHeight x stripHeight (frame k at columns k * stripHeight ..).
  Buffer<uint16_t> strip;
  int32_t stripWidth;
  int32_t stripHeight;
  int32_t frames;
};

extern ImageBrushState imageBrush;

// The brush replaced by width x height RGBA32 pixels (row pitch width * 4), each 8-bit
// channel c becoming c << 8. Throws when memory cannot be had (the old brush stays).
void setImageBrushFromRGBA32(const uint8_t* rgba, int32_t width, int32_t height);
// A fresh width x height brush buffer for the caller to fill; the old brush goes.
uint16_t* replaceImageBrush(int32_t width, int32_t height);

// Makes sized from the brush at the tip size (nothing when there is no brush or no tip).
void sizeImageBrush();
// Turns the sized brush clockwise by degrees into rotated.
void rotateImageBrush(int32_t degrees);
// Copies the sized (or turned) brush into the blend buffer, the old blend content kept by
// strength (0..100) as its weight.
void copyImageBrushToBlend(int32_t strength);
void copyRotatedImageBrushToBlend(int32_t strength);

// The frame of the strip at position p (0 <= p < 1; held to the first and last frame, NaN
// reads frame 0) becomes the brush.
void copyStripFrame(float position);
// The strip frame a position reads, for frames > 0.
int32_t stripFrameAt(float position, int32_t frames);

// The lifecycle answers: the brush, its copies and the strip go with the page (their
// limits are the page's brush buffers); reset returns the image brush and the stroke
// spline to their load-time state.
void releaseImageBrush();
void resetImageBrushAndSpline();

}  // namespace rvl
