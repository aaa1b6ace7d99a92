// The ellipse and rectangle selections: a filled shape set into the mask at the value of
// a level. The shape is drawn into a byte picture of its box on the page and the mask
// takes the value where the picture was painted; the rest of the mask keeps its values
// exactly.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "external/imaging/drawing.h"
#include "frame/buffer.h"
#include "frame/guard.h"
#include "page/mask_grey.h"
#include "page/page.h"
#include "ravelin.h"
#include "select/fill_wand.h"

using namespace rvl;

namespace {

// The mask value of a level: the strength g of the level drawn as the grey (g, g, g),
// read back as mask grey: 65535 (selected) for 0, else 65280 - 256 g (0 for 100).
uint16_t levelMaskValue(int32_t level) noexcept {
  return uint16_t(maskGreyOfLevel(uint32_t(levelStrength(level)) * 256));
}

// The part of the page a shape's box covers, left..right and top..bottom inclusive.
struct Box {
  int64_t left, top, right, bottom;
  bool empty() const { return left > right || top > bottom; }
  int64_t width() const { return right - left + 1; }
  int64_t height() const { return bottom - top + 1; }
};

Box onPage(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {std::max<int64_t>(left, 0), std::max<int64_t>(top, 0), std::min<int64_t>(right, page.pageWidth - 1),
          std::min<int64_t>(bottom, page.pageHeight - 1)};
}

// Draws with draw(picture, width, height, pitch) into a zeroed byte picture of the box,
// then sets value into the mask where the picture was painted. False when the drawing
// call refused.
template <class Draw>
bool stampShape(const Box& box, uint16_t value, Draw&& draw) {
  if (box.empty()) return true;
  const size_t w = size_t(box.width()), h = size_t(box.height());
  Buffer<uint8_t> shape;
  shape.allocateOrThrow(w * h);
  std::memset(shape.get(), 0, w * h);
  if (!draw(shape.get(), uint32_t(w), uint32_t(h), uint32_t(w))) return false;
  for (size_t row = 0; row < h; ++row) {
    const uint8_t* s = shape + row * w;
    uint16_t* m = page.mask + (size_t(box.top) + row) * size_t(page.pageWidth) + size_t(box.left);
    for (size_t i = 0; i < w; ++i)
      if (s[i]) m[i] = value;
  }
  return true;
}

int32_t maskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) {
  if (!page.mask) return 0;
  const int64_t left = std::min(x1, x2), top = std::min(y1, y2);
  const int64_t rx = std::max<int64_t>(2, (int64_t(std::max(x1, x2)) - left) / 2);
  const int64_t ry = std::max<int64_t>(2, (int64_t(std::max(y1, y2)) - top) / 2);
  const int64_t cx = left + rx, cy = top + ry;
  // The drawing call takes the centre in the box's own coordinates: within a radius of
  // the box's left and top edge, so 32 bits hold it (a radius is at most (2^32 - 1) / 2).
  const Box box = onPage(cx - rx, cy - ry, cx + rx, cy + ry);
  return stampShape(box, levelMaskValue(level),
                    [&](uint8_t* picture, uint32_t w, uint32_t h, uint32_t pitch) {
                      return imaging::IS3DrawEllipseOnImage(picture, w, h, 1, pitch, 1, int32_t(cx - box.left),
                                                            int32_t(cy - box.top), int32_t(rx), int32_t(ry), 1, 1.0,
                                                            0, 0, 2) != 0;
                    })
             ? 1
             : 0;
}

int32_t maskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) {
  if (!page.mask) return 0;
  const Box box = onPage(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  return stampShape(box, levelMaskValue(level),
                    [&](uint8_t* picture, uint32_t w, uint32_t h, uint32_t pitch) {
                      const int32_t rect[4] = {0, 0, int32_t(w) - 1, int32_t(h) - 1};
                      return imaging::IS3FillTransparentRectOnImage(picture, w, h, 1, pitch, rect, 1, 1.0, 0) != 0;
                    })
             ? 1
             : 0;
}

}  // namespace

extern "C" int32_t RVL_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) noexcept {
  return rvl::guarded("IPLMaskEllipse Excpt", int32_t{0}, [&] { return maskEllipse(x1, y1, x2, y2, level); });
}

extern "C" int32_t RVL_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t level) noexcept {
  return rvl::guarded("IPLMaskRectangle Excpt", int32_t{0}, [&] { return maskRectangle(x1, y1, x2, y2, level); });
}
