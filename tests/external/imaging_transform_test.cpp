#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

#include "external/imaging/library.h"
#include "external/imaging/row_bands.h"
#include "external/imaging/transform.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    IS3Initialize(0);
    resetTransformChain();
  }
  void TearDown() override { resetTransformChain(); }
};

// Pixel (x, y), channel c of the test pictures.
uint32_t pattern(uint32_t x, uint32_t y, uint32_t c) {
  return (20 + 7 * x + 23 * y + 61 * c) & 0xFF;
}

Picture patterned(uint32_t w, uint32_t h, uint32_t bpp) {
  Picture p(w, h, bpp);
  p.fill(pattern);
  return p;
}

// A grey map of w × h from f(x, y), rows padded.
Picture map(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  Picture m(w, h, 1, 3);
  m.fill([&](uint32_t x, uint32_t y, uint32_t) { return f(x, y); });
  return m;
}

uint32_t addBump(uint32_t w, uint32_t h, double strength, Picture& m) {
  return ISE3BumpMapDisplacementTransform(w, h, strength, m.data(), m.pitch, m.height);
}

uint32_t process(Picture& src, Picture& dst, uint32_t edgeMode, uint32_t fill = 0) {
  return ISE3TransformProcess(src.data(), src.width, src.height, src.pitch, dst.data(), dst.pitch,
                              src.bytesPerPixel, edgeMode, fill);
}

bool samePixels(Picture& a, Picture& b) {
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      for (uint32_t c = 0; c < a.bytesPerPixel; ++c)
        if (a.channel(x, y, c) != b.channel(x, y, c)) return false;
  return true;
}

