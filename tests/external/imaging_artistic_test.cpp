// The artistic and edge calls of the imaging library: bad arguments, hand-worked values,
// and the oil paint against a direct count of every window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <vector>

#include "external/imaging/artistic.h"
#include "external/imaging/imaging.h"
#include "frame/allocator.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A picture of smooth ramps with some repeated values, so windows have ties.
Picture noise(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed, uint32_t pad = 6) {
  Picture p(w, h, bpp, pad);
  uint32_t v = seed * 2654435761u + 1;
  p.fill([&](uint32_t x, uint32_t y, uint32_t c) {
    v = v * 1664525u + 1013904223u;
    return ((x * 9 + y * 5 + c * 70) + (v >> 27)) & 255;
  });
  return p;
}

Picture flat(uint32_t w, uint32_t h, uint32_t bpp, std::vector<uint32_t> values, uint32_t pad = 6) {
  Picture p(w, h, bpp, pad);
  p.fill([&](uint32_t, uint32_t, uint32_t c) { return values[c]; });
  return p;
}

std::vector<uint32_t> pixel(Picture& p, uint32_t x, uint32_t y) {
  std::vector<uint32_t> v;
  for (uint32_t c = 0; c < p.bytesPerPixel; ++c) v.push_back(p.channel(x, y, c));
  return v;
}

using Call = std::function<uint32_t(Picture& src, Picture& dst)>;

