// The perspective warp of a quadrilateral and the flips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "external/imaging/library.h"
#include "external/imaging/warp.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

using Corner = std::array<int32_t, 2>;
using Quad = std::array<Corner, 4>;

class ImagingWarp : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

// 40 x 30 pixels whose first two channels say where a sample came from (6x and 8y), with
// the blue and alpha of the test pattern.
Picture ramps(uint32_t bpp = 4) {
  Picture p(40, 30, bpp);
  p.fill([](uint32_t x, uint32_t y, uint32_t c) { return c == 0 ? 6 * x : c == 1 ? 8 * y : c == 2 ? (x * y) & 255 : 200u; });
  return p;
}

uint32_t warp(Picture& src, Picture& dst, const Quad& s, const Quad& d, uint32_t mode = 2) {
  return IS3PolygonWarpImage(src.data(), src.width, src.height, src.pitch, dst.data(), dst.width, dst.height, dst.pitch,
                             s[0].data(), s[1].data(), s[2].data(), s[3].data(), d[0].data(), d[1].data(), d[2].data(),
                             d[3].data(), src.bytesPerPixel * 8, 0, 0, mode);
}

// The corners of the rectangle left..right × top..bottom in the engine's order:
// bottom-left, top-left, top-right, bottom-right.
Quad rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {Corner{left, bottom}, Corner{left, top}, Corner{right, top}, Corner{right, bottom}};
}

// Every pixel of dst: whether it still holds the marker value 0xEE in every channel.
bool untouched(Picture& p, uint32_t x, uint32_t y) {
  for (uint32_t c = 0; c < p.bytesPerPixel; ++c)
    if (p.channel(x, y, c) != 0xEE) return false;
  return true;
}

Picture marked(uint32_t w, uint32_t h, uint32_t bpp = 4) {
  Picture p(w, h, bpp);
  p.fill([](uint32_t, uint32_t, uint32_t) { return 0xEE; });
  return p;
}

// Moves of whole pixels: the same corners copy the quadrilateral exactly, a shifted one
// lands shifted, mirrored corners mirror it; pixels outside keep their values.
TEST_F(ImagingWarp, WholePixelMovesAreExact) {
  struct Case {
    const char* name;
    Quad s, d;
    std::function<bool(int x, int y, int& sx, int& sy)> source;  // false: not covered
  };
  const Case cases[] = {
      {"same corners", rectangle(5, 4, 30, 20), rectangle(5, 4, 30, 20),
       [](int x, int y, int& sx, int& sy) {
         sx = x;
         sy = y;
         return x >= 5 && x <= 30 && y >= 4 && y <= 20;
       }},
      {"shifted", rectangle(0, 0, 20, 10), rectangle(13, 17, 33, 27),
       [](int x, int y, int& sx, int& sy) {
         sx = x - 13;
         sy = y - 17;
         return x >= 13 && x <= 33 && y >= 17 && y <= 27;
       }},
      {"mirrored", rectangle(0, 0, 39, 29), rectangle(39, 0, 0, 29),
       [](int x, int y, int& sx, int& sy) {
         sx = 39 - x;
         sy = y;
         return true;
       }},
      {"half turn", rectangle(0, 0, 39, 29), rectangle(39, 29, 0, 0),
       [](int x, int y, int& sx, int& sy) {
         sx = 39 - x;
         sy = 29 - y;
         return true;
       }},
  };
  for (uint32_t bpp : {1u, 3u, 4u})
    for (const Case& c : cases)
      for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << c.name << " bpp " << bpp << " mode " << mode);
        Picture src = ramps(bpp), dst = marked(40, 30, bpp);
        ASSERT_NE(warp(src, dst, c.s, c.d, mode), 0u);
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 40; ++x) {
            int sx = 0, sy = 0;
            if (!c.source(x, y, sx, sy)) {
              ASSERT_TRUE(untouched(dst, x, y)) << x << "," << y;
              continue;
            }
            for (uint32_t ch = 0; ch < bpp; ++ch)
              ASSERT_EQ(dst.channel(x, y, ch), src.channel(sx, sy, ch)) << x << "," << y << " channel " << ch;
          }
        EXPECT_TRUE(dst.paddingIntact());
      }
}