TEST_F(ImagingTransform, BadArgumentsFailAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Picture flat = map(6, 4, [](uint32_t x, uint32_t) { return 10 * x; });
  using Call = std::function<uint32_t(Picture & src, Picture & dst)>;
  const int32_t point[2] = {1, 1};
  const std::pair<const char*, Call> cases[] = {
      {"bump null map",
       [](Picture&, Picture&) {
         return ISE3BumpMapDisplacementTransform(6, 4, 1.0, nullptr, 6, 4);
       }},
      {"bump width 0",
       [&](Picture&, Picture&) {
         return ISE3BumpMapDisplacementTransform(0, 4, 1.0, flat.data(), 9, 4);
       }},
      {"bump height 0",
       [&](Picture&, Picture&) {
         return ISE3BumpMapDisplacementTransform(6, 0, 1.0, flat.data(), 9, 4);
       }},
      {"bump map height 0",
       [&](Picture&, Picture&) {
         return ISE3BumpMapDisplacementTransform(6, 4, 1.0, flat.data(), 9, 0);
       }},
      {"bump map pitch short",
       [&](Picture&, Picture&) {
         return ISE3BumpMapDisplacementTransform(6, 4, 1.0, flat.data(), 5, 4);
       }},
      {"bump strength NaN", [&](Picture&, Picture&) { return addBump(6, 4, kNaN, flat); }},
      {"bump strength inf", [&](Picture&, Picture&) { return addBump(6, 4, -kInf, flat); }},
      {"process edge mode 3", [](Picture& s, Picture& d) { return process(s, d, 3); }},
      {"process in place", [](Picture&, Picture& d) { return process(d, d, 0); }},
      {"process 2 bytes per pixel",
       [](Picture& s, Picture& d) {
         return ISE3TransformProcess(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 2, 0,
                                     0);
       }},
      {"process null dst",
       [](Picture& s, Picture& d) {
         return ISE3TransformProcess(s.data(), s.width, s.height, s.pitch, nullptr, d.pitch, 4, 0,
                                     0);
       }},
      {"push null from",
       [&](Picture& s, Picture& d) {
         return ISE3PushImage(s.data(), s.width, s.height, 4, s.pitch, d.data(), nullptr, point, 0);
       }},
      {"push null to",
       [&](Picture& s, Picture& d) {
         return ISE3PushImage(s.data(), s.width, s.height, 4, s.pitch, d.data(), point, nullptr, 0);
       }},
      {"push in place",
       [&](Picture&, Picture& d) {
         return ISE3PushImage(d.data(), d.width, d.height, 4, d.pitch, d.data(), point, point, 0);
       }},
      {"push overlapping by a row",
       [&](Picture&, Picture& d) {
         return ISE3PushImage(d.at(0, 1), d.width, 2, 4, d.pitch, d.data(), point, point, 0);
       }},
      {"push 2 bytes per pixel",
       [&](Picture& s, Picture& d) {
         return ISE3PushImage(s.data(), s.width, s.height, 2, s.pitch, d.data(), point, point, 0);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture src = patterned(6, 4, 4), dst(6, 4, 4);
    dst.fill([](uint32_t, uint32_t, uint32_t) { return 9; });
    const Picture srcBefore = src, dstBefore = dst;
    IS3Initialize(0);
    EXPECT_EQ(call(src, dst), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(src.bytes, srcBefore.bytes);
    EXPECT_EQ(dst.bytes, dstBefore.bytes);
    // A refused transform is not in the chain: processing still copies.
    ASSERT_NE(process(src, dst, 0), 0u);
    EXPECT_TRUE(samePixels(src, dst));
  }
}

// The empty chain copies; so does one emptied by ISE3ClearAllTransforms or the reset.
TEST_F(ImagingTransform, EmptyChainCopies) {
  Picture ramp = map(5, 3, [](uint32_t x, uint32_t) { return 10 * x; });
  for (uint32_t bpp : {1u, 3u, 4u})
    for (int emptied = 0; emptied < 3; ++emptied) {
      SCOPED_TRACE(testing::Message() << "bpp " << bpp << " emptied " << emptied);
      if (emptied > 0) {
        ASSERT_NE(addBump(5, 3, 12.75, ramp), 0u);
        if (emptied == 1)
          EXPECT_NE(ISE3ClearAllTransforms(), 0u);
        else
          resetTransformChain();
      }
      for (uint32_t edge : {kEdgeClamp, kEdgeWrap, kEdgeFill}) {
        Picture src = patterned(5, 3, bpp), dst(5, 3, bpp);
        ASSERT_NE(process(src, dst, edge, 0x00FFFFFF), 0u);
        EXPECT_TRUE(samePixels(src, dst));
        EXPECT_TRUE(dst.paddingIntact());
      }
    }
}

// A flat map has no gradient: mid-grey (and any other level) displaces nothing.
TEST_F(ImagingTransform, FlatMapDisplacesNothing) {
  for (uint32_t level : {128u, 0u, 255u}) {
    SCOPED_TRACE(level);
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    Picture flat = map(7, 5, [=](uint32_t, uint32_t) { return level; });
    ASSERT_NE(addBump(7, 5, 100.0, flat), 0u);
    for (uint32_t edge : {kEdgeClamp, kEdgeWrap, kEdgeFill}) {
      Picture src = patterned(7, 5, 4), dst(7, 5, 4);
      ASSERT_NE(process(src, dst, edge, 0x00FFFFFF), 0u);
      EXPECT_TRUE(samePixels(src, dst));
    }
  }
  // A picture of one pixel under a map of one pixel.
  ASSERT_NE(ISE3ClearAllTransforms(), 0u);
  Picture dot = map(1, 1, [](uint32_t, uint32_t) { return 17; });
  ASSERT_NE(addBump(1, 1, 50.0, dot), 0u);
  Picture src = patterned(1, 1, 3), dst(1, 1, 3);
  ASSERT_NE(process(src, dst, kEdgeFill, 0x00FFFFFF), 0u);
  EXPECT_TRUE(samePixels(src, dst));
}

// A map rising 10 levels per pixel (one-sided differences at its edges keep the slope 10
// there too) at strength 12.75 moves every sample point 12.75 × 10 / 127.5 = 1 pixel
// uphill: pixel x shows source x + 1. The last column's source lies past the edge and
// comes from the edge mode; a negative strength moves the other way.
TEST_F(ImagingTransform, RampShiftsOnePixelAndEdgeModesFillTheRest) {
  constexpr uint32_t kW = 6, kH = 4;
  const uint32_t fill = 0x00332211;  // red 0x11, green 0x22, blue 0x33, alpha 0
  struct Case {
    bool horizontal;
    double strength;
    uint32_t edge;
  };
  for (uint32_t bpp : {1u, 3u, 4u})
    for (bool horizontal : {true, false})
      for (double strength : {12.75, -12.75})
        for (uint32_t edge : {kEdgeClamp, kEdgeWrap, kEdgeFill}) {
          SCOPED_TRACE(testing::Message() << "bpp " << bpp << (horizontal ? " across" : " down")
                                          << " strength " << strength << " edge " << edge);
          ASSERT_NE(ISE3ClearAllTransforms(), 0u);
          Picture ramp =
              map(kW, kH, [=](uint32_t x, uint32_t y) { return 10 * (horizontal ? x : y); });
          ASSERT_NE(addBump(kW, kH, strength, ramp), 0u);
          Picture src = patterned(kW, kH, bpp), dst(kW, kH, bpp);
          ASSERT_NE(process(src, dst, edge, fill), 0u);
          const int step = strength > 0 ? 1 : -1;
          for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
              int sx = int(x) + (horizontal ? step : 0), sy = int(y) + (horizontal ? 0 : step);
              const bool outside = sx < 0 || sy < 0 || sx >= int(kW) || sy >= int(kH);
              for (uint32_t c = 0; c < bpp; ++c) {
                uint32_t expected;
                if (!outside) {
                  expected = pattern(sx, sy, c);
                } else if (edge == kEdgeFill) {
                  expected = (fill >> (8 * c)) & 0xFF;
                } else if (edge == kEdgeWrap) {
                  expected = pattern((sx + kW) % kW, (sy + kH) % kH, c);
                } else {
                  expected =
                      pattern(std::clamp(sx, 0, int(kW) - 1), std::clamp(sy, 0, int(kH) - 1), c);
                }
                ASSERT_EQ(dst.channel(x, y, c), expected) << x << "," << y << " channel " << c;
              }
            }
          EXPECT_TRUE(dst.paddingIntact());
        }
}

// Half a pixel (strength 6.375) averages two neighbours, rounding half up; two transforms
// in the chain add up to two pixels; a map shorter than the picture repeats downwards.
TEST_F(ImagingTransform, InterpolationCompositionAndTiling) {
  constexpr uint32_t kW = 8, kH = 6;
  Picture across = map(kW, kH, [](uint32_t x, uint32_t) { return 10 * x; });
  Picture src = patterned(kW, kH, 3);
  src.setChannel(3, 2, 0, 101);  // an odd sum with its right neighbour
  {
    ASSERT_NE(addBump(kW, kH, 6.375, across), 0u);
    Picture dst(kW, kH, 3);
    ASSERT_NE(process(src, dst, kEdgeClamp), 0u);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x + 1 < kW; ++x)
        for (uint32_t c = 0; c < 3; ++c)
          ASSERT_EQ(dst.channel(x, y, c),
                    (src.channel(x, y, c) + src.channel(x + 1, y, c) + 1) / 2);
  }
  {
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    ASSERT_NE(addBump(kW, kH, 12.75, across), 0u);
    ASSERT_NE(addBump(kW, kH, 12.75, across), 0u);
    Picture dst(kW, kH, 3);
    ASSERT_NE(process(src, dst, kEdgeWrap), 0u);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        ASSERT_EQ(dst.channel(x, y, 1), src.channel((x + 2) % kW, y, 1));
  }
  {
    // Two rows of 0 and 10: slope 10 downwards on both (one-sided), repeated over six rows.
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    Picture twoRows = map(kW, 2, [](uint32_t, uint32_t y) { return 10 * y; });
    ASSERT_NE(addBump(kW, kH, 12.75, twoRows), 0u);
    Picture dst(kW, kH, 3);
    ASSERT_NE(process(src, dst, kEdgeClamp), 0u);
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        ASSERT_EQ(dst.channel(x, y, 2), src.channel(x, std::min(y + 1, kH - 1), 2));
  }
}

// At most kMaxTransforms transforms; the next add fails with kOutOfMemory and leaves the
// chain as it was.
TEST_F(ImagingTransform, ChainIsBounded) {
  Picture ramp = map(4, 2, [](uint32_t x, uint32_t) { return 10 * x; });
  for (size_t i = 0; i < kMaxTransforms; ++i) ASSERT_NE(addBump(4, 2, 0.0, ramp), 0u) << i;
  EXPECT_EQ(addBump(4, 2, 12.75, ramp), 0u);
  EXPECT_EQ(IS3GetLastError(), kOutOfMemory);
  Picture src = patterned(4, 2, 4), dst(4, 2, 4);
  ASSERT_NE(process(src, dst, kEdgeClamp), 0u);
  EXPECT_TRUE(samePixels(src, dst));  // strength 0 everywhere
  ASSERT_NE(ISE3ClearAllTransforms(), 0u);
  EXPECT_NE(addBump(4, 2, 12.75, ramp), 0u);
}

// ---- the parametric transforms ----

// 33 x 33 pixels whose first two channels say where a sample came from: 7x and 7y, so a
// bilinear sample at (sx, sy) inside gives round(7 sx) and round(7 sy).
Picture ramps() {
  Picture p(33, 33, 4);
  p.fill([](uint32_t x, uint32_t y, uint32_t c) { return c == 0 ? 7 * x : c == 1 ? 7 * y : c == 2 ? 50u : 255u; });
  return p;
}

constexpr uint32_t kSide = 33;  // centre (16, 16)
const double kHalfDiagonal = std::hypot(32.0, 32.0) / 2;

struct PointCase {
  const char* name;
  std::function<uint32_t()> add;
  uint32_t x, y;           // the destination pixel
  uint32_t red, green;     // round(7 sx), round(7 sy) of its hand-worked source point
};

// Each transform's source point at one pixel, worked out by hand from its formula:
//  Lens r 8, d (4, 0): (1 + 16/64) / 2 = 0.625, sx = 18.5 (halfway: 129.5 rounds up).
//  Elliptical 8 x 8, rho 1/2: bulge 2 asin(1/2) / pi = 1/3, sx = 16 + 4 (1/3) / (1/2);
//   hollow sin(pi / 4) / (1/2) = sqrt 2, sx = 16 + 4 sqrt 2.
//  Pinch r 8, d (4, 0): t = 1/2, 100: sx = 16 + 4 / (1 - 1/4); -100: 16 + 4 / (1 + 1/4).
//  Spin 90, r 8, d (4, 0): 90 (1/2)^2 = 22.5 degrees: (16 + 4 cos, 16 + 4 sin).
//  Ripple r 16, amplitude 2, wavelength 8, d (2, 0): s = 2 (7/8) sin(pi / 2) = 1.75;
//   along the radius sx = 16 + 3.75; along the ring 0.875 radians about the centre.
//  Spin wave 90, wavelength 16, r 16, d (4, 0): 90 sin(pi / 2) (3/4) = 67.5 degrees.
//  Wave 3, wavelength 8: sin(2 pi 2 / 8) = 1 shifts by 3.
//  Wow R^3 / 64, d (4, 0): 1 + 16 / 64 = 1.25 (barrel) or 1 / 1.25 (pincushion).
//  Zig zag 2, ridges R / 16, r 4: a quarter period, z = 1: 2 pixels out, or 0.5 radians.
//  Offset (3, -2): (x - 3, y + 2); wrapped (-30, 5): ((x + 30) mod 33, y - 5).
//  Lens about (32, 0) (offsets 32, -32), d (0, 4): sy = 2.5.
TEST_F(ImagingTransform, EachTransformMapsPointsByItsFormula) {
  const double rad = std::numbers::pi / 180;
  auto r7 = [](double v) { return uint32_t(std::floor(7 * v + 0.5)); };
  const PointCase cases[] = {
      {"lens", [] { return ISE3AddLensTransform(kSide, kSide, 8, 0, 0); }, 20, 16, 130, 112},
      {"elliptical bulge", [] { return ISE3AddEllipticalTransform(kSide, kSide, 8, 8, 0, 0, 0); }, 20, 16,
       r7(16 + 8.0 / 3), 112},
      {"elliptical hollow", [] { return ISE3AddEllipticalTransform(kSide, kSide, 8, 8, 0, 0, 1); }, 20, 16,
       r7(16 + 4 * std::sqrt(2.0)), 112},
      {"pinch in", [] { return ISE3AddPinchTransform(kSide, kSide, 8, 100, 0, 0); }, 20, 16, r7(16 + 4 / 0.75), 112},
      {"pinch out", [] { return ISE3AddPinchTransform(kSide, kSide, 8, -100, 0, 0); }, 20, 16, r7(16 + 4 / 1.25), 112},
      {"spin", [] { return ISE3AddSpinTransform(kSide, kSide, 8, 90, 0, 0); }, 20, 16, r7(16 + 4 * std::cos(22.5 * rad)),
       r7(16 + 4 * std::sin(22.5 * rad))},
      {"ripple along", [] { return ISE3AddRippleTransform(kSide, kSide, 16, 2, 8, 0, 0, 0); }, 18, 16, r7(19.75), 112},
      {"ripple around", [] { return ISE3AddRippleTransform(kSide, kSide, 16, 2, 8, 0, 0, 1); }, 18, 16,
       r7(16 + 2 * std::cos(0.875)), r7(16 + 2 * std::sin(0.875))},
      {"spin wave", [] { return ISE3AddSpinWaveTransform(kSide, kSide, 16, 90, 16, 0, 0); }, 20, 16,
       r7(16 + 4 * std::cos(67.5 * rad)), r7(16 + 4 * std::sin(67.5 * rad))},
      {"wave rows", [] { return ISE3AddWaveTransform(kSide, kSide, 3, 8, 0); }, 10, 2, 91, 14},
      {"wave columns", [] { return ISE3AddWaveTransform(kSide, kSide, 3, 8, 1); }, 2, 10, 14, 91},
      {"wave both", [] { return ISE3AddWaveTransform(kSide, kSide, 3, 8, 2); }, 2, 2, 35, 35},
      {"wow barrel", [&] { return ISE3AddWowTransform(kSide, kSide, std::pow(kHalfDiagonal, 3) / 64, 0); }, 20, 16, 147,
       112},
      {"wow pincushion", [&] { return ISE3AddWowTransform(kSide, kSide, std::pow(kHalfDiagonal, 3) / 64, 1); }, 20, 16,
       r7(19.2), 112},
      {"zig zag out", [&] { return ISE3AddZigZagTransform(kSide, kSide, 2, kHalfDiagonal / 16, 0); }, 20, 16, 154, 112},
      {"zig zag around", [&] { return ISE3AddZigZagTransform(kSide, kSide, 2, kHalfDiagonal / 16, 1); }, 20, 16,
       r7(16 + 4 * std::cos(0.5)), r7(16 + 4 * std::sin(0.5))},
      {"offset", [] { return ISE3AddOffsetTransform(kSide, kSide, 3, -2, 0); }, 10, 10, 49, 84},
      {"offset wrapped", [] { return ISE3AddOffsetTransform(kSide, kSide, -30, 5, 1); }, 10, 10, 49, 35},
      {"lens off centre", [] { return ISE3AddLensTransform(kSide, kSide, 8, 32, -32); }, 32, 4, 224, 18},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    ASSERT_NE(c.add(), 0u);
    Picture src = ramps(), dst(kSide, kSide, 4);
    ASSERT_NE(process(src, dst, kEdgeFill, 0x00FFFFFF), 0u);
    EXPECT_EQ(dst.channel(c.x, c.y, 0), c.red);
    EXPECT_EQ(dst.channel(c.x, c.y, 1), c.green);
    EXPECT_EQ(dst.channel(c.x, c.y, 3), 255u);
    EXPECT_TRUE(dst.paddingIntact());
  }
}

// Zero strength, zero angle, radius 0, a wave of no height: the identity, so the picture
// comes through byte for byte (also in a chain with the bump map).
TEST_F(ImagingTransform, NeutralParametersCopy) {
  const std::pair<const char*, std::function<uint32_t()>> cases[] = {
      {"elliptical radius 0", [] { return ISE3AddEllipticalTransform(9, 7, 0, 5, 1, 1, 0); }},
      {"lens radius 0", [] { return ISE3AddLensTransform(9, 7, 0, 0, 0); }},
      {"lens radius -4", [] { return ISE3AddLensTransform(9, 7, -4, 0, 0); }},
      {"marble amount 0", [] { return ISE3AddMarbleTransform(9, 7, 3, 40, 0); }},
      {"marble turbulence 0", [] { return ISE3AddMarbleTransform(9, 7, 0, 40, 20); }},
      {"offset 0", [] { return ISE3AddOffsetTransform(9, 7, 0, 0, 1); }},
      {"pinch amount 0", [] { return ISE3AddPinchTransform(9, 7, 5, 0, 0, 0); }},
      {"ripple amplitude 0", [] { return ISE3AddRippleTransform(9, 7, 5, 0, 3, 0, 0, 1); }},
      {"spin angle 0", [] { return ISE3AddSpinTransform(9, 7, 5, 0, 0, 0); }},
      {"spin wave angle 0", [] { return ISE3AddSpinWaveTransform(9, 7, 5, 0, 3, 0, 0); }},
      {"wave amplitude 0", [] { return ISE3AddWaveTransform(9, 7, 0, 3, 2); }},
      {"wow amount 0", [] { return ISE3AddWowTransform(9, 7, 0, 1); }},
      {"zig zag ridges 0", [] { return ISE3AddZigZagTransform(9, 7, 4, 0, 0); }},
      {"random below 1", [] { return ISE3AddRandomTransform(9, 7, 0.9); }},
      {"wow on one pixel", [] { return ISE3AddWowTransform(1, 1, 50, 0); }},
  };
  Picture flat = map(9, 7, [](uint32_t, uint32_t) { return 40; });
  for (const auto& [name, add] : cases) {
    SCOPED_TRACE(name);
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    ASSERT_NE(add(), 0u);
    ASSERT_NE(addBump(9, 7, 30, flat), 0u);
    Picture src = patterned(9, 7, 4), dst(9, 7, 4);
    ASSERT_NE(process(src, dst, kEdgeFill, 0x00FFFFFF), 0u);
    EXPECT_TRUE(samePixels(src, dst));
  }
}

// Every number must be finite, the size 1..2^31 - 1 and the style known; a refused call
// records kBadArgument and leaves the chain as it was.
TEST_F(ImagingTransform, ParametricTransformsRefuseBadArguments) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Each call with the bad value v in one place.
  const std::pair<const char*, std::function<uint32_t(double v)>> calls[] = {
      {"elliptical rx", [](double v) { return ISE3AddEllipticalTransform(9, 7, v, 3, 0, 0, 0); }},
      {"elliptical offsetY", [](double v) { return ISE3AddEllipticalTransform(9, 7, 3, 3, 0, v, 0); }},
      {"lens radius", [](double v) { return ISE3AddLensTransform(9, 7, v, 0, 0); }},
      {"lens offsetX", [](double v) { return ISE3AddLensTransform(9, 7, 3, v, 0); }},
      {"marble turbulence", [](double v) { return ISE3AddMarbleTransform(9, 7, v, 3, 3); }},
      {"marble scale", [](double v) { return ISE3AddMarbleTransform(9, 7, 1, v, 3); }},
      {"marble amount", [](double v) { return ISE3AddMarbleTransform(9, 7, 1, 3, v); }},
      {"offset x", [](double v) { return ISE3AddOffsetTransform(9, 7, v, 0, 0); }},
      {"pinch amount", [](double v) { return ISE3AddPinchTransform(9, 7, 3, v, 0, 0); }},
      {"ripple wavelength", [](double v) { return ISE3AddRippleTransform(9, 7, 3, 1, v, 0, 0, 0); }},
      {"spin angle", [](double v) { return ISE3AddSpinTransform(9, 7, 3, v, 0, 0); }},
      {"spin wave offsetY", [](double v) { return ISE3AddSpinWaveTransform(9, 7, 3, 10, 3, 0, v); }},
      {"wave amplitude", [](double v) { return ISE3AddWaveTransform(9, 7, v, 3, 0); }},
      {"wow amount", [](double v) { return ISE3AddWowTransform(9, 7, v, 0); }},
      {"zig zag ridges", [](double v) { return ISE3AddZigZagTransform(9, 7, 1, v, 0); }},
      {"random amount", [](double v) { return ISE3AddRandomTransform(9, 7, v); }},
  };
  const std::pair<const char*, std::function<uint32_t()>> others[] = {
      {"elliptical style 2", [] { return ISE3AddEllipticalTransform(9, 7, 3, 3, 0, 0, 2); }},
      {"offset style 2", [] { return ISE3AddOffsetTransform(9, 7, 1, 1, 2); }},
      {"ripple style 2", [] { return ISE3AddRippleTransform(9, 7, 3, 1, 3, 0, 0, 2); }},
      {"wave style 3", [] { return ISE3AddWaveTransform(9, 7, 1, 3, 3); }},
      {"wow style -1", [] { return ISE3AddWowTransform(9, 7, 1, uint32_t(-1)); }},
      {"zig zag style 2", [] { return ISE3AddZigZagTransform(9, 7, 1, 3, 2); }},
      {"lens width 0", [] { return ISE3AddLensTransform(0, 7, 3, 0, 0); }},
      {"spin height 0", [] { return ISE3AddSpinTransform(9, 0, 3, 10, 0, 0); }},
      {"random width 2^31", [] { return ISE3AddRandomTransform(0x80000000u, 7, 1); }},
  };
  std::vector<std::pair<std::string, std::function<uint32_t()>>> all;
  for (const auto& [name, call] : calls)
    for (double bad : {kNaN, kInf, -kInf}) all.emplace_back(name, [call, bad] { return call(bad); });
  for (const auto& [name, call] : others) all.emplace_back(name, call);
  for (const auto& [name, call] : all) {
    SCOPED_TRACE(name);
    ASSERT_NE(ISE3ClearAllTransforms(), 0u);
    IS3Initialize(0);
    EXPECT_EQ(call(), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    Picture src = patterned(9, 7, 3), dst(9, 7, 3);
    ASSERT_NE(process(src, dst, kEdgeFill, 0), 0u);
    EXPECT_TRUE(samePixels(src, dst)) << "nothing was added";
  }
}

// Strengths, radii and angles far beyond any slider: every pixel is written (source or
// fill), nothing is read outside the source (the sanitizers watch), and NaN never escapes.
TEST_F(ImagingTransform, ExtremeParametersStayInsideThePicture) {
  const double huge = 1e300, big = 2147483647.0;
  const std::function<uint32_t()> adds[] = {
      [&] { return ISE3AddEllipticalTransform(9, 7, huge, 1e-300, -big, big, 1); },
      [&] { return ISE3AddLensTransform(9, 7, 1e-200, huge, -huge); },
      [&] { return ISE3AddLensTransform(9, 7, huge, 0, 0); },
      [&] { return ISE3AddMarbleTransform(9, 7, huge, -big, huge); },
      [&] { return ISE3AddOffsetTransform(9, 7, huge, -huge, 1); },
      [&] { return ISE3AddPinchTransform(9, 7, huge, big, 0, 0); },
      [&] { return ISE3AddPinchTransform(9, 7, huge, -big, 0, 0); },
      [&] { return ISE3AddRippleTransform(9, 7, huge, huge, 1e-300, big, -big, 1); },
      [&] { return ISE3AddSpinTransform(9, 7, huge, huge, 0, 0); },
      [&] { return ISE3AddSpinWaveTransform(9, 7, big, -huge, huge, 0, 0); },
      [&] { return ISE3AddWaveTransform(9, 7, huge, -big, 2); },
      [&] { return ISE3AddWowTransform(9, 7, -huge, 1); },
      [&] { return ISE3AddWowTransform(9, 7, huge, 0); },
      [&] { return ISE3AddZigZagTransform(9, 7, huge, huge, 1); },
      [&] { return ISE3AddRandomTransform(9, 7, -huge); },
  };
  int i = 0;
  for (const auto& add : adds) {
    SCOPED_TRACE(i++);
    for (uint32_t edge : {kEdgeClamp, kEdgeWrap, kEdgeFill}) {
      ASSERT_NE(ISE3ClearAllTransforms(), 0u);
      ASSERT_NE(add(), 0u);
      Picture src = patterned(9, 7, 4), dst(9, 7, 4);
      ASSERT_NE(process(src, dst, edge, 0x00332211), 0u);
      EXPECT_TRUE(dst.paddingIntact());
    }
  }
}

// Frosted glass: each pixel shows one source pixel exactly, at most n away on either axis,
// every offset -n..n turns up, the same seed repeats and another seed differs; clearing
// the chain keeps the seed, the reset returns it to 0.
TEST_F(ImagingTransform, RandomScatterIsSeededAndBounded) {
  auto scatter = [](int32_t seed) {
    EXPECT_NE(ISE3SetTransformSeed(seed), 0u);
    EXPECT_NE(ISE3ClearAllTransforms(), 0u);
    EXPECT_NE(ISE3AddRandomTransform(kSide, kSide, 3.7), 0u);
    Picture src = ramps(), dst(kSide, kSide, 4);
    EXPECT_NE(process(src, dst, kEdgeClamp), 0u);
    return dst;
  };
  Picture first = scatter(11);
  std::set<int> offsets;
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      ASSERT_EQ(first.channel(x, y, 0) % 7, 0u);
      ASSERT_EQ(first.channel(x, y, 1) % 7, 0u);
      const int dx = int(first.channel(x, y, 0) / 7) - int(x), dy = int(first.channel(x, y, 1) / 7) - int(y);
      ASSERT_LE(std::abs(dx), 3);
      ASSERT_LE(std::abs(dy), 3);
      if (x >= 3 && x + 3 < kSide) offsets.insert(dx);  // (clamped at the edges)
    }
  EXPECT_EQ(offsets.size(), 7u);
  Picture again = scatter(11);
  EXPECT_TRUE(samePixels(first, again));
  Picture other = scatter(12);
  EXPECT_FALSE(samePixels(first, other));

  ASSERT_NE(ISE3SetTransformSeed(12), 0u);
  resetTransformChain();
  ASSERT_NE(ISE3AddRandomTransform(kSide, kSide, 3.7), 0u);
  Picture src = ramps(), afterReset(kSide, kSide, 4);
  ASSERT_NE(process(src, afterReset, kEdgeClamp), 0u);
  Picture zero = scatter(0);
  EXPECT_TRUE(samePixels(afterReset, zero));
}

