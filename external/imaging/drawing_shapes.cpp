// The antialiased filled ellipse: each row is a run of set pixels between two short runs
// of edge pixels, whose coverage comes from their distance to the rim.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/drawing_fill.h"
#include "external/imaging/image_view.h"

namespace rvl::imaging {

namespace {
constexpr uint32_t kOne = 65536;  // weight 1 in the blend's fixed point

// Picture-order channels (red, green, blue, alpha) of a colour packed blue-first.
void channelsOf(uint32_t colour, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(colour >> 16);
  out[1] = static_cast<uint8_t>(colour >> 8);
  out[2] = static_cast<uint8_t>(colour);
  out[3] = static_cast<uint8_t>(colour >> 24);
}

uint32_t weightOf(double opacity) {
  return opacity >= 1.0 ? kOne : opacity <= 0.0 ? 0 : static_cast<uint32_t>(std::lround(opacity * kOne));
}

void blendPixel(uint8_t* p, const uint8_t colour[4], int64_t bpp, uint32_t weight) {
  if (weight >= kOne) {
    std::memcpy(p, colour, static_cast<size_t>(bpp));
    return;
  }
  const uint32_t rest = kOne - weight;
  for (int64_t c = 0; c < bpp; ++c)
    p[c] = static_cast<uint8_t>((colour[c] * weight + p[c] * rest + kOne / 2) >> 16);
}

// Half the width of the ellipse of radii (a, b) on the row dy from its centre; negative
// when the row misses it.
double halfWidth(double a, double b, double dy) {
  if (a <= 0 || b <= 0 || std::fabs(dy) > b) return -1;
  const double t = dy / b;
  return a * std::sqrt(std::max(0.0, 1.0 - t * t));
}

// The whole columns from ceil(c − h) to floor(c + h), held to the picture's columns
// widened by one on each side (so huge values never reach integer conversion).
void columnRange(double c, double h, int64_t width, int64_t& first, int64_t& last) {
  first = static_cast<int64_t>(std::ceil(std::clamp(c - h, -1.0, double(width))));
  last = static_cast<int64_t>(std::floor(std::clamp(c + h, -1.0, double(width))));
}

struct Ellipse {
  double cx, cy, rx, ry;
  // Coverage 0..1 of the pixel whose centre is (x, y).
  double coverage(double x, double y) const {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    const double g = u * u + v * v - 1.0;
    const double gx = u / rx, gy = v / ry;
    const double grad = 2.0 * std::sqrt(gx * gx + gy * gy);
    if (!(grad > 0)) return g < 0 ? 1.0 : 0.0;
    return std::clamp(0.5 - g / grad, 0.0, 1.0);
  }
};

void smoothEllipseKernel(ImageView image, const uint8_t colour[4], const Ellipse& e, uint32_t weight) {
  const int64_t bpp = image.bytesPerPixel;
  const double top = std::clamp(std::ceil(e.cy - e.ry - 1.0), 0.0, double(image.height));
  const double bottom = std::clamp(std::floor(e.cy + e.ry + 1.0), -1.0, double(image.height - 1));
  for (int64_t y = static_cast<int64_t>(top); y <= static_cast<int64_t>(bottom); ++y) {
    const double dy = double(y) - e.cy;
    const double outer = halfWidth(e.rx + 1.0, e.ry + 1.0, dy);
    if (outer < 0) continue;
    const double inner = halfWidth(e.rx - 1.0, e.ry - 1.0, dy);
    int64_t outFirst, outLast, inFirst = 1, inLast = 0;
    columnRange(e.cx, outer, image.width, outFirst, outLast);
    if (inner >= 0) columnRange(e.cx, inner, image.width, inFirst, inLast);
    const auto edge = [&](int64_t from, int64_t to) {
      from = std::max<int64_t>(from, 0);
      to = std::min(to, image.width - 1);
      for (int64_t x = from; x <= to; ++x) {
        const double cover = e.coverage(double(x), double(y));
        const uint32_t w = static_cast<uint32_t>(std::lround(cover * weight));
        if (w) blendPixel(image.at(x, y), colour, bpp, w);
      }
    };
    if (inFirst > inLast) {
      edge(outFirst, outLast);
      continue;
    }
    edge(outFirst, inFirst - 1);
    edge(inLast + 1, outLast);
    const int64_t from = std::max<int64_t>(inFirst, 0), to = std::min(inLast, image.width - 1);
    for (int64_t x = from; x <= to; ++x) blendPixel(image.at(x, y), colour, bpp, weight);
  }
}

}  // namespace

uint32_t IS40_FillSmoothEllipse(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                uint32_t pitch, uint32_t colour, int32_t centreX, int32_t centreY,
                                int32_t radiusX, int32_t radiusY, double opacity) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kRGB24 | kRGBA32) || radiusX < 1 || radiusY < 1 || std::isnan(opacity))
    return badArgument();
  const uint32_t weight = weightOf(opacity);
  if (weight == 0) return 1;
  uint8_t channels[4];
  channelsOf(colour, channels);
  smoothEllipseKernel(view, channels, Ellipse{double(centreX), double(centreY), double(radiusX), double(radiusY)},
                      weight);
  return 1;
}

}  // namespace rvl::imaging
