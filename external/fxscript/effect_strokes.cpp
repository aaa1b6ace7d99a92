// Effects 4 (splines), 37 (worms), 59 (fibers) and 58 (trees): strokes of round-ended
// segments, each stroke one shape (its overlaps painted once).
//
// The conventions of effect_scatter.cpp hold: seeded draws in a fixed order, centres
// (W r, H r), variations 1 − v / 100 × r, random colours floor(256 r) red first, counts
// held to 0..max(16, W × H / 16), sizes to 0..2 × max(W, H), widths to 1..64. Angles are
// counter-clockwise from the right, y growing downwards. Edges are smooth.
//
// Slots (colour slots red, green, blue):
//  4 splines: 3 seed, 4 count, 5 bends (control points between the two ends, 0..64),
//             7 size (each spline's points lie in a square of this side around its
//             centre), 18 size variation, 8 width, 17 opacity variation, 16 random
//             colours, 9/10/11 colour, 15 blend. A Catmull-Rom spline through the points
//             (the end points doubled), each span drawn in steps of at most s pixels.
//  37 worms:  3 seed, 4 count, 5 length, 6 curl (tenths of a degree, 0..1000), 7 width,
//             16 opacity variation, 15 random colours, 8/9/10 colour, 14 blend. From a
//             random start and heading, steps of s pixels; before each step the heading
//             turns by (r − 0.5) × 2 × curl / 10 × s / 2 degrees.
//  59 fibers: 3 seed, 4 density (0..1000: density × W × H / 20000 fibres), 5 length,
//             12 length variation, 6 width, 7 curl (degrees per 10 pixels, 0..90; each
//             fibre bends evenly by (2r − 1) × curl), 11 opacity variation, 8/9/10 colour,
//             16 blend. Steps of s pixels.
// The step s of a stroke is max(2, width / 2): a wide stroke takes longer steps, each
// still well inside the round ends of its neighbours.
//  58 trees:  3 seed, 4 count, 19 spread (0..100: branches part by ±0.9 × spread
//             degrees), 5 trunk length, 6 levels (1..10), 8 trunk width, 17 size
//             variation, 16 random colours, 9/10/11 colour, 15 blend. From a random foot
//             the trunk grows upwards, tilted by (r − 0.5) × 20 degrees; every branch
//             below the last level forks in two, left first: heading ± 0.9 × spread +
//             (r − 0.5) × 0.3 × spread degrees, length × (0.65 + 0.15 r), width × 0.7.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/fxscript/generator_effects.h"
#include "external/fxscript/paint.h"
#include "external/fxscript/random.h"

namespace rvl::fxscript {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

int32_t maxShapes(int32_t width, int32_t height) {
  return static_cast<int32_t>(std::max<int64_t>(16, int64_t{width} * height / 16));
}

int32_t maxSize(int32_t width, int32_t height) { return 2 * std::max(width, height); }

double variation(int32_t percent, double r) { return 1.0 - held(percent, 0, 100) / 100.0 * r; }

// The step along a stroke of half width r.
double strideOf(double r) { return std::max(2.0, r); }

Colour shapeColour(SeededRandom& random, const Colour& given, bool randomColour) {
  Colour drawn{};
  for (int c = 2; c >= 0; --c) drawn.bgr[c] = std::floor(random.unit() * 256.0);
  return randomColour ? drawn : given;
}

struct Point {
  double x, y;
};

// Catmull-Rom between p1 and p2 at t in [0, 1].
Point catmullRom(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  auto axis = [&](double a, double b, double c, double d) {
    return 0.5 * (2.0 * b + (c - a) * t + (2.0 * a - 5.0 * b + 4.0 * c - d) * t2 + (3.0 * b - a - 3.0 * c + d) * t3);
  };
  return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

struct TreeShape {
  ShapeCanvas& canvas;
  SeededRandom& random;
  double spread;  // degrees
  int32_t levels;
};

void branch(TreeShape& tree, double x, double y, double heading, double length, double width, int32_t level) {
  if (tree.canvas.spent()) return;
  const double ex = x + std::cos(heading * kDegrees) * length, ey = y - std::sin(heading * kDegrees) * length;
  tree.canvas.segment(x, y, ex, ey, std::max(width, 1.0) * 0.5, true);
  if (level >= tree.levels) return;
  for (double side : {1.0, -1.0}) {
    const double turn = side * 0.9 * tree.spread + (tree.random.unit() - 0.5) * 0.3 * tree.spread;
    const double shorter = 0.65 + 0.15 * tree.random.unit();
    branch(tree, ex, ey, heading + turn, length * shorter, width * 0.7, level + 1);
  }
}

}  // namespace

bool drawSplines(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[15], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const int32_t points = held(v.slot[5], 0, 64) + 2;
    const double size = held(v.slot[7], 0, maxSize(width, height));
    const double r = held(v.slot[8], 1, 64) * 0.5;
    const Colour given = colourFromSlots(v, 9);
    Point p[66 + 2];
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double cx = width * random.unit(), cy = height * random.unit();
      const double extent = size * variation(v.slot[18], random.unit());
      const double opacity = variation(v.slot[17], random.unit());
      canvas.begin(shapeColour(random, given, v.slot[16] != 0), opacity);
      for (int32_t k = 1; k <= points; ++k) {
        const double px = cx + (random.unit() - 0.5) * extent;
        p[k] = {px, cy + (random.unit() - 0.5) * extent};
      }
      p[0] = p[1];
      p[points + 1] = p[points];
      for (int32_t k = 1; k < points && !canvas.spent(); ++k) {
        const double chord = std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
        const int32_t steps = static_cast<int32_t>(std::clamp(std::ceil(chord / strideOf(r)), 1.0, 4096.0));
        Point last = p[k];
        for (int32_t s = 1; s <= steps; ++s) {
          const Point next = catmullRom(p[k - 1], p[k], p[k + 1], p[k + 2], static_cast<double>(s) / steps);
          canvas.segment(last.x, last.y, next.x, next.y, r, true);
          last = next;
        }
      }
      canvas.end();
    }
  });
}