TEST(ImagingArtistic, BadArgumentsFailAndTouchNothing) {
  auto oil = [](int32_t r, int32_t levels, uint32_t mode) -> Call {
    return [=](Picture& s, Picture& d) {
      return ISE3OilPaintRGB(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, r, levels, mode);
    };
  };
  const std::pair<const char*, Call> cases[] = {
      {"oil mode 4", oil(2, 8, 4)},
      {"oil null src",
       [](Picture& s, Picture& d) { return ISE3OilPaintRGB(nullptr, s.width, s.height, s.pitch, d.data(), d.pitch, 2, 8, 0); }},
      {"oil in place",
       [](Picture&, Picture& d) { return ISE3OilPaintRGB(d.data(), d.width, d.height, d.pitch, d.data(), d.pitch, 2, 8, 0); }},
      {"oil short pitch",
       [](Picture& s, Picture& d) { return ISE3OilPaintRGB(s.data(), s.width, s.height, s.width * 3 - 1, d.data(), d.pitch, 2, 8, 0); }},
      {"stipple dot style 8",
       [](Picture& s, Picture& d) { return ISE3Stipple(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 50, 8, 0); }},
      {"stipple dot style -1",
       [](Picture& s, Picture& d) { return ISE3Stipple(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 50, -1, 0); }},
      {"stipple ink style 2",
       [](Picture& s, Picture& d) { return ISE3Stipple(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 50, 0, 2); }},
      {"scribble style 5", [](Picture& s, Picture& d) { return ISE3Scribble(s.data(), s.width, s.height, d.data(), 5, 0, 50); }},
      {"scribble colour flag 2",
       [](Picture& s, Picture& d) { return ISE3Scribble(s.data(), s.width, s.height, d.data(), 0, 2, 50); }},
      {"scribble height 0", [](Picture& s, Picture& d) { return ISE3Scribble(s.data(), s.width, 0, d.data(), 0, 0, 50); }},
      {"crackle style 3",
       [](Picture& s, Picture& d) { return ISE3CrackleRGB(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 3, 50, 0); }},
      {"crackle raised flag -1",
       [](Picture& s, Picture& d) { return ISE3CrackleRGB(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 0, 50, -1); }},
      {"gauzy blur NaN",
       [](Picture& s, Picture& d) { return ISE3GauzyRGB(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, kNaN, 0.5, 0.5, 0); }},
      {"gauzy style 3",
       [](Picture& s, Picture& d) { return ISE3GauzyRGB(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 0.5, 0.5, 0.5, 3); }},
      {"halftone 1 byte per pixel",
       [](Picture&, Picture& d) { return ISE3HalftoneImage(d.data(), d.width, d.height, 1, d.pitch, 4, 0); }},
      {"halftone colour flag 2",
       [](Picture&, Picture& d) { return ISE3HalftoneImage(d.data(), d.width, d.height, 3, d.pitch, 4, 2); }},
      {"mosaic 2 bytes per pixel", [](Picture&, Picture& d) { return ISE3MosaicImage(d.data(), d.width, d.height, 2, d.pitch, 2); }},
      {"mosaic null", [](Picture&, Picture& d) { return ISE3MosaicImage(nullptr, d.width, d.height, 3, d.pitch, 2); }},
      {"bevel profile NaN",
       [](Picture&, Picture& d) { return ISE3ShadeBevelEdge(d.data(), d.width, d.height, d.pitch, 2, 3, 0, 100, 100, 0, kNaN, 100); }},
      {"bevel 1 byte per pixel",
       [](Picture&, Picture& d) { return ISE3ShadeBevelEdge(d.data(), d.width, d.height, d.pitch, 2, 1, 0, 100, 100, 0, 0, 100); }},
      {"emboss azimuth infinite",
       [](Picture& s, Picture& d) { return IS3EmbossRGB(s.data(), s.width, s.height, s.pitch, kInf, 1, 10, s.data(), s.pitch, d.data(), d.pitch); }},
      {"emboss elevation NaN",
       [](Picture& s, Picture& d) { return IS3EmbossRGB(s.data(), s.width, s.height, s.pitch, 1, kNaN, 10, s.data(), s.pitch, d.data(), d.pitch); }},
      {"emboss in place",
       [](Picture& s, Picture& d) { return IS3EmbossRGB(s.data(), s.width, s.height, s.pitch, 1, 1, 10, d.data(), d.pitch, d.data(), d.pitch); }},
      {"fingerprint period NaN",
       [](Picture& s, Picture& d) { return ISE3Fingerprint(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, kNaN, 2, 0); }},
      {"fingerprint soft flag 2",
       [](Picture& s, Picture& d) { return ISE3Fingerprint(s.data(), s.width, s.height, s.pitch, d.data(), d.pitch, 10, 2, 2); }},
      {"canny sigma NaN", [](Picture& s, Picture& d) { return ISE3CannyEdgeDetector(s.data(), s.width, s.height, d.data(), kNaN, 0.5, 0.2); }},
      {"canny low NaN", [](Picture& s, Picture& d) { return ISE3CannyEdgeDetector(s.data(), s.width, s.height, d.data(), 1, 0.5, kNaN); }},
      {"canny in place", [](Picture&, Picture& d) { return ISE3CannyEdgeDetector(d.data(), d.width, d.height, d.data(), 1, 0.5, 0.2); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture src = noise(7, 5, 3, 1), dst = noise(7, 5, 3, 2);
    const Picture srcBefore = src, dstBefore = dst;
    IS3Initialize(0);
    EXPECT_EQ(call(src, dst), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(src.bytes, srcBefore.bytes);
    EXPECT_EQ(dst.bytes, dstBefore.bytes);
  }
}

// The oil paint by its definition, window by window from scratch.
Picture oilReference(Picture& src, int32_t r, int32_t levels, uint32_t mode) {
  Picture out(src.width, src.height, 3);
  const int32_t w = int32_t(src.width), h = int32_t(src.height);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        std::vector<int64_t> count(static_cast<size_t>(levels)), sum(static_cast<size_t>(levels));
        for (int32_t dy = -r; dy <= r; ++dy)
          for (int32_t dx = -r; dx <= r; ++dx) {
            if ((mode & 1) && dx * dx + dy * dy > r * r) continue;
            if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
            const uint8_t* p = src.at(uint32_t(x + dx), uint32_t(y + dy));
            const int32_t key = (mode & 2) ? p[c] : (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8;
            const size_t bin = size_t(key * levels / 256);
            ++count[bin];
            sum[bin] += p[c];
          }
        const size_t best = size_t(std::max_element(count.begin(), count.end()) - count.begin());
        out.at(uint32_t(x), uint32_t(y))[c] = uint8_t((sum[best] + count[best] / 2) / count[best]);
      }
  return out;
}

TEST(ImagingArtistic, OilPaintMatchesDirectCount) {
  struct Case {
    uint32_t w, h;
    int32_t radius, levels;
    uint32_t mode;
    int32_t referenceRadius, referenceLevels;
  };
  const Case cases[] = {
      {23, 17, 1, 5, 0, 1, 5},      {23, 17, 3, 256, 0, 3, 256}, {23, 17, 3, 7, 1, 3, 7},
      {23, 17, 2, 9, 2, 2, 9},      {23, 17, 4, 16, 3, 4, 16},   {23, 17, 0, 0, 0, 1, 1},  // held to 1 and 1
      {9, 6, 100, 1000, 1, 32, 256},                                                        // held to 32 and 256
      {1, 1, 5, 8, 0, 5, 8},        {301, 460, 5, 64, 0, 5, 64},  // big enough to be split between threads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " r " << c.radius << " levels " << c.levels << " mode "
                                      << c.mode);
    Picture src = noise(c.w, c.h, 3, c.w + c.mode);
    Picture dst(c.w, c.h, 3);
    ASSERT_EQ(ISE3OilPaintRGB(src.data(), c.w, c.h, src.pitch, dst.data(), dst.pitch, c.radius, c.levels, c.mode), 1u);
    const Picture expected = oilReference(src, c.referenceRadius, c.referenceLevels, c.mode);
    for (uint32_t y = 0; y < c.h; ++y)
      ASSERT_EQ(0, std::memcmp(dst.at(0, y), const_cast<Picture&>(expected).at(0, y), c.w * 3)) << "row " << y;
    EXPECT_TRUE(dst.paddingIntact());
  }
  // Without room for the column histograms the square window slides as the others do.
  Picture src = noise(40, 30, 3, 5), dst(40, 30, 3);
  rvl::testing::failNthAllocation(2);
  ASSERT_EQ(ISE3OilPaintRGB(src.data(), 40, 30, src.pitch, dst.data(), dst.pitch, 3, 20, 0), 1u);
  rvl::testing::clearAllocationFaults();
  const Picture expected = oilReference(src, 3, 20, 0);
  EXPECT_EQ(dst.bytes, expected.bytes);
}

// Grey 128 in cells of 4: round(127 × 16 / 255) = 8 positions take ink, the four middle
// ones (distance² 2 in quarter pixels) and the first four of distance² 10 in reading order.
TEST(ImagingArtistic, HalftoneInkCoversTheDarkness) {
  Picture p = flat(16, 8, 4, {128, 128, 128, 77});
  ASSERT_EQ(ISE3HalftoneImage(p.data(), p.width, p.height, 4, p.pitch, 4, 0), 1u);
  const std::set<uint32_t> ink = {1, 2, 4, 5, 6, 7, 9, 10};
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint32_t v = ink.count((y % 4) * 4 + x % 4) ? 0 : 255;
      ASSERT_EQ(pixel(p, x, y), (std::vector<uint32_t>{v, v, v, 77})) << x << "," << y;
    }
  // Cells of one pixel (size 0 is held to 1), each channel on its own: 127 and below ink.
  Picture q(4, 1, 3);
  const uint32_t values[4][3] = {{0, 127, 128}, {255, 200, 60}, {127, 127, 127}, {128, 129, 126}};
  q.fill([&](uint32_t x, uint32_t, uint32_t c) { return values[x][c]; });
  ASSERT_EQ(ISE3HalftoneImage(q.data(), 4, 1, 3, q.pitch, 0, 1), 1u);
  for (uint32_t x = 0; x < 4; ++x)
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(q.channel(x, 0, c), values[x][c] <= 127 ? 0u : 255u) << x << " " << c;
}

// Means of 2 × 2 cells (and the cut ones at the edges), rounded half up.
TEST(ImagingArtistic, MosaicMeansHandChecked) {
  Picture p(5, 3, 1);
  p.fill([](uint32_t x, uint32_t y, uint32_t) { return (x + 5 * y) * 10 + (x == 0 && y == 0 ? 2 : 0); });
  const Picture before = p;
  ASSERT_EQ(ISE3MosaicImage(p.data(), 5, 3, 1, p.pitch, 2), 1u);
  const uint32_t expected[3][5] = {{31, 31, 50, 50, 65}, {31, 31, 50, 50, 65}, {105, 105, 125, 125, 140}};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(p.channel(x, y, 0), expected[y][x]) << x << "," << y;
  Picture same = before;
  ASSERT_EQ(ISE3MosaicImage(same.data(), 5, 3, 1, same.pitch, 1), 1u);
  EXPECT_EQ(same.bytes, before.bytes);
  // A cell larger than the picture (held to its longer side): the whole mean, 1052 / 15.
  ASSERT_EQ(ISE3MosaicImage(same.data(), 5, 3, 1, same.pitch, 1 << 30), 1u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(same.channel(x, y, 0), 70u);
  EXPECT_TRUE(same.paddingIntact());
}

TEST(ImagingArtistic, StippleDots) {
  auto stipple = [](Picture& src, int32_t density, int32_t dot, int32_t ink) {
    Picture dst(src.width, src.height, 3);
    EXPECT_EQ(ISE3Stipple(src.data(), src.width, src.height, src.pitch, dst.data(), dst.pitch, density, dot, ink), 1u);
    return dst;
  };
  // Density 0, or a white picture: paper only.
  Picture grey = flat(9, 7, 3, {90, 90, 90});
  Picture none = stipple(grey, 0, 0, 0);
  Picture white = flat(9, 7, 3, {255, 255, 255});
  Picture paper = stipple(white, 100, 2, 1);
  for (uint32_t y = 0; y < 7; ++y)
    for (uint32_t x = 0; x < 9; ++x) {
      ASSERT_EQ(pixel(none, x, y), (std::vector<uint32_t>{255, 255, 255}));
      ASSERT_EQ(pixel(paper, x, y), (std::vector<uint32_t>{255, 255, 255}));
    }
  // Black at full density: every 4 × 4 cell holds the round dot of 12 pixels (no corners).
  Picture black = flat(8, 8, 3, {0, 0, 0});
  Picture dots = stipple(black, 100, 3, 0);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const bool corner = (x % 4 == 0 || x % 4 == 3) && (y % 4 == 0 || y % 4 == 3);
      ASSERT_EQ(dots.channel(x, y, 1), corner ? 255u : 0u) << x << "," << y;
    }
  // Coloured ink: brightness 91 of (50, 100, 150) at density 100 inks every cell in its own
  // colour.
  Picture colour = flat(6, 4, 3, {50, 100, 150});
  Picture inked = stipple(colour, 100, 0, 1);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(pixel(inked, x, y), (std::vector<uint32_t>{50, 100, 150}));
  // A quarter dark at density 50: about a quarter of the cells, the same ones every time.
  Picture light = flat(200, 200, 3, {191, 191, 191});
  Picture once = stipple(light, 50, 0, 0), again = stipple(light, 50, 0, 0);
  EXPECT_EQ(once.bytes, again.bytes);
  size_t count = 0;
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 200; ++x) count += once.channel(x, y, 0) == 0;
  EXPECT_NEAR(double(count) / 40000, 0.25, 0.02);
}