// Marble veins move no point further than the amount on either axis, the same way every
// time.
TEST_F(ImagingTransform, MarbleIsBoundedAndRepeats) {
  ASSERT_NE(ISE3AddMarbleTransform(kSide, kSide, 2.5, 10, 3), 0u);
  Picture src = ramps(), dst(kSide, kSide, 4), again(kSide, kSide, 4);
  ASSERT_NE(process(src, dst, kEdgeClamp), 0u);
  ASSERT_NE(process(src, again, kEdgeClamp), 0u);
  EXPECT_TRUE(samePixels(dst, again));
  int moved = 0;
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const double sx = dst.channel(x, y, 0) / 7.0, sy = dst.channel(x, y, 1) / 7.0;
      ASSERT_LE(std::fabs(sx - x), 3 + 0.5 / 7) << x << "," << y;
      ASSERT_LE(std::fabs(sy - y), 3 + 0.5 / 7) << x << "," << y;
      moved += sx != x || sy != y;
    }
  EXPECT_GT(moved, int(kSide * kSide / 2));
}

// A band runner that splits the rows into bands of three, run last first, gives the same
// picture as the calling thread alone, every row drawn exactly once.
std::vector<int> bandRows;
void reversedBands(int64_t rows, int64_t, void* context, BandBody body) noexcept {
  for (int64_t first = (rows - 1) / 3 * 3; first >= 0; first -= 3) {
    const int64_t end = std::min(rows, first + 3);
    for (int64_t r = first; r < end; ++r) bandRows.push_back(int(r));
    body(context, first, end);
  }
}

