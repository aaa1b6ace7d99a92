// The image-processing working buffers: page-sized 8-bit copies of the current layer, and
// the four pipelines by which an operation takes the layer out and writes its result back.
#pragma once

#include <cstdint>

#include "frame/buffer.h"

namespace rvl {

// One working buffer with the page size of the moment it was allocated. A buffer whose
// size no longer matches the page counts as absent, so no operation runs over a page it
// was not made for.
struct IplBuffer {
  Buffer<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

struct IplState {
  IplBuffer iplSrcBuffer32;  // RGBA32, pageWidth * 4 bytes per row
  IplBuffer iplDstBuffer32;
  IplBuffer iplSrcBuffer24;  // RGB24, pageWidth * 3 bytes per row
  IplBuffer iplDstBuffer24;
};

extern IplState ipl;

// The buffer's pixels when it exists and has the page's size; null otherwise.
uint8_t* pageSized(const IplBuffer& buffer) noexcept;
inline uint8_t* iplSrc32() noexcept { return pageSized(ipl.iplSrcBuffer32); }
inline uint8_t* iplDst32() noexcept { return pageSized(ipl.iplDstBuffer32); }
inline uint8_t* iplSrc24() noexcept { return pageSized(ipl.iplSrcBuffer24); }
inline uint8_t* iplDst24() noexcept { return pageSized(ipl.iplDstBuffer24); }

// The buffer operations behind the exports (they raise OutOfMemory on failure, leaving
// the buffer absent).
void allocSrcBuffer32();
int32_t updateSrcBuffer32();
void allocDstBuffer32();
void allocSrcBuffer24();
void allocDstBuffer24();

// Sets alpha of width x height RGBA32 pixels (rows width * 4 bytes apart) to alpha.
void setAlpha32(uint8_t* buffer, int32_t width, int32_t height, uint8_t alpha);

// Releases the four working buffers.
void releaseIplBuffers();

void resetIplState();

}  // namespace rvl
