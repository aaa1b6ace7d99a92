/*
 * Keeps the four page-sized working buffers in the global ipl record and exposes their allocation,
 * refresh, copy and release as C exports. Each buffer remembers the page size it was made for, and
 * pageSized treats a mismatch as absence, so after the page changes size every accessor returns
 * null until the buffer is allocated again. Allocating a source buffer also fills it from the
 * layer or page; destination buffers are left as allocated. Most exports run their work through
 * guarded, with 0 as the fallback result where one is returned.
 */
#include <cstring>

#include "effects/ipl.h"
#include "external/imaging/library.h"
#include "frame/guard.h"
#include "page/layer_read.h"
#include "page/page.h"
#include "ravelin.h"
#include "select/select.h"

namespace rvl {

IplState ipl{};

namespace {

size_t pageBytes(size_t bytesPerPixel) { return pagePixels() * bytesPerPixel; }

// Frees the buffer, then allocates it for the page (absent again if that fails).
void allocateFor(IplBuffer& buffer, size_t bytesPerPixel) {
  // Resetting first frees the old buffer before the new one is requested, so old and new never
  // occupy memory together; if allocateOrThrow throws, the buffer stays absent.
  buffer = IplBuffer{};
  if (page.pageWidth <= 0 || page.pageHeight <= 0) return;
  buffer.pixels.allocateOrThrow(pageBytes(bytesPerPixel));
  buffer.width = page.pageWidth;
  buffer.height = page.pageHeight;
}

}  // namespace

uint8_t* pageSized(const IplBuffer& buffer) noexcept {
  if (!buffer.pixels || buffer.width != page.pageWidth || buffer.height != page.pageHeight) return nullptr;
  return buffer.pixels;
}

void allocSrcBuffer32() {
  allocateFor(ipl.iplSrcBuffer32, 4);
  // The layer copy runs only when allocation produced a page-sized buffer.
  if (uint8_t* src = iplSrc32()) getRGBA32Layer(src, page.pageWidth * 4, page.currentLayerIndex);
}

int32_t updateSrcBuffer32() {
  uint8_t* src = iplSrc32();
  // Returns 0 without reading the layer when the buffer is absent or was made for another page
  // size; otherwise getRGBA32Layer's result is passed through.
  if (!src) return 0;
  return getRGBA32Layer(src, page.pageWidth * 4, page.currentLayerIndex);
}

void allocDstBuffer32() { allocateFor(ipl.iplDstBuffer32, 4); }

void allocSrcBuffer24() {
  allocateFor(ipl.iplSrcBuffer24, 3);
  if (uint8_t* src = iplSrc24()) RVL_GetRGB24(src, page.pageWidth * 3);
}

void allocDstBuffer24() { allocateFor(ipl.iplDstBuffer24, 3); }

void setAlpha32(uint8_t* buffer, int32_t width, int32_t height, uint8_t alpha) {
  if (!buffer || width <= 0 || height <= 0) return;
  const size_t count = size_t(width) * size_t(height);
  // Only byte 3 of each pixel is written; width 2, height 1 touches bytes 3 and 7.
  for (size_t i = 0; i < count; ++i) buffer[i * 4 + 3] = alpha;
}

void releaseIplBuffers() {
  ipl.iplSrcBuffer32 = IplBuffer{};
  ipl.iplDstBuffer32 = IplBuffer{};
  ipl.iplSrcBuffer24 = IplBuffer{};
  ipl.iplDstBuffer24 = IplBuffer{};
}

// The record holds only the four buffers, so this has the same effect on them as
// releaseIplBuffers.
void resetIplState() { ipl = IplState{}; }

}  // namespace rvl

using namespace rvl;

namespace {

// Copies one page of RGBA32 bytes, so from must hold pagePixels() * 4 of them; when either pointer
// is null nothing is copied, which makes setting an absent buffer do nothing.
void copyIntoBuffer(uint8_t* buffer, const uint8_t* from) noexcept {
  if (buffer && from) std::memcpy(buffer, from, pagePixels() * 4);
}

}  // namespace

extern "C" void RVL_IPLAllocSrcBuffer32(void) noexcept { guarded("IPLAllocSrcBuffer32 Excpt", allocSrcBuffer32); }
extern "C" int32_t RVL_IPLUpdateSrcBuffer32(void) noexcept {
  return guarded(nullptr, int32_t{0}, updateSrcBuffer32);
}
extern "C" void RVL_IPLSetSrcBuffer32(const uint8_t* pixels) noexcept { copyIntoBuffer(iplSrc32(), pixels); }
extern "C" void RVL_IPLFreeSrcBuffer32(void) noexcept {
  guarded("IPLFreeSrcBuffer32 Excpt", [] { ipl.iplSrcBuffer32 = IplBuffer{}; });
}
extern "C" void RVL_IPLAllocDstBuffer32(void) noexcept { guarded("IPLAllocDstBuffer32 Excpt", allocDstBuffer32); }
extern "C" void RVL_IPLSetDstBuffer32(const uint8_t* pixels) noexcept { copyIntoBuffer(iplDst32(), pixels); }
extern "C" void RVL_IPLFreeDstBuffer32(void) noexcept {
  guarded("IPLFreeDstBuffer32 Excpt", [] { ipl.iplDstBuffer32 = IplBuffer{}; });
}
extern "C" void RVL_IPLAllocSrcBuffer24(void) noexcept { guarded("IPLAllocSrcBuffer24 Excpt", allocSrcBuffer24); }
extern "C" void RVL_IPLFreeSrcBuffer24(void) noexcept {
  guarded("IPLFreeSrcBuffer24 Excpt", [] { ipl.iplSrcBuffer24 = IplBuffer{}; });
}
extern "C" void RVL_IPLAllocDstBuffer24(void) noexcept { guarded("IPLAllocDstBuffer24 Excpt", allocDstBuffer24); }
extern "C" void RVL_IPLFreeDstBuffer24(void) noexcept {
  guarded("IPLFreeDstBuffer24 Excpt", [] { ipl.iplDstBuffer24 = IplBuffer{}; });
}

// The source is returned, null when absent, whether or not the mask was applied.
extern "C" uint8_t* RVL_ApplyMaskToAlpha_IPLSrcRGBA(void) noexcept {
  uint8_t* src = iplSrc32();
  if (src && page.maskEnabled) RVL_ApplyMaskToAlpha_RGBA32(src);
  return src;
}

// The four modules start in this order, and only the last one's result is returned.
extern "C" int32_t RVL_IPLInit(int32_t unused) noexcept {
  (void)unused;
  return guarded(nullptr, int32_t{0}, [] {
    imaging::IS40_Initialize(0);
    imaging::ISE40_Initialize(0);
    imaging::IS3Initialize(0);
    return int32_t(imaging::ISE3Initialize(0));
  });
}

extern "C" void RVL_IPLExit(void) noexcept {
  guarded(nullptr, [] { imaging::IS3Exit(); });
}
