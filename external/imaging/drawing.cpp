// Rectangles and ellipses: every shape becomes horizontal spans of pixels, clipped to the
// picture and painted with one colour at one opacity.
#include "external/imaging/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/image_view.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kDrawFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr uint32_t kOne = 65536;  // opacity 1 in the blend's fixed point

// A colour's bytes (byte n for channel n) and its weight, 0 (nothing) to kOne (set).
struct Paint {
  uint8_t colour[4];
  uint32_t weight;
};

Paint paintOf(uint32_t colour, double opacity) {
  Paint paint{};
  for (int n = 0; n < 4; ++n) paint.colour[n] = static_cast<uint8_t>(colour >> (8 * n));
  paint.weight = opacity >= 1.0   ? kOne
                 : opacity <= 0.0 ? 0
                                  : static_cast<uint32_t>(std::lround(opacity * kOne));
  return paint;
}

// Paints pixels x0..x1 of row y, both inside the picture.
void paintSpan(ImageView image, int64_t y, int64_t x0, int64_t x1, const Paint& paint) {
  const int64_t bpp = image.bytesPerPixel;
  uint8_t* p = image.at(x0, y);
  const int64_t count = x1 - x0 + 1;
  if (paint.weight == kOne) {
    if (bpp == 1) {
      std::memset(p, paint.colour[0], static_cast<size_t>(count));
    } else {
      for (int64_t i = 0; i < count; ++i, p += bpp)
        std::memcpy(p, paint.colour, static_cast<size_t>(bpp));
    }
    return;
  }
  const uint32_t rest = kOne - paint.weight;
  for (int64_t i = 0; i < count; ++i, p += bpp)
    for (int64_t c = 0; c < bpp; ++c)
      p[c] = static_cast<uint8_t>((paint.colour[c] * paint.weight + p[c] * rest + kOne / 2) >> 16);
}

// Paints the part of the span x0..x1 of row y (any values) that lies inside the picture.
void paintClippedSpan(ImageView image, int64_t y, int64_t x0, int64_t x1, const Paint& paint) {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min(x1, image.width - 1);
  if (x0 <= x1) paintSpan(image, y, x0, x1, paint);
}

void fillRectKernel(ImageView image, int64_t left, int64_t top, int64_t right, int64_t bottom,
                    const Paint& paint) {
  if (paint.weight == 0) return;
  top = std::max<int64_t>(top, 0);
  bottom = std::min(bottom, image.height - 1);
  for (int64_t y = top; y <= bottom; ++y) paintClippedSpan(image, y, left, right, paint);
}

// The largest X ≥ 0 with X² / rx² + dy² / ry² ≤ 1 (|dy| ≤ ry), that is
// X² × ry² ≤ (ry² − dy²) × rx², found from the square root and settled in exact
// 128-bit integers (every product stays below 2^125).
int64_t halfWidth(int64_t rx, int64_t ry, int64_t dy) {
  using Wide = unsigned __int128;
  const Wide ry2 = Wide(ry) * Wide(ry);
  const Wide limit = (ry2 - Wide(dy) * Wide(dy)) * (Wide(rx) * Wide(rx));
  const double t = double(dy) / double(ry);
  int64_t x = std::clamp<int64_t>(
      static_cast<int64_t>(double(rx) * std::sqrt(std::max(0.0, 1.0 - t * t))), 0, rx);
  while (x < rx && Wide(x + 1) * Wide(x + 1) * ry2 <= limit) ++x;
  while (x > 0 && Wide(x) * Wide(x) * ry2 > limit) --x;
  return x;
}

// The ellipse row by row over the rows it shares with the picture. An outline leaves out
// the span of the inner ellipse (radii reduced by width) on the rows it reaches.
void ellipseKernel(ImageView image, int64_t cx, int64_t cy, int64_t rx, int64_t ry, bool filled,
                   int64_t width, const Paint& paint) {
  if (paint.weight == 0) return;
  const int64_t innerX = rx - width, innerY = ry - width;
  if (innerX < 1 || innerY < 1) filled = true;
  const int64_t top = std::max<int64_t>(cy - ry, 0), bottom = std::min(cy + ry, image.height - 1);
  for (int64_t y = top; y <= bottom; ++y) {
    const int64_t dy = y - cy;
    const int64_t outer = halfWidth(rx, ry, dy);
    if (filled || dy < -innerY || dy > innerY) {
      paintClippedSpan(image, y, cx - outer, cx + outer, paint);
      continue;
    }
    const int64_t inner = halfWidth(innerX, innerY, dy);
    paintClippedSpan(image, y, cx - outer, cx - inner - 1, paint);
    paintClippedSpan(image, y, cx + inner + 1, cx + outer, paint);
  }
}

uint32_t drawEllipse(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                     uint32_t pitch, uint32_t colour, int32_t centreX, int32_t centreY,
                     int32_t radiusX, int32_t radiusY, uint32_t fill, double opacity,
                     uint32_t outlineWidth) {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kDrawFormats) || radiusX < 1 || radiusY < 1 || std::isnan(opacity))
    return badArgument();
  ellipseKernel(view, centreX, centreY, radiusX, radiusY, fill != 0,
                std::max<int64_t>(outlineWidth, 1), paintOf(colour, opacity));
  return 1;
}
}  // namespace

uint32_t IS40_FillSolidRect(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                            uint32_t pitch, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, uint32_t colour) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kDrawFormats)) return badArgument();
  fillRectKernel(view, left, top, right, bottom, paintOf(colour, 1.0));
  return 1;
}

uint32_t IS3FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch,
                                       const int32_t rect[4], uint32_t colour, double opacity,
                                       uint32_t mode) noexcept {
  (void)mode;
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kDrawFormats) || !rect || std::isnan(opacity)) return badArgument();
  fillRectKernel(view, rect[0], rect[1], rect[2], rect[3], paintOf(colour, opacity));
  return 1;
}

uint32_t IS40_DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t bytesPerPixel, uint32_t pitch, uint32_t colour,
                                 int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                                 uint32_t fill, double opacity, uint32_t outlineWidth,
                                 uint32_t reserved, uint32_t mode) noexcept {
  (void)reserved;
  (void)mode;
  return drawEllipse(image, width, height, bytesPerPixel, pitch, colour, centreX, centreY, radiusX,
                     radiusY, fill, opacity, outlineWidth);
}

uint32_t IS3DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t bytesPerPixel, uint32_t pitch, uint32_t colour,
                               int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                               uint32_t fill, double opacity, uint32_t outlineWidth,
                               uint32_t reserved, uint32_t mode) noexcept {
  (void)reserved;
  (void)mode;
  return drawEllipse(image, width, height, bytesPerPixel, pitch, colour, centreX, centreY, radiusX,
                     radiusY, fill, opacity, outlineWidth);
}

}  // namespace rvl::imaging