bool drawWorms(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[14], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double r = held(v.slot[7], 1, 64) * 0.5;
    const double stride = strideOf(r);
    const int32_t steps = static_cast<int32_t>(std::ceil(held(v.slot[5], 0, maxSize(width, height)) / stride));
    const double curl = held(v.slot[6], 0, 1000) / 10.0 * stride / 2.0;
    const Colour given = colourFromSlots(v, 8);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      double x = width * random.unit(), y = height * random.unit();
      double heading = 360.0 * random.unit();
      const double opacity = variation(v.slot[16], random.unit());
      canvas.begin(shapeColour(random, given, v.slot[15] != 0), opacity);
      for (int32_t s = 0; s < steps && !canvas.spent(); ++s) {
        heading += (random.unit() - 0.5) * 2.0 * curl;
        const double nx = x + stride * std::cos(heading * kDegrees), ny = y - stride * std::sin(heading * kDegrees);
        canvas.segment(x, y, nx, ny, r, true);
        x = nx;
        y = ny;
      }
      canvas.end();
    }
  });
}

bool drawFibers(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[16], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int64_t wanted = int64_t{held(v.slot[4], 0, 1000)} * width * height / 20000;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(wanted, maxShapes(width, height)));
    const double length = held(v.slot[5], 0, maxSize(width, height));
    const double r = held(v.slot[6], 1, 64) * 0.5;
    const double stride = strideOf(r);
    const double curl = held(v.slot[7], 0, 90);
    const Colour given = colourFromSlots(v, 8);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      double x = width * random.unit(), y = height * random.unit();
      double heading = 360.0 * random.unit();
      const int32_t steps = static_cast<int32_t>(std::ceil(length * variation(v.slot[12], random.unit()) / stride));
      const double turn = (2.0 * random.unit() - 1.0) * curl * stride / 10.0;  // degrees per step
      const double opacity = variation(v.slot[11], random.unit());
      canvas.begin(given, opacity);
      for (int32_t s = 0; s < steps && !canvas.spent(); ++s) {
        heading += turn;
        const double nx = x + stride * std::cos(heading * kDegrees), ny = y - stride * std::sin(heading * kDegrees);
        canvas.segment(x, y, nx, ny, r, true);
        x = nx;
        y = ny;
      }
      canvas.end();
    }
  });
}

bool drawTrees(uint8_t* picture, int32_t width, int32_t height, const EffectValues& v) noexcept {
  return paintShapes(picture, width, height, v.slot[15], v.slot[3], [&](ShapeCanvas& canvas, SeededRandom& random) {
    const int32_t count = held(v.slot[4], 0, maxShapes(width, height));
    const double trunk = held(v.slot[5], 0, maxSize(width, height));
    const double trunkWidth = held(v.slot[8], 1, 64);
    TreeShape tree{canvas, random, held(v.slot[19], 0, 100) * 1.0, held(v.slot[6], 1, 10)};
    const Colour given = colourFromSlots(v, 9);
    for (int32_t i = 0; i < count && !canvas.spent(); ++i) {
      const double x = width * random.unit(), y = height * random.unit();
      const double f = variation(v.slot[17], random.unit());
      const double heading = 90.0 + (random.unit() - 0.5) * 20.0;
      canvas.begin(shapeColour(random, given, v.slot[16] != 0), 1.0);
      branch(tree, x, y, heading, trunk * f, trunkWidth * f, 1);
      canvas.end();
    }
  });
}

}  // namespace rvl::fxscript
