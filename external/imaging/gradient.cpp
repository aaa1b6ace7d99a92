// Linear and radial gradients: a table of colours over the stops' positions, read at each
// pixel's position along the gradient; rows in bands through the band runner.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "external/imaging/drawing_fill.h"
#include "external/imaging/image_view.h"
#include "external/imaging/memory.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

namespace {
constexpr uint32_t kOne = 65536;  // weight 1 in the blend's fixed point

struct GradientTable {
  uint8_t colours[kGradientSteps + 1][4];  // picture order: red, green, blue, alpha
  double first;                            // the first stop's position
  double scale;                            // table steps per percent (0: a single position)
};

bool validStops(const uint32_t* stops, const double* positions, uint32_t count) {
  if (!stops || !positions || count < 1 || count > kMaxGradientStops) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(positions[i])) return false;
    if (i > 0 && positions[i] < positions[i - 1]) return false;
  }
  return true;
}

void channelsOf(uint32_t colour, double out[4]) {
  out[0] = double((colour >> 16) & 255);
  out[1] = double((colour >> 8) & 255);
  out[2] = double(colour & 255);
  out[3] = double(colour >> 24);
}

// The colour at position t, stops mixed linearly.
void colourAt(const uint32_t* stops, const double* positions, uint32_t count, double t, uint8_t out[4]) {
  uint32_t k = 0;
  while (k + 1 < count && positions[k + 1] <= t) ++k;
  double a[4], b[4];
  channelsOf(stops[k], a);
  if (k + 1 >= count || t <= positions[k]) {
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(a[c]);
    return;
  }
  channelsOf(stops[k + 1], b);
  const double f = (t - positions[k]) / (positions[k + 1] - positions[k]);
  for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(std::floor(a[c] + (b[c] - a[c]) * f + 0.5));
}

void buildTable(GradientTable& table, const uint32_t* stops, const double* positions, uint32_t count) {
  const double first = positions[0], last = positions[count - 1];
  table.first = first;
  table.scale = last > first ? double(kGradientSteps) / (last - first) : 0.0;
  for (uint32_t i = 0; i <= kGradientSteps; ++i) {
    const double t = i == kGradientSteps ? last : first + (last - first) * double(i) / double(kGradientSteps);
    colourAt(stops, positions, count, t, table.colours[i]);
  }
}

// The table entry for position t (NaN counts as the start).
const uint8_t* entryAt(const GradientTable& table, double t) {
  if (table.scale == 0) return table.colours[t < table.first ? 0 : kGradientSteps];
  const double u = (t - table.first) * table.scale;
  if (!(u > 0)) return table.colours[0];
  if (u >= double(kGradientSteps)) return table.colours[kGradientSteps];
  return table.colours[static_cast<uint32_t>(u + 0.5)];
}

void putPixel(uint8_t* p, const uint8_t* colour, int64_t bpp, uint32_t weight) {
  if (weight >= kOne) {
    std::memcpy(p, colour, static_cast<size_t>(bpp));
    return;
  }
  const uint32_t rest = kOne - weight;
  for (int64_t c = 0; c < bpp; ++c)
    p[c] = static_cast<uint8_t>((colour[c] * weight + p[c] * rest + kOne / 2) >> 16);
}

uint32_t weightOf(double opacity) {
  return opacity >= 1.0 ? kOne : opacity <= 0.0 ? 0 : static_cast<uint32_t>(std::lround(opacity * kOne));
}

// Fills every pixel with the table entry of position(x, y), a callable giving t.
template <class Position>
void fillKernel(ImageView image, const GradientTable& table, uint32_t weight, const Position& position) {
  eachBand(image.height, image.width, [&](int64_t first, int64_t end) {
    const int64_t bpp = image.bytesPerPixel;
    for (int64_t y = first; y < end; ++y) {
      uint8_t* p = image.row(y);
      for (int64_t x = 0; x < image.width; ++x, p += bpp) putPixel(p, entryAt(table, position(x, y)), bpp, weight);
    }
  });
}

// The checks both fills share.
bool validGradient(ImageView view, const uint32_t* stops, const double* positions, uint32_t count,
                   double opacity) {
  return validView(view, kRGB24 | kRGBA32) && validStops(stops, positions, count) && !std::isnan(opacity);
}

// The colour table of the stops, then every pixel laid over with the colour at the
// position positionAt(x, y) gives it, with the opacity's weight. 1 on success (also when
// the opacity draws nothing), 0 when the table cannot be had.
template <class PositionAt>
uint32_t fillWithTable(ImageView view, const uint32_t* stops, const double* positions, uint32_t count,
                       double opacity, PositionAt positionAt) {
  const uint32_t weight = weightOf(opacity);
  if (weight == 0) return 1;
  GradientTable* table = allocateArray<GradientTable>(1);
  if (!table) {
    setLastError(kOutOfMemory);
    return 0;
  }
  buildTable(*table, stops, positions, count);
  fillKernel(view, *table, weight, positionAt);
  deallocate(table);
  return 1;
}

}  // namespace

uint32_t IS40_FillLinearGradient(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double x0, double y0, double x1, double y1,
                                 const uint32_t* stops, const double* positions, uint32_t count,
                                 uint32_t /*extend*/, double opacity, uint32_t /*mode*/) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validGradient(view, stops, positions, count, opacity)) return badArgument();
  const double ax = x1 - x0, ay = y1 - y0;
  const double length2 = ax * ax + ay * ay;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(length2) || !(length2 > 0)) return badArgument();
  // t = a·x + b·y + c, the row part worked out once per pixel in the same order everywhere.
  const double a = 100.0 * ax / length2, b = 100.0 * ay / length2;
  const double c = -(a * x0 + b * y0);
  return fillWithTable(view, stops, positions, count, opacity,
                       [&](int64_t x, int64_t y) { return (b * double(y) + c) + a * double(x); });
}

uint32_t IS40_FillRadialGradient(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double radius, double centreX, double centreY,
                                 const uint32_t* stops, const double* positions, uint32_t count,
                                 uint32_t /*extend*/, double opacity, uint32_t /*mode*/) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validGradient(view, stops, positions, count, opacity)) return badArgument();
  if (!std::isfinite(radius) || !(radius > 0) || !std::isfinite(centreX) || !std::isfinite(centreY))
    return badArgument();
  const double scale = 100.0 / radius;
  return fillWithTable(view, stops, positions, count, opacity, [&](int64_t x, int64_t y) {
    const double dx = double(x) - centreX, dy = double(y) - centreY;
    return std::sqrt(dx * dx + dy * dy) * scale;
  });
}

}  // namespace rvl::imaging
