// The stroke spline: a smooth curve through three consecutive stroke points, kept as 100
// points from the first point to the last, which the host reads back as dab positions.
//
// The curve is a centripetal Catmull-Rom spline (Barry and Goldman's pyramid form): the
// three points are joined by two cubic segments whose knots lie the square root of the
// chord length apart, which keeps the curve free of cusps and self-crossings within a
// segment and close to the polygon of the points. The ends have no outer neighbours;
// each end point is given one mirrored through it (2 P0 - P1 before the first, 2 P2 - P1
// after the last), so the curve leaves P0 towards P1 and arrives at P2 from P1. The 100
// points are taken at equal steps of the knot parameter from P0 (point 0) to P2 (point
// 99), P1 lying on the curve between them; coinciding points give a zero-length piece,
// sampled as the point itself. The curve lies in the plane: z is 0 throughout.
#pragma once

#include <cstdint>

namespace rvl {

inline constexpr int32_t kSplinePoints = 100;

struct SplineState {
  double controlX[3], controlY[3], controlZ[3];
  double x[kSplinePoints], y[kSplinePoints], z[kSplinePoints];
  int32_t count;  // 0 before the first curve, then kSplinePoints
};

extern SplineState spline;

// The curve through the three control points into the 100 spline points.
void calcSpline3(double x0, double y0, double x1, double y1, double x2, double y2) noexcept;
// The point of the curve at parameter u, 0 (P0) .. 1 (P2), in the same parametrisation
// as the samples (sample i lies at u = i / 99).
void splineAt(double u, double& x, double& y) noexcept;
// The parameter at which the curve passes through P1.
double splineMiddleParameter() noexcept;

void resetSplineState() noexcept;

}  // namespace rvl