// A black picture at full amount strokes every 3 × 3 cell: horizontal strokes of 9 pixels
// through the centre rows 1, 4, 7 join into full rows; vertical ones into full columns.
TEST(ImagingArtistic, ScribbleStrokes) {
  Picture black = flat(9, 9, 3, {0, 0, 0}, 0);
  for (int32_t style : {1, 2}) {
    Picture dst(9, 9, 3, 0);
    ASSERT_EQ(ISE3Scribble(black.data(), 9, 9, dst.data(), style, 0, 100), 1u);
    for (uint32_t y = 0; y < 9; ++y)
      for (uint32_t x = 0; x < 9; ++x) {
        const uint32_t along = style == 1 ? y : x;
        ASSERT_EQ(dst.channel(x, y, 0), along % 3 == 1 ? 0u : 255u) << style << ": " << x << "," << y;
      }
  }
  // Coloured ink takes the centre pixel's colour; amount 0 leaves white paper.
  Picture colour = flat(6, 3, 3, {20, 40, 60}, 0);
  Picture dst(6, 3, 3, 0);
  ASSERT_EQ(ISE3Scribble(colour.data(), 6, 3, dst.data(), 3, 1, 100), 1u);
  EXPECT_EQ(pixel(dst, 1, 1), (std::vector<uint32_t>{20, 40, 60}));
  EXPECT_EQ(pixel(dst, 2, 0), (std::vector<uint32_t>{20, 40, 60}));  // the rising diagonal
  ASSERT_EQ(ISE3Scribble(colour.data(), 6, 3, dst.data(), 0, 0, 0), 1u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(pixel(dst, x, y), (std::vector<uint32_t>{255, 255, 255}));
}

// Straight cracks (style 2) on white, cells of 6: crack half-width 0.59375. A pixel
// centre 0.5 from a grid line is covered 0.59375: 255 × (1 − 0.7 × 0.59375) = 149.02; from
// 1.5 on nothing. Raised tiles also take 0.8 + 0.2 × e / 1.5 there: 129.14.
TEST(ImagingArtistic, CrackleHandChecked) {
  Picture white = flat(12, 12, 3, {255, 255, 255});
  struct Spot {
    uint32_t x, y, flat, raised;
  };
  const Spot spots[] = {{0, 3, 149, 129}, {5, 5, 149, 129}, {1, 3, 255, 255}, {3, 3, 255, 255}, {6, 9, 149, 129}};
  for (int32_t raised : {0, 1}) {
    Picture dst(12, 12, 3);
    ASSERT_EQ(ISE3CrackleRGB(white.data(), 12, 12, white.pitch, dst.data(), dst.pitch, 2, 0, raised), 1u);
    for (const Spot& s : spots)
      EXPECT_EQ(pixel(dst, s.x, s.y), std::vector<uint32_t>(3, raised ? s.raised : s.flat)) << s.x << "," << s.y;
  }
  // The cell networks only darken, and crack a part of the picture.
  Picture src = noise(64, 48, 3, 9);
  for (int32_t style : {0, 1}) {
    Picture dst(64, 48, 3);
    ASSERT_EQ(ISE3CrackleRGB(src.data(), 64, 48, src.pitch, dst.data(), dst.pitch, style, 20, 0), 1u);
    size_t darker = 0;
    for (uint32_t y = 0; y < 48; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        for (uint32_t c = 0; c < 3; ++c) ASSERT_LE(dst.channel(x, y, c), src.channel(x, y, c));
        darker += dst.channel(x, y, 0) < src.channel(x, y, 0);
      }
    EXPECT_GT(darker, 64u * 48 / 20);
    EXPECT_LT(darker, 64u * 48 / 2);
  }
}

// A flat picture blurs to itself: c = g = 100. Screen 255 − 155² / 255 = 160.78, with full
// haze + (255 − 160.78) / 2 = 207.9; lighten keeps 100; soft light 0.34074 × 255 = 86.89.
TEST(ImagingArtistic, GauzyHandChecked) {
  struct Case {
    double mix, haze;
    int32_t style;
    uint32_t expected;
  };
  const Case cases[] = {{1, 0, 0, 161}, {1, 1, 0, 208}, {1, 0, 1, 100}, {1, 0, 2, 87}, {0, 1, 1, 178}};
  for (const Case& c : cases) {
    Picture src = flat(10, 8, 3, {100, 100, 100}), dst(10, 8, 3);
    ASSERT_EQ(ISE3GauzyRGB(src.data(), 10, 8, src.pitch, dst.data(), dst.pitch, 0.5, c.mix, c.haze, c.style), 1u);
    EXPECT_EQ(pixel(dst, 4, 3), std::vector<uint32_t>(3, c.expected)) << c.style << " " << c.mix << " " << c.haze;
  }
  // No mix and no haze: the picture as it was.
  Picture src = noise(10, 8, 3, 3), dst(10, 8, 3);
  ASSERT_EQ(ISE3GauzyRGB(src.data(), 10, 8, src.pitch, dst.data(), dst.pitch, 1, 0, 0, 0), 1u);
  for (uint32_t y = 0; y < 8; ++y) EXPECT_EQ(0, std::memcmp(dst.at(0, y), src.at(0, y), 30));
}

// Grey 100 lit from straight above (angle 64 of 256 is 90°): the top band blends towards
// white, the bottom one towards black, the sides (f = ±cos 90° ≈ 6e−17) keep their value.
TEST(ImagingArtistic, BevelHandChecked) {
  struct Case {
    double profile, depth;
    uint32_t top0, top1, bottom0, bottom1;
  };
  const Case cases[] = {{0, 50, 178, 178, 50, 50}, {64, 100, 255, 178, 0, 50}};
  for (const Case& c : cases) {
    Picture p = flat(10, 6, 4, {100, 100, 100, 77});
    ASSERT_EQ(ISE3ShadeBevelEdge(p.data(), 10, 6, p.pitch, 2, 4, 0, 255, 255, 64, c.profile, c.depth), 1u);
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 10; ++x) {
        const uint32_t t = std::min({x, y, 9 - x, 5 - y});
        uint32_t v = 100;
        if (t < 2 && y == t) v = t == 0 ? c.top0 : c.top1;
        if (t < 2 && y != t && 5 - y == t) v = t == 0 ? c.bottom0 : c.bottom1;
        ASSERT_EQ(pixel(p, x, y), (std::vector<uint32_t>{v, v, v, 77})) << x << "," << y << " profile " << c.profile;
      }
  }
  Picture p = noise(10, 6, 3, 4);
  const Picture before = p;
  ASSERT_EQ(ISE3ShadeBevelEdge(p.data(), 10, 6, p.pitch, 0, 3, 0, 255, 255, 64, 0, 100), 1u);
  EXPECT_EQ(p.bytes, before.bytes);
}