// The source square drawn twice as large: pixel (x, y) shows the source point (x / 2, y / 2),
// halfway between pixels at odd positions; the ramps are linear, so the samples are exact.
TEST_F(ImagingWarp, EnlargingInterpolates) {
  Picture src = ramps(), dst = marked(40, 30);
  ASSERT_NE(warp(src, dst, rectangle(0, 0, 10, 10), rectangle(0, 0, 20, 20)), 0u);
  for (uint32_t y = 0; y <= 20; ++y)
    for (uint32_t x = 0; x <= 20; ++x) {
      ASSERT_EQ(dst.channel(x, y, 0), 3 * x) << x << "," << y;
      ASSERT_EQ(dst.channel(x, y, 1), 4 * y);
      ASSERT_EQ(dst.channel(x, y, 3), 200u);
    }
  EXPECT_TRUE(untouched(dst, 21, 5));
  EXPECT_TRUE(untouched(dst, 5, 21));
}

// A true perspective against an independent homography: the one that takes the four
// source corners to the destination corners, solved as an 8 x 8 linear system
// (Gaussian elimination) and inverted. Every covered pixel shows the inverse point
// (within the rounding of the ramps), every pixel whose inverse point lies inside the
// source rectangle (by a margin) is covered, and no other pixel is.
TEST_F(ImagingWarp, PerspectiveFollowsTheHomography) {
  const Quad s = rectangle(0, 0, 39, 29);
  const Quad d = {Corner{6, 27}, Corner{2, 3}, Corner{37, 9}, Corner{30, 22}};
  // h maps destination to source: solve for the 8 unknowns of
  // sx = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), sy = (h3 x + h4 y + h5) / (same).
  double a[8][9] = {};
  for (int i = 0; i < 4; ++i) {
    const double x = d[i][0], y = d[i][1], u = s[i][0], v = s[i][1];
    const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    std::copy(r1, r1 + 9, a[2 * i]);
    std::copy(r2, r2 + 9, a[2 * i + 1]);
  }
  for (int c = 0; c < 8; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 8; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    for (int r = 0; r < 8; ++r)
      if (r != c) {
        const double f = a[r][c] / a[c][c];
        for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
      }
  }
  double h[8];
  for (int i = 0; i < 8; ++i) h[i] = a[i][8] / a[i][i];

  Picture src = ramps(), dst = marked(40, 30);
  ASSERT_NE(warp(src, dst, s, d), 0u);
  int covered = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const double w = h[6] * x + h[7] * y + 1;
      const double sx = (h[0] * x + h[1] * y + h[2]) / w, sy = (h[3] * x + h[4] * y + h[5]) / w;
      const bool inside = sx >= -1e-9 && sx <= 39 + 1e-9 && sy >= -1e-9 && sy <= 29 + 1e-9;
      const bool clearlyInside = sx > 1e-6 && sx < 39 - 1e-6 && sy > 1e-6 && sy < 29 - 1e-6;
      if (untouched(dst, x, y)) {
        ASSERT_FALSE(clearlyInside) << x << "," << y;
        continue;
      }
      ASSERT_TRUE(inside) << x << "," << y;
      ++covered;
      ASSERT_NEAR(dst.channel(x, y, 0), 6 * sx, 0.5 + 1e-6) << x << "," << y;
      ASSERT_NEAR(dst.channel(x, y, 1), 8 * sy, 0.5 + 1e-6) << x << "," << y;
    }
  EXPECT_GT(covered, 500);
  EXPECT_LE(covered, 40 * 30);
  // The corners land where they were sent.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dst.channel(d[i][0], d[i][1], 0), 6u * s[i][0]);
    EXPECT_EQ(dst.channel(d[i][0], d[i][1], 1), 8u * s[i][1]);
  }
}