TEST_F(ImagingTransform, BandsGiveTheSamePicture) {
  ASSERT_NE(ISE3AddSpinTransform(kSide, kSide, 14, 75, 3, -2), 0u);
  ASSERT_NE(ISE3AddWaveTransform(kSide, kSide, 1.5, 6, 2), 0u);
  Picture src = patterned(kSide, kSide, 3), alone(kSide, kSide, 3), banded(kSide, kSide, 3);
  ASSERT_NE(process(src, alone, kEdgeWrap), 0u);
  bandRows.clear();
  const BandRunner engineRunner = setBandRunner(reversedBands);
  const uint32_t done = process(src, banded, kEdgeWrap);
  setBandRunner(engineRunner);
  ASSERT_NE(done, 0u);
  EXPECT_TRUE(samePixels(alone, banded));
  std::sort(bandRows.begin(), bandRows.end());
  ASSERT_EQ(bandRows.size(), size_t(kSide));
  for (uint32_t r = 0; r < kSide; ++r) EXPECT_EQ(bandRows[r], int(r));
}

TEST_F(ImagingTransform, PushFromToItselfCopies) {
  for (uint32_t bpp : {1u, 3u, 4u}) {
    SCOPED_TRACE(bpp);
    Picture src = patterned(9, 7, bpp), dst(9, 7, bpp);
    const int32_t at[2] = {4, 3};
    ASSERT_NE(ISE3PushImage(src.data(), 9, 7, bpp, src.pitch, dst.data(), at, at, 0), 0u);
    EXPECT_TRUE(samePixels(src, dst));
  }
}