// A flat height plane keeps v × sin(elevation). A ramp of 10 levels a pixel at depth 255
// slopes 10 / 8 × 8 = 10 pixels a pixel: lit from the left at 45° the shade is
// (10 + 1) / √2 / √101 = 0.77397 (200 → 155); at the left edge the one-sided slope is 5:
// (5 + 1) / √2 / √26 = 0.83205 (166); lit from the right it faces away (0).
TEST(ImagingArtistic, EmbossHandChecked) {
  Picture heights(8, 3, 1);
  Picture colour = flat(8, 3, 3, {200, 200, 200});
  heights.fill([](uint32_t, uint32_t, uint32_t) { return 90u; });
  Picture dst(8, 3, 3);
  ASSERT_EQ(IS3EmbossRGB(heights.data(), 8, 3, heights.pitch, 1.0, std::numbers::pi / 6, 40, colour.data(),
                         colour.pitch, dst.data(), dst.pitch),
            1u);
  EXPECT_EQ(pixel(dst, 3, 1), std::vector<uint32_t>(3, 100));
  heights.fill([](uint32_t x, uint32_t, uint32_t) { return x * 10; });
  ASSERT_EQ(IS3EmbossRGB(heights.data(), 8, 3, heights.pitch, std::numbers::pi, std::numbers::pi / 4, 255,
                         colour.data(), colour.pitch, dst.data(), dst.pitch),
            1u);
  EXPECT_EQ(pixel(dst, 3, 1), std::vector<uint32_t>(3, 155));
  EXPECT_EQ(pixel(dst, 0, 2), std::vector<uint32_t>(3, 166));
  ASSERT_EQ(IS3EmbossRGB(heights.data(), 8, 3, heights.pitch, 0, std::numbers::pi / 4, 255, colour.data(),
                         colour.pitch, dst.data(), dst.pitch),
            1u);
  EXPECT_EQ(pixel(dst, 3, 1), std::vector<uint32_t>(3, 0));
}

