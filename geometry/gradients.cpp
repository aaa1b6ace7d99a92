// Linear and radial gradients of up to four colours, merged over the current layer
// through the mask and the paper texture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/ipl.h"
#include "external/imaging/drawing_fill.h"
#include "frame/guard.h"
#include "geometry/shape_steps.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

constexpr int32_t kMaxColours = 4;

// A stop's bytes: third, second, first value of the colour, then the alpha byte.
uint32_t stopOf(const int32_t colour[3], uint32_t alpha) {
  return channel(colour[2]) | channel(colour[1]) << 8 | channel(colour[0]) << 16 | alpha << 24;
}

struct Stops {
  uint32_t colours[kMaxColours];
  double positions[kMaxColours];
  uint32_t count;
};

// One or no colour fades the first colour out or in over the gradient; two to four sit
// at 0, step, 2 × step, 3 × step with step = 100 / (count − 1) in whole numbers. A count
// above four counts as four (there are four colours); below zero as zero.
Stops stopsOf(const int32_t colours[kMaxColours][3], int32_t count) {
  count = std::clamp(count, 0, kMaxColours);
  Stops stops{};
  if (count <= 1) {
    const uint32_t first = count == 0 ? 255 : 0;
    stops.colours[0] = stopOf(colours[0], first);
    stops.colours[1] = stopOf(colours[0], 255 - first);
    stops.positions[0] = 0;
    stops.positions[1] = 100;
    stops.count = 2;
    return stops;
  }
  const int32_t step = 100 / (count - 1);
  for (int32_t i = 0; i < count; ++i) {
    stops.colours[i] = stopOf(colours[i], 0);
    stops.positions[i] = double(i * step);
  }
  stops.count = uint32_t(count);
  return stops;
}

}  // namespace

}  // namespace rvl::geometry

extern "C" void RVL_IPLGradient(int32_t red1, int32_t green1, int32_t blue1, int32_t red2, int32_t green2,
                                int32_t blue2, int32_t red3, int32_t green3, int32_t blue3, int32_t red4,
                                int32_t green4, int32_t blue4, int32_t count, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1, const char* kind) noexcept {
  using namespace rvl::geometry;
  rvl::guarded("IPLGradient Excpt", [&] {
    const int32_t colours[4][3] = {
        {red1, green1, blue1}, {red2, green2, blue2}, {red3, green3, blue3}, {red4, green4, blue4}};
    const Stops stops = stopsOf(colours, count);
    DstBufferRelease release;
    RVL_IPLAllocDstBuffer32();
    uint8_t* dst = rvl::iplDst32();
    if (!dst) return;
    const uint32_t w = uint32_t(rvl::page.pageWidth), h = uint32_t(rvl::page.pageHeight);
    uint32_t done;
    if (kind && std::strcmp(kind, "Linear") == 0) {
      done = rvl::imaging::IS40_FillLinearGradient(dst, w, h, 4, w * 4, x0, y0, x1, y1, stops.colours,
                                                   stops.positions, stops.count, 1, 1.0, 0);
    } else {
      // The radius is the distance to (x1, y1) truncated, worked out wide enough for any
      // corners.
      const double dx = double(x1) - double(x0), dy = double(y1) - double(y0);
      const double radius = std::fabs(std::trunc(std::sqrt(dx * dx + dy * dy)));
      done = rvl::imaging::IS40_FillRadialGradient(dst, w, h, 4, w * 4, radius, x0, y0, stops.colours,
                                                   stops.positions, stops.count, 0, 1.0, 0);
    }
    if (!done) return;
    RVL_InvertAlpha_RGBA32(dst);
    mergeDrawn(dst, 255, true);
  });
}
