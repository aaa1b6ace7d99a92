#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "external/imaging/library.h"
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