// White has no ridges and black is all ridge; mid grey inks about half; the ridges bend
// with the picture when warped.
TEST(ImagingArtistic, FingerprintRidges) {
  auto ridges = [](Picture& src, double period, int32_t warp, int32_t soft) {
    Picture dst(src.width, src.height, 1);
    EXPECT_EQ(ISE3Fingerprint(src.data(), src.width, src.height, src.pitch, dst.data(), dst.pitch, period, warp, soft),
              1u);
    return dst;
  };
  auto inkShare = [](Picture& p) {
    size_t n = 0;
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x) n += p.channel(x, y, 0) == 0;
    return double(n) / (p.width * p.height);
  };
  Picture white = flat(120, 100, 1, {255}), black = flat(120, 100, 1, {0}), grey = flat(120, 100, 1, {128});
  Picture onWhite = ridges(white, 20, 3, 0), onBlack = ridges(black, 20, 3, 0), onGrey = ridges(grey, 0, 0, 0);
  EXPECT_EQ(inkShare(onWhite), 0.0);
  EXPECT_GT(inkShare(onBlack), 0.99);
  EXPECT_NEAR(inkShare(onGrey), 0.5, 0.05);
  Picture soft = ridges(grey, 0, 0, 1);
  std::set<uint32_t> levels;
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 120; ++x) levels.insert(soft.channel(x, y, 0));
  EXPECT_GT(levels.size(), 20u);  // a ramp between ink and paper
  Picture ramp(120, 100, 1);
  ramp.fill([](uint32_t x, uint32_t, uint32_t) { return x * 2; });
  EXPECT_NE(ridges(ramp, 30, 0, 0).bytes, ridges(ramp, 30, 20, 0).bytes);
}

