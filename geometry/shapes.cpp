// Filled rectangles and ellipses, drawn over a transparent working destination and merged
// over the current layer through the mask and the paper texture.
#include <algorithm>

#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "external/imaging/drawing.h"
#include "external/imaging/drawing_fill.h"
#include "frame/guard.h"
#include "geometry/shape_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

// The percent is clamped first and the product truncated: 100 gives 255 (255.9), 50 gives 127
// (127.95), and -5 gives 0.
int32_t opacityOfPercent(int32_t percent) noexcept {
  return static_cast<int32_t>(double(std::clamp(percent, 0, 100)) * 2.559);
}

void mergeDrawn(uint8_t* rgba32, int32_t opacity, bool restrict) {
  if (restrict) restrictBuffer(rgba32);
  mergeIntoCurrentLayer(rgba32, 0, opacity);
}

Box boxOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
  Box box{};
  // The column of x1 is left out in both orders. With x0 = 10 and x1 = 20 the span is 10..19, and
  // with x0 = 20 and x1 = 10 it is 11..20. Equal x values give left = right + 1, an empty span.
  // The 64-bit fields let x1 - 1 and x1 + 1 go past the 32-bit range without overflow.
  if (x0 < x1) {
    box.left = x0;
    box.right = int64_t(x1) - 1;
  } else {
    box.left = int64_t(x1) + 1;
    box.right = x0;
  }
  box.top = std::min(y0, y1);
  box.bottom = std::max(y0, y1);
  return box;
}

int32_t saturate32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The working destination is replaced by an empty IplBuffer, which releases it.
DstBufferRelease::~DstBufferRelease() { ipl.iplDstBuffer32 = IplBuffer{}; }

namespace {

// A fresh working destination filled with the colour at alpha 0; null when it cannot be
// had.
uint8_t* clearedDestination(int32_t red, int32_t green, int32_t blue) {
  RVL_IPLAllocDstBuffer32();
  uint8_t* dst = iplDst32();
  // Only a destination that was obtained is cleared, to the colour at alpha 0.
  if (dst) RVL_ClearRGBA32(dst, page.pageWidth * 4, int32_t(channel(red)), int32_t(channel(green)),
                           int32_t(channel(blue)), 0);
  return dst;
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
                                 int32_t y1, int32_t opacityPercent) noexcept {
  using namespace rvl::geometry;
  rvl::guarded("IPLRectangle Excpt", [&] {
    const int32_t opacity = opacityOfPercent(opacityPercent);
    const Box box = boxOf(x0, y0, x1, y1);
    // The release is declared before the allocation, so the destination is freed on every return,
    // the early null return and exceptions included.
    DstBufferRelease release;
    uint8_t* dst = clearedDestination(red, green, blue);
    if (!dst) return;
    const uint32_t w = uint32_t(rvl::page.pageWidth), h = uint32_t(rvl::page.pageHeight);
    // Red sits in the low byte here, so red 255, green 0, blue 0 packs as 0xFF0000FF; the
    // ellipse's colour places red in bits 16..23 instead.
    const uint32_t colour = 255u << 24 | channel(blue) << 16 | channel(green) << 8 | channel(red);
    // The 64-bit corners are saturated into the 32-bit range the library takes.
    if (rvl::imaging::IS40_FillSolidRect(dst, w, h, 4, w * 4, saturate32(box.left), saturate32(box.top),
                                         saturate32(box.right), saturate32(box.bottom), colour))
      mergeDrawn(dst, opacity, true);
  });
}

extern "C" void RVL_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x0, int32_t y0, int32_t x1,
                               int32_t y1, int32_t opacityPercent) noexcept {
  using namespace rvl::geometry;
  rvl::guarded("IPLEllipse Excpt", [&] {
    const int32_t opacity = opacityOfPercent(opacityPercent);
    const Box box = boxOf(x0, y0, x1, y1);
    // Radii are half the spans, truncated toward zero, at least 2; the centre sits a
    // radius from the left and top.
    const int64_t rx = std::max<int64_t>((box.right - box.left) / 2, 2);
    // Box rows 10..15 give (15 - 10) / 2 = 2, and the centre row is then 10 + 2 = 12. A span of 0
    // or 1 is raised to a radius of 2.
    const int64_t ry = std::max<int64_t>((box.bottom - box.top) / 2, 2);
    DstBufferRelease release;
    uint8_t* dst = clearedDestination(red, green, blue);
    if (!dst) return;
    const uint32_t w = uint32_t(rvl::page.pageWidth), h = uint32_t(rvl::page.pageHeight);
    const uint32_t colour = 255u << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
    if (rvl::imaging::IS40_FillSmoothEllipse(dst, w, h, 4, w * 4, colour, saturate32(box.left + rx),
                                             saturate32(box.top + ry), saturate32(rx), saturate32(ry), 100.0))
      mergeDrawn(dst, opacity, true);
  });
}
