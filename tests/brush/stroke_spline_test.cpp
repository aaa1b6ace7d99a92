// The stroke spline: 100 points of a smooth curve from the first of three points through
// the second to the third, read back truncated toward zero.
#include <climits>
#include <cmath>

#include "brush/stroke_spline.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

class StrokeSplineTest : public EngineTest {};

TEST_F(StrokeSplineTest, NothingBeforeTheFirstCurve) {
  EXPECT_EQ(RVL_GetSplinePointCount(), 0);
  for (int32_t index : {0, 1, 99, 100, -1, INT32_MAX}) {
    EXPECT_EQ(RVL_GetSplinePointX(index), 0);
    EXPECT_EQ(RVL_GetSplinePointY(index), 0);
  }
}

TEST_F(StrokeSplineTest, HundredPointsFromFirstToLast) {
  RVL_CalcSpline3(0, 0, 50, 50, 100, 0, 12345);
  EXPECT_EQ(RVL_GetSplinePointCount(), 100);
  EXPECT_EQ(RVL_GetSplinePointX(0), 0);
  EXPECT_EQ(RVL_GetSplinePointY(0), 0);
  EXPECT_EQ(RVL_GetSplinePointX(99), 100);
  EXPECT_EQ(RVL_GetSplinePointY(99), 0);
  // At or past the count (compared unsigned, so negative too): the last point.
  for (int32_t index : {100, 500, -1, INT32_MIN}) {
    EXPECT_EQ(RVL_GetSplinePointX(index), RVL_GetSplinePointX(99)) << index;
    EXPECT_EQ(RVL_GetSplinePointY(index), RVL_GetSplinePointY(99)) << index;
  }
  // The arch is symmetric: it rises to its top (the middle point) and falls again.
  for (int i = 1; i < 100; ++i) EXPECT_GT(spline.x[i], spline.x[i - 1]) << i;
  EXPECT_NEAR(spline.x[49] + spline.x[50], 100.0, 1e-9);
  EXPECT_NEAR(spline.y[49], spline.y[50], 1e-9);
  EXPECT_GT(spline.y[49], 49.0);
  EXPECT_LE(spline.y[49], 50.0 + 1e-9);
}

// Through the points, finite, in order along the curve, for straight, bent, uneven and
// coinciding points and for the far corner of the coordinate range.
TEST_F(StrokeSplineTest, PassesThroughThePointsInOrder) {
  struct Case {
    double x0, y0, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {0, 0, 50, 0, 100, 0},       {0, 0, 50, 50, 100, 0},   {10, 300, 12, 310, 400, 20}, {5, 5, 5, 5, 60, 70},
      {7, 7, 7, 7, 7, 7},          {100, 100, 0, 0, 100, 100}, {0, 0, 1, 0, 1000, 0},
      {4294967295.0, 0, 0, 4294967295.0, 4294967295.0, 4294967295.0},
  };
  for (const Case& c : cases) {
    calcSpline3(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(spline.x[0], c.x0);
    EXPECT_EQ(spline.y[0], c.y0);
    EXPECT_EQ(spline.x[99], c.x2);
    EXPECT_EQ(spline.y[99], c.y2);
    double mx, my;
    splineAt(splineMiddleParameter(), mx, my);
    const double scale = std::max({1.0, std::fabs(c.x1), std::fabs(c.y1)});
    EXPECT_NEAR(mx, c.x1, 1e-9 * scale);
    EXPECT_NEAR(my, c.y1, 1e-9 * scale);
    // In order: the samples never jump back; their path is no longer than twice the
    // polygon through the points, and no step exceeds a tenth of it.
    const double polygon = std::hypot(c.x1 - c.x0, c.y1 - c.y0) + std::hypot(c.x2 - c.x1, c.y2 - c.y1);
    double path = 0;
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(std::isfinite(spline.x[i]) && std::isfinite(spline.y[i]));
      EXPECT_EQ(spline.z[i], 0.0);
      if (i == 0) continue;
      const double step = std::hypot(spline.x[i] - spline.x[i - 1], spline.y[i] - spline.y[i - 1]);
      EXPECT_LE(step, polygon / 10 + 1e-9 * scale) << i;
      path += step;
    }
    EXPECT_LE(path, 2 * polygon + 1e-6 * scale);
    EXPECT_GE(path, std::hypot(c.x2 - c.x0, c.y2 - c.y0) - 1e-6 * scale);
  }
}

TEST_F(StrokeSplineTest, GettersTruncateTowardZeroWithinInt32) {
  RVL_CalcSpline3(0, 0, 1, 1, 2, 2, 0);
  spline.x[3] = 12.9;
  spline.y[3] = -12.9;
  spline.x[4] = 1e12;
  spline.y[4] = -1e12;
  EXPECT_EQ(RVL_GetSplinePointX(3), 12);
  EXPECT_EQ(RVL_GetSplinePointY(3), -12);
  EXPECT_EQ(RVL_GetSplinePointX(4), INT32_MAX);
  EXPECT_EQ(RVL_GetSplinePointY(4), INT32_MIN);
  // Arguments are read as unsigned positions: -1 is 4294967295, held to INT32_MAX.
  RVL_CalcSpline3(-1, 0, 10, 10, 20, 20, 0);
  EXPECT_EQ(spline.x[0], 4294967295.0);
  EXPECT_EQ(RVL_GetSplinePointX(0), INT32_MAX);
}

}  // namespace
}  // namespace rvl::test