// Pushing (3, 6) to (7, 6): the pixel at `to` shows the one at `from` exactly, pixels 8
// (twice the push) or more from `to` keep their values, and the row through both points
// moves only along it. A push from outside the picture works the same way.
TEST_F(ImagingTransform, PushMovesContentWithinItsReach) {
  constexpr uint32_t kW = 20, kH = 14;
  Picture src(kW, kH, 4), dst(kW, kH, 4);
  src.fill([](uint32_t x, uint32_t y, uint32_t c) { return 10 * x + 3 * y + c; });
  const int32_t from[2] = {3, 6}, to[2] = {7, 6};
  ASSERT_NE(ISE3PushImage(src.data(), kW, kH, 4, src.pitch, dst.data(), from, to, 0), 0u);
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(dst.channel(7, 6, c), src.channel(3, 6, c));
  uint32_t moved = 0;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const double d = std::hypot(double(x) - 7, double(y) - 6);
      if (d >= 8) {
        for (uint32_t c = 0; c < 4; ++c)
          ASSERT_EQ(dst.channel(x, y, c), src.channel(x, y, c)) << x << "," << y;
      } else if (dst.channel(x, y, 0) != src.channel(x, y, 0)) {
        ++moved;
      }
      // The pattern grows with x: content pushed rightwards shows smaller values.
      EXPECT_LE(dst.channel(x, y, 0), src.channel(x, y, 0)) << x << "," << y;
    }
  EXPECT_GT(moved, 100u);
  EXPECT_TRUE(dst.paddingIntact());

  // A flat picture stays flat, whichever way and however far it is pushed.
  Picture flatSrc(kW, kH, 3), flatDst(kW, kH, 3);
  flatSrc.fill([](uint32_t, uint32_t, uint32_t c) { return 90 + c; });
  const int32_t far[2] = {-40, 100}, near[2] = {5, 5};
  ASSERT_NE(ISE3PushImage(flatSrc.data(), kW, kH, 3, flatSrc.pitch, flatDst.data(), far, near, 0),
            0u);
  EXPECT_TRUE(samePixels(flatSrc, flatDst));
}

}  // namespace
}  // namespace rvl::test