// Nearest sampling copies source pixels only.
TEST_F(ImagingWarp, NearestCopiesSourcePixels) {
  Picture src = ramps(), dst = marked(40, 30);
  const Quad d = {Corner{6, 27}, Corner{2, 3}, Corner{37, 9}, Corner{30, 22}};
  ASSERT_NE(warp(src, dst, rectangle(0, 0, 39, 29), d, kWarpNearest), 0u);
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      if (untouched(dst, x, y)) continue;
      ASSERT_EQ(dst.channel(x, y, 0) % 6, 0u);
      ASSERT_EQ(dst.channel(x, y, 1) % 8, 0u);
      const uint32_t sx = dst.channel(x, y, 0) / 6, sy = dst.channel(x, y, 1) / 8;
      ASSERT_EQ(dst.channel(x, y, 2), src.channel(sx, sy, 2));
    }
}

// Folded and far-flung corners: no read outside the source, no write outside the
// destination (the sanitizers watch), no endless work.
TEST_F(ImagingWarp, FoldedAndFarCornersStayInside) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  const Quad cases[] = {
      {Corner{30, 25}, Corner{2, 3}, Corner{37, 20}, Corner{6, 4}},        // a bow tie
      {Corner{10, 10}, Corner{20, 2}, Corner{30, 10}, Corner{20, 5}},       // not convex
      {Corner{kMin, kMax}, Corner{kMin, kMin}, Corner{kMax, kMin}, Corner{kMax, kMax}},
      {Corner{-5, kMax}, Corner{3, -7}, Corner{kMax, 1}, Corner{kMin, kMin + 1}},
      {Corner{0, 1000000}, Corner{0, 0}, Corner{1, 0}, Corner{1000000, 1000000}},
  };
  for (const Quad& d : cases) {
    Picture src = ramps(), dst = marked(40, 30);
    ASSERT_NE(warp(src, dst, rectangle(0, 0, 39, 29), d), 0u);
    EXPECT_TRUE(dst.paddingIntact());
    // A non-convex source quadrilateral works the same way.
    Picture again = marked(40, 30);
    ASSERT_NE(warp(src, again, d, rectangle(0, 0, 39, 29)), 0u);
    EXPECT_TRUE(again.paddingIntact());
  }
}

// Degenerate quadrilaterals, null corners, formats, modes and overlap: 0 with
// kBadArgument and nothing written.
TEST_F(ImagingWarp, BadArgumentsFailAndTouchNothing) {
  const Quad good = rectangle(0, 0, 10, 10);
  const Quad degenerate[] = {
      {Corner{0, 0}, Corner{5, 5}, Corner{10, 10}, Corner{20, 20}},  // all on one line
      {Corner{0, 0}, Corner{5, 0}, Corner{10, 0}, Corner{7, 9}},     // three on one line
      {Corner{3, 3}, Corner{3, 3}, Corner{10, 0}, Corner{7, 9}},     // two in one place
      {Corner{4, 4}, Corner{4, 4}, Corner{4, 4}, Corner{4, 4}},
  };
  using Call = std::function<uint32_t(Picture&, Picture&)>;
  std::vector<std::pair<std::string, Call>> cases;
  for (const Quad& q : degenerate) {
    cases.emplace_back("degenerate destination", [q, good](Picture& s, Picture& d) { return warp(s, d, good, q); });
    cases.emplace_back("degenerate source", [q, good](Picture& s, Picture& d) { return warp(s, d, q, good); });
  }
  const int32_t c[2] = {1, 1};
  auto raw = [&](Picture& s, Picture& d, const int32_t* corner, uint32_t bits, uint32_t mode, const uint8_t* from) {
    return IS3PolygonWarpImage(from, s.width, s.height, s.pitch, d.data(), d.width, d.height, d.pitch, good[0].data(),
                               corner, good[2].data(), good[3].data(), good[0].data(), good[1].data(), good[2].data(),
                               good[3].data(), bits, 0, 0, mode);
  };
  cases.emplace_back("null corner", [&](Picture& s, Picture& d) { return raw(s, d, nullptr, 32, 2, s.data()); });
  cases.emplace_back("16 bits", [&](Picture& s, Picture& d) { return raw(s, d, c, 16, 2, s.data()); });
  cases.emplace_back("33 bits", [&](Picture& s, Picture& d) { return raw(s, d, c, 33, 2, s.data()); });
  cases.emplace_back("mode 3", [&](Picture& s, Picture& d) { return raw(s, d, c, 32, 3, s.data()); });
  cases.emplace_back("null source", [&](Picture& s, Picture& d) { return raw(s, d, c, 32, 2, nullptr); });
  cases.emplace_back("in place", [&](Picture&, Picture& d) { return raw(d, d, c, 32, 2, d.data()); });
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture src = ramps(), dst = marked(40, 30);
    const Picture before = dst;
    IS3Initialize(0);
    EXPECT_EQ(call(src, dst), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(dst.bytes, before.bytes);
  }
}