// A vertical step is one edge a pixel wide down its darker side; a weak step alone is no
// edge, but joined to a strong one it is kept; a flat picture has none.
TEST(ImagingArtistic, CannyStepEdges) {
  auto edges = [](Picture& src, double high, double low) {
    Picture dst(src.width, src.height, 1, 0);
    EXPECT_EQ(ISE3CannyEdgeDetector(src.data(), src.width, src.height, dst.data(), 1.0, high, low), 1u);
    return dst;
  };
  Picture step(32, 24, 1, 0);
  step.fill([](uint32_t x, uint32_t, uint32_t) { return x < 16 ? 0u : 200u; });
  Picture one = edges(step, 0.5, 0.2);
  const uint32_t column = one.channel(15, 0, 0) ? 15 : 16;  // the two sides are level but for rounding
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(one.channel(x, y, 0), x == column ? 255u : 0u) << x << "," << y;
  // A strong step at x = 8 | 9 and a weak one (60 against 200) at 23 | 24, apart.
  Picture two(32, 24, 1, 0);
  two.fill([](uint32_t x, uint32_t, uint32_t) { return x < 9 ? 0u : x < 24 ? 200u : 140u; });
  Picture apart = edges(two, 0.5, 0.2);
  Picture lower = edges(two, 0.25, 0.2);  // now strong enough on its own
  for (uint32_t y = 0; y < 24; ++y) {
    ASSERT_EQ(apart.channel(8, y, 0) | apart.channel(9, y, 0), 255u) << y;
    ASSERT_EQ(apart.channel(23, y, 0) | apart.channel(24, y, 0), 0u) << y;
    ASSERT_EQ(lower.channel(23, y, 0) | lower.channel(24, y, 0), 255u) << y;
  }
  // One step fading from 200 at the top to 60 at the bottom: strong above, weak below,
  // joined down the column and kept whole.
  Picture joined(32, 24, 1, 0);
  joined.fill([](uint32_t x, uint32_t y, uint32_t) { return x < 16 ? 0u : 200u - 140u * y / 23u; });
  Picture kept = edges(joined, 0.5, 0.2);
  for (uint32_t y = 0; y < 24; ++y) ASSERT_EQ(kept.channel(15, y, 0) | kept.channel(16, y, 0), 255u) << y;
  Picture level = flat(16, 16, 1, {77}, 0);
  Picture none = edges(level, 0.5, 0.2);
  EXPECT_TRUE(std::all_of(none.bytes.begin(), none.bytes.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace rvl::test
