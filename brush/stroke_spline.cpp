#include "brush/stroke_spline.h"

#include <cmath>
#include <cstdint>

#include "ravelin.h"

namespace rvl {

SplineState spline{};

namespace {

struct Point {
  double x, y;
};

Point lerp(const Point& a, const Point& b, double ta, double tb, double t) {
  const double span = tb - ta;
  const double wa = (tb - t) / span, wb = (t - ta) / span;
  return Point{wa * a.x + wb * b.x, wa * a.y + wb * b.y};
}

// The shortest knot interval: keeps the divisions defined when points coincide. A piece
// that short is sampled as its end points, which then coincide anyway.
constexpr double kMinimumInterval = 1e-9;

double knotInterval(const Point& a, const Point& b) {
  const double d = std::sqrt(std::hypot(b.x - a.x, b.y - a.y));
  return d > kMinimumInterval ? d : kMinimumInterval;
}

// The control polygon with its mirrored outer neighbours, and the knots: p[0] and p[4]
// are the mirrored ends, p[1..3] the three points; t[i] belongs to p[i].
struct Curve {
  Point p[5];
  double t[5];
};

Curve currentCurve() {
  Curve c{};
  for (int i = 0; i < 3; ++i) c.p[i + 1] = Point{spline.controlX[i], spline.controlY[i]};
  c.p[0] = Point{2 * c.p[1].x - c.p[2].x, 2 * c.p[1].y - c.p[2].y};
  c.p[4] = Point{2 * c.p[3].x - c.p[2].x, 2 * c.p[3].y - c.p[2].y};
  c.t[0] = 0;
  for (int i = 1; i < 5; ++i) c.t[i] = c.t[i - 1] + knotInterval(c.p[i - 1], c.p[i]);
  return c;
}

// The segment from p[k] to p[k + 1] (k = 1 or 2) at knot parameter t.
Point segmentAt(const Curve& c, int k, double t) {
  const Point* p = c.p + k - 1;
  const double* s = c.t + k - 1;
  const Point a1 = lerp(p[0], p[1], s[0], s[1], t);
  const Point a2 = lerp(p[1], p[2], s[1], s[2], t);
  const Point a3 = lerp(p[2], p[3], s[2], s[3], t);
  const Point b1 = lerp(a1, a2, s[0], s[2], t);
  const Point b2 = lerp(a2, a3, s[1], s[3], t);
  return lerp(b1, b2, s[1], s[2], t);
}

Point curveAt(const Curve& c, double u) {
  if (u <= 0) return c.p[1];
  if (u >= 1) return c.p[3];
  const double t = c.t[1] + (c.t[3] - c.t[1]) * u;
  return segmentAt(c, t < c.t[2] ? 1 : 2, t);
}

// A coordinate as the getters return it: truncated toward zero, held to the int32 range.
int32_t truncated(double v) noexcept {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

int32_t pointIndex(int32_t index) noexcept {
  // Compared unsigned: a negative index is a large one and reads the last point too.
  return uint32_t(index) >= uint32_t(spline.count) ? spline.count - 1 : index;
}

}  // namespace

void calcSpline3(double x0, double y0, double x1, double y1, double x2, double y2) noexcept {
  const double xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  for (int i = 0; i < 3; ++i) {
    spline.controlX[i] = xs[i];
    spline.controlY[i] = ys[i];
    spline.controlZ[i] = 0;
  }
  const Curve c = currentCurve();
  for (int32_t i = 0; i < kSplinePoints; ++i) {
    const Point p = curveAt(c, double(i) / double(kSplinePoints - 1));
    spline.x[i] = p.x;
    spline.y[i] = p.y;
    spline.z[i] = 0;
  }
  spline.count = kSplinePoints;
}

void splineAt(double u, double& x, double& y) noexcept {
  const Point p = curveAt(currentCurve(), u);
  x = p.x;
  y = p.y;
}

double splineMiddleParameter() noexcept {
  const Curve c = currentCurve();
  return (c.t[2] - c.t[1]) / (c.t[3] - c.t[1]);
}

void resetSplineState() noexcept { spline = SplineState{}; }

}  // namespace rvl

using namespace rvl;

// The seventh value is not used. Coordinates are read as unsigned page positions.
extern "C" void RVL_CalcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t) noexcept {
  auto u = [](int32_t v) noexcept { return double(uint32_t(v)); };
  calcSpline3(u(x0), u(y0), u(x1), u(y1), u(x2), u(y2));
}

extern "C" int32_t RVL_GetSplinePointCount(void) noexcept { return spline.count; }

extern "C" int32_t RVL_GetSplinePointX(int32_t index) noexcept {
  return spline.count > 0 ? truncated(spline.x[pointIndex(index)]) : 0;
}

extern "C" int32_t RVL_GetSplinePointY(int32_t index) noexcept {
  return spline.count > 0 ? truncated(spline.y[pointIndex(index)]) : 0;
}
