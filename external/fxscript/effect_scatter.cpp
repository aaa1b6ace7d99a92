// Effects 1 (lines), 2 (circles), 3 (rectangles), 43 (points) and 20 (blobs): shapes
// scattered over the picture by the seeded generator.
//
// Every shape takes its draws in a fixed order (centre x, centre y, then the effect's
// own, then three for a random colour whether or not it is used), so a flag never moves
// the shapes that follow. Centres are uniform over the picture: (W r, H r). Sizes and
// widths are in pixels; "variation" v (percent, held to 0..100) scales a size by
// 1 − v / 100 × r, an opacity likewise from 1. A random colour is floor(256 r) per channel,
// red first. Counts are held to 0..max(16, W × H / 16) (points: 0..W × H), sizes to
// 0..2 × max(W, H) and widths to 1..64.
//
// Slots (colour slots red, green, blue):
//  1 lines:      3 seed, 4 count, 5 length, 18 length variation, 6 angle (degrees,
//                counter-clockwise from the right), 17 angle variation (percent of ±180
//                degrees), 7 width, 15 smooth edges, 16 random colours, 8/9/10 colour,
//                14 blend.
//  2 circles:    3 seed, 4 count, 5 radius, 18 radius variation, 7 outline width,
//                17 opacity variation, 15 filled, 16 random colours, 8/9/10 colour,
//                14 blend.
//  3 rectangles: 3 seed, 4 count, 5 width, 6 height, 18 size variation, 7 outline width,
//                17 opacity variation, 15 filled, 16 random colours, 8/9/10 colour,
//                14 blend.
//  43 points:    3 seed, 4 count, 5 radius (0: single pixels), 14 opacity variation,
//                13 random colours, 6/7/8 colour, 12 blend.
//  20 blobs:     3 seed, 4 count, 5 radius (each blob r × (0.5 + 0.5 r)), 14 hard edges
//                (else a soft spot, coverage (1 − d² / r²)²), 7/8/9 colour, 13 blend.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/fxscript/generator_effects.h"
#include "external/fxscript/paint.h"
#include "external/fxscript/random.h"

namespace rvl::fxscript {

namespace {

int32_t maxShapes(int32_t width, int32_t height) {
  return static_cast<int32_t>(std::max<int64_t>(16, int64_t{width} * height / 16));
}

int32_t maxSize(int32_t width, int32_t height) { return 2 * std::max(width, height); }

double variation(int32_t percent, double r) { return 1.0 - held(percent, 0, 100) / 100.0 * r; }

// The shape's colour: three draws, used when random is set.
Colour shapeColour(SeededRandom& random, const Colour& given, bool randomColour) {
  Colour drawn{};
  for (int c = 2; c >= 0; --c) drawn.bgr[c] = std::floor(random.unit() * 256.0);
  return randomColour ? drawn : given;
}

}  // namespace

bool drawLines(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[14], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double length = held(v.slot[5], 0, maxSize(width, height));
    const double angle = v.slot[6];
    const double angleSpread = held(v.slot[17], 0, 100) / 100.0 * 360.0;
    const double r = held(v.slot[7], 1, 64) * 0.5;
    const Colour given = colourFromSlots(v, 8);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double half = 0.5 * length * variation(v.slot[18], random.unit());
      const double a = (angle + (random.unit() - 0.5) * angleSpread) * (std::numbers::pi / 180.0);
      canvas.begin(shapeColour(random, given, v.slot[16] != 0), 1.0);
      const double dx = std::cos(a) * half, dy = -std::sin(a) * half;
      canvas.segment(cx - dx, cy - dy, cx + dx, cy + dy, r, v.slot[15] != 0);
      canvas.end();
    }
  });
}

bool drawCircles(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[14], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double radius = held(v.slot[5], 0, maxSize(width, height));
    const double outline = held(v.slot[7], 1, 64);
    const Colour given = colourFromSlots(v, 8);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double r = radius * variation(v.slot[18], random.unit());
      const double opacity = variation(v.slot[17], random.unit());
      canvas.begin(shapeColour(random, given, v.slot[16] != 0), opacity);
      if (v.slot[15] != 0)
        canvas.disc(cx, cy, r, true);
      else
        canvas.ring(cx, cy, r, outline);
      canvas.end();
    }
  });
}

bool drawRectangles(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[14], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double w = held(v.slot[5], 0, maxSize(width, height));
    const double h = held(v.slot[6], 0, maxSize(width, height));
    const int32_t outline = held(v.slot[7], 1, 64);
    const Colour given = colourFromSlots(v, 8);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double f = variation(v.slot[18], random.unit());
      const double opacity = variation(v.slot[17], random.unit());
      canvas.begin(shapeColour(random, given, v.slot[16] != 0), opacity);
      // The rectangle covers the pixels whose centres lie inside it.
      const int32_t left = static_cast<int32_t>(std::lround(cx - 0.5 * w * f));
      const int32_t top = static_cast<int32_t>(std::lround(cy - 0.5 * h * f));
      const int32_t right = static_cast<int32_t>(std::lround(cx + 0.5 * w * f)) - 1;
      const int32_t bottom = static_cast<int32_t>(std::lround(cy + 0.5 * h * f)) - 1;
      if (v.slot[15] != 0 || right - left < 2 * outline || bottom - top < 2 * outline) {
        canvas.box(left, top, right, bottom);
      } else {
        canvas.box(left, top, right, top + outline - 1);
        canvas.box(left, bottom - outline + 1, right, bottom);
        canvas.box(left, top + outline, left + outline - 1, bottom - outline);
        canvas.box(right - outline + 1, top + outline, right, bottom - outline);
      }
      canvas.end();
    }
  });
}

bool drawPoints(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[12], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count =
        static_cast<int32_t>(std::clamp<int64_t>(v.slot[4], 0, std::min<int64_t>(int64_t{width} * height, 1 << 30)));
    const double radius = held(v.slot[5], 0, 64);
    const Colour given = colourFromSlots(v, 6);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double opacity = variation(v.slot[14], random.unit());
      canvas.begin(shapeColour(random, given, v.slot[13] != 0), opacity);
      if (radius > 0.0) {
        canvas.disc(cx, cy, radius, true);
      } else {
        const int32_t x = static_cast<int32_t>(cx), y = static_cast<int32_t>(cy);
        canvas.box(x, y, x, y);
      }
      canvas.end();
    }
  });
}

bool drawBlobs(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[13], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double radius = held(v.slot[5], 0, maxSize(width, height));
    const Colour given = colourFromSlots(v, 7);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double r = radius * (0.5 + 0.5 * random.unit());
      canvas.begin(given, 1.0);
      if (v.slot[14] != 0)
        canvas.disc(cx, cy, r, true);
      else
        canvas.spot(cx, cy, r);
      canvas.end();
    }
  });
}

}  // namespace rvl::fxscript