// ---- flips ----

TEST_F(ImagingWarp, FlipsMirrorEveryFormat) {
  for (uint32_t bpp : {1u, 2u, 3u, 4u, 8u})
    for (uint32_t w : {1u, 4u, 7u}) {
      SCOPED_TRACE(::testing::Message() << "bpp " << bpp << " width " << w);
      Picture p(w, 5, bpp);
      p.fill([](uint32_t x, uint32_t y, uint32_t c) { return 1000 * c + 31 * x + 7 * y + 1; });
      const Picture before = p;
      Picture original = p;
      ASSERT_NE(IS3HorizontalFlipImage(p.data(), w, 5, bpp, p.pitch), 0u);
      for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < w; ++x)
          for (uint32_t c = 0; c < p.channels(); ++c) ASSERT_EQ(p.channel(x, y, c), original.channel(w - 1 - x, y, c));
      EXPECT_TRUE(p.paddingIntact());
      ASSERT_NE(IS3HorizontalFlipImage(p.data(), w, 5, bpp, p.pitch), 0u);
      EXPECT_EQ(p.bytes, before.bytes) << "twice is the identity";
    }
  for (uint32_t h : {1u, 4u, 7u}) {
    SCOPED_TRACE(h);
    std::vector<uint8_t> rows(12 * h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 5 + 3);
    const std::vector<uint8_t> before = rows;
    ASSERT_NE(IS3VerticalFlipImage(rows.data(), 12, h), 0u);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t i = 0; i < 12; ++i) ASSERT_EQ(rows[y * 12 + i], before[(h - 1 - y) * 12 + i]);
  }
}

TEST_F(ImagingWarp, FlipsRefuseBadArguments) {
  std::vector<uint8_t> rows(48, 9);
  const std::vector<uint8_t> before = rows;
  const std::function<uint32_t()> calls[] = {
      [&] { return IS3HorizontalFlipImage(nullptr, 4, 3, 4, 16); },
      [&] { return IS3HorizontalFlipImage(rows.data(), 0, 3, 4, 16); },
      [&] { return IS3HorizontalFlipImage(rows.data(), 4, 0, 4, 16); },
      [&] { return IS3HorizontalFlipImage(rows.data(), 4, 3, 5, 20); },
      [&] { return IS3HorizontalFlipImage(rows.data(), 4, 3, 4, 15); },
      [&] { return IS3VerticalFlipImage(nullptr, 16, 3); },
      [&] { return IS3VerticalFlipImage(rows.data(), 0, 3); },
      [&] { return IS3VerticalFlipImage(rows.data(), 16, 0); },
  };
  for (const auto& call : calls) {
    IS3Initialize(0);
    EXPECT_EQ(call(), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(rows, before);
  }
}

}  // namespace
}  // namespace rvl::test
