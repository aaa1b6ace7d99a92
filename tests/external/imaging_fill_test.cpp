// Flood fill, colour-match masks and colour replacement: hand-drawn pictures, a gradient
// cut by the squared distance, the fill colour inside its own tolerance, and random
// pictures against a plain breadth-first flood.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "external/imaging/fill.h"
#include "external/imaging/library.h"
#include "frame/allocator.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingFill : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { IS3Initialize(0); }
  void TearDown() override { rvl::testing::clearAllocationFaults(); }
};

// The colours of the drawings, packed red | green << 8 | blue << 16; a grey picture holds
// the low byte. Alpha is kAlpha everywhere and must stay so.
constexpr uint32_t kDot = 0x1E140A;   // '.'
constexpr uint32_t kWall = 0x3264C8;  // '#'
constexpr uint32_t kFill = 0x030201;  // '*'
constexpr uint8_t kAlpha = 77;

uint32_t colourOf(char symbol) { return symbol == '#' ? kWall : symbol == '*' ? kFill : kDot; }

Picture draw(const std::vector<std::string>& rows, uint32_t bpp) {
  Picture p(uint32_t(rows[0].size()), uint32_t(rows.size()), bpp);
  p.fill([&](uint32_t x, uint32_t y, uint32_t c) -> uint32_t {
    return c == 3 ? kAlpha : (colourOf(rows[y][x]) >> (8 * c)) & 0xFF;
  });
  return p;
}

// The picture as symbols ('?' for a colour of none of them, '!' for a changed alpha).
std::vector<std::string> symbols(Picture& p) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < p.height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < p.width; ++x) {
      char s = '?';
      for (char candidate : {'.', '#', '*'}) {
        bool same = true;
        for (uint32_t c = 0; c < std::min(p.bytesPerPixel, 3u); ++c)
          same &= p.channel(x, y, c) == ((colourOf(candidate) >> (8 * c)) & 0xFF);
        if (same) s = candidate;
      }
      if (p.bytesPerPixel == 4 && p.channel(x, y, 3) != kAlpha) s = '!';
      row += s;
    }
    rows.push_back(row);
  }
  return rows;
}

uint32_t flood(Picture& p, int32_t x, int32_t y, uint32_t colour, uint32_t tolerance) {
  return IS3FloodFillImage(p.data(), p.width, p.height, p.bytesPerPixel, p.pitch, x, y, colour, tolerance, 1);
}

// Two regions of one colour parted by a wall: the fill takes the clicked one, the replace
// both; the wall and the padding stay.
TEST_P(ImagingFill, ConnectedFillTakesOneSideAndReplaceBoth) {
  const std::vector<std::string> rows = {"...#....", "...#....", "...#...."};
  Picture p = draw(rows, GetParam());
  ASSERT_EQ(flood(p, 1, 2, kFill, 0), 1u);
  EXPECT_EQ(symbols(p), (std::vector<std::string>{"***#....", "***#....", "***#...."}));
  Picture q = draw(rows, GetParam());
  ASSERT_EQ(IS3ColorReplaceImage(q.data(), q.width, q.height, q.bytesPerPixel, q.pitch, kDot, kFill, 0, 0), 1u);
  EXPECT_EQ(symbols(q), (std::vector<std::string>{"***#****", "***#****", "***#****"}));
  EXPECT_TRUE(p.paddingIntact());
  EXPECT_TRUE(q.paddingIntact());
}

// Regions are 4-connected (corners do not join), wind back past the rows they came from,
// and take pixels that already hold the fill colour (and so do not match) as walls.
TEST_P(ImagingFill, RegionsJoinByEdgesAndTurnBack) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> after;  // filled from (0, 0)
  };
  const Case cases[] = {
      {{"..#.", ".#..", "#..."}, {"**#.", "*#..", "#..."}},
      {{".#.", ".#.", "..."}, {"*#*", "*#*", "***"}},
      // Round a spiral to its dead end; the walled-in pixel at (2, 4) stays.
      {{".......", "######.", ".....#.", ".###.#.", ".#.#.#.", ".#####.", "......."},
       {"*******", "######*", "*****#*", "*###*#*", "*#.#*#*", "*#####*", "*******"}},
      {{"..*..", "..*.."}, {"***..", "***.."}},
  };
  for (const Case& c : cases) {
    Picture p = draw(c.before, GetParam());
    ASSERT_EQ(flood(p, 0, 0, kFill, 0), 1u);
    EXPECT_EQ(symbols(p), c.after) << c.before[0];
  }
}

INSTANTIATE_TEST_SUITE_P(PixelSizes, ImagingFill, ::testing::Values(1u, 3u, 4u));

// A red ramp 0, 10, .. 100 from the left: the fill stops where the squared distance to
// the seed passes the tolerance.
TEST(ImagingFillDistance, ToleranceIsTheSquaredColourDistance) {
  auto ramp = [] {
    Picture p(11, 1, 3);
    p.fill([](uint32_t x, uint32_t, uint32_t c) { return c == 0 ? 10 * x : 0u; });
    return p;
  };
  struct Case {
    int32_t seed;
    uint32_t tolerance;
    uint32_t first, last;  // the filled columns
  };
  const Case cases[] = {{0, 2500, 0, 5}, {0, 2499, 0, 4}, {5, 400, 3, 7}, {5, 399, 4, 6}, {0, 0, 0, 0},
                        {10, kWholeColourRange, 0, 10}};
  for (const Case& c : cases) {
    Picture p = ramp();
    ASSERT_EQ(IS3FloodFillImage(p.data(), p.width, 1, 3, p.pitch, c.seed, 0, 0x00FF00, c.tolerance, 1), 1u);
    for (uint32_t x = 0; x < p.width; ++x)
      EXPECT_EQ(p.channel(x, 0, 1), (x >= c.first && x <= c.last) ? 255u : 0u)
          << "seed " << c.seed << " tolerance " << c.tolerance << " x " << x;
  }
  // All three channels count: (30, 40, 0) lies 2500 from black, (30, 40, 1) 2501.
  Picture p(3, 1, 3);
  const uint8_t bytes[9] = {0, 0, 0, 30, 40, 0, 30, 40, 1};
  std::copy(bytes, bytes + 9, p.data());
  ASSERT_EQ(IS3ColorReplaceImage(p.data(), 3, 1, 3, p.pitch, 0, 0xFFFFFF, 2500, 0), 1u);
  EXPECT_EQ((std::vector<int>(p.data(), p.data() + 9)), (std::vector<int>{255, 255, 255, 255, 255, 255, 30, 40, 1}));
}

// A fill colour that itself lies within the tolerance: the region is still filled once and
// the fill stops at the first colour outside. The exact colour over its own exact region
// changes nothing.
TEST(ImagingFillDistance, FillColourInsideTheTolerance) {
  Picture p(8, 2, 4);
  const uint8_t greys[8] = {100, 100, 104, 104, 100, 100, 200, 100};
  p.fill([&](uint32_t x, uint32_t, uint32_t c) -> uint32_t { return c == 3 ? 9 : greys[x]; });
  ASSERT_EQ(IS3FloodFillImage(p.data(), 8, 2, 4, p.pitch, 0, 1, 0x666666, 75, 1), 1u);  // 3 * 4^2 = 48 <= 75
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(p.channel(x, y, 0), x < 6 ? 0x66u : greys[x]) << x << "," << y;
      EXPECT_EQ(p.channel(x, y, 3), 9u);
    }
  const std::vector<uint8_t> before = p.bytes;
  ASSERT_EQ(IS3FloodFillImage(p.data(), 8, 2, 4, p.pitch, 6, 0, 0xC8C8C8, 0, 1), 1u);
  EXPECT_EQ(p.bytes, before);
}

// The fill keeps alpha with fill 1 and makes the region opaque with fill 2 (also when the
// colour lies within the tolerance and the region is kept in a map); an RGB24 picture has
// no alpha to set.
TEST(ImagingFillDistance, FillFlagsDecideAlpha) {
  struct Case {
    uint32_t colour, tolerance, fill;
    std::vector<int> after;
  };
  const Case cases[] = {{0x0C0B0A, 0, 1, {10, 11, 12, 40, 10, 11, 12, 50, 9, 9, 9, 60}},
                        {0x0C0B0A, 0, 2, {10, 11, 12, 255, 10, 11, 12, 255, 9, 9, 9, 60}},
                        {0x030202, 3, 2, {2, 2, 3, 255, 2, 2, 3, 255, 9, 9, 9, 60}}};
  for (const Case& c : cases) {
    Picture p(3, 1, 4);
    const uint8_t bytes[12] = {1, 2, 3, 40, 1, 2, 3, 50, 9, 9, 9, 60};
    std::copy(bytes, bytes + 12, p.data());
    ASSERT_EQ(IS3FloodFillImage(p.data(), 3, 1, 4, p.pitch, 0, 0, c.colour, c.tolerance, c.fill), 1u);
    EXPECT_EQ((std::vector<int>(p.data(), p.data() + 12)), c.after) << c.fill;
  }
  Picture q(2, 1, 3);
  const uint8_t rgb[6] = {1, 2, 3, 9, 9, 9};
  std::copy(rgb, rgb + 6, q.data());
  ASSERT_EQ(IS3FloodFillImage(q.data(), 2, 1, 3, q.pitch, 0, 0, 0x0C0B0A, 0, 2), 1u);
  EXPECT_EQ((std::vector<int>(q.data(), q.data() + 6)), (std::vector<int>{10, 11, 12, 9, 9, 9}));
}

// Replace keeps alpha with flags 0 and makes the replaced pixels opaque with flags 2.
TEST(ImagingFillDistance, ReplaceFlagsDecideAlpha) {
  for (uint32_t flags : {0u, 2u}) {
    Picture p(2, 1, 4);
    const uint8_t bytes[8] = {1, 2, 3, 40, 9, 9, 9, 50};
    std::copy(bytes, bytes + 8, p.data());
    ASSERT_EQ(IS3ColorReplaceImage(p.data(), 2, 1, 4, p.pitch, 0x030201, 0x0C0B0A, 0, flags), 1u);
    EXPECT_EQ((std::vector<int>(p.data(), p.data() + 8)),
              (std::vector<int>{10, 11, 12, flags ? 255 : 40, 9, 9, 9, 50}));
  }
}

// Match masks: 1 on the matching pixels (all, or the connected region), 0 on the rest,
// whatever the mask held; the flags choose the compared channels.
TEST(ImagingFillMask, MatchMasksByModeAndChannels) {
  // Colours: a region of grey 50 at the left, a wall of 90, grey 52 at the right. Alpha
  // 200 everywhere but 10 in the right half.
  Picture p(6, 1, 4);
  const uint8_t grey[6] = {50, 50, 90, 52, 52, 50};
  const uint8_t alpha[6] = {200, 200, 200, 10, 10, 10};
  p.fill([&](uint32_t x, uint32_t, uint32_t c) -> uint32_t { return c == 3 ? alpha[x] : grey[x]; });
  struct Case {
    uint32_t tolerance, flags, mode;
    std::vector<int> mask;
  };
  const Case cases[] = {
      {0, 0x00ffffff, 0, {1, 1, 0, 0, 0, 1}},   {0, 0x00ffffff, 1, {1, 1, 0, 0, 0, 0}},
      {12, 0x00ffffff, 0, {1, 1, 0, 1, 1, 1}},  {11, 0x00ffffff, 0, {1, 1, 0, 0, 0, 1}},  // 3 * 2^2 = 12
      {0, 0x000000ff, 0, {1, 1, 0, 0, 0, 1}},   {4, 0x000000ff, 0, {1, 1, 0, 1, 1, 1}},   // red alone: 2^2
      {0, 0xff000000, 0, {1, 1, 1, 0, 0, 0}},   {0, 0xff000000, 1, {1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> mask(6, 7);
    ASSERT_EQ(IS3GetColorMatchMaskFromImage(p.data(), 6, 1, 4, p.pitch, mask.data(), 6, 0, 0, c.tolerance, c.flags,
                                            c.mode),
              1u);
    EXPECT_EQ(std::vector<int>(mask.begin(), mask.end()), c.mask)
        << "tolerance " << c.tolerance << " flags " << std::hex << c.flags << " mode " << c.mode;
  }
}

// Random pictures of a few colours against a breadth-first flood over the same distance:
// the fill (in place, and through the map when the colour matches), the connected mask
// and the every-match mask.
TEST(ImagingFillReference, RandomPicturesMatchABreadthFirstFlood) {
  std::mt19937 random(20240611);
  for (uint32_t bpp : {1u, 3u, 4u}) {
    for (int trial = 0; trial < 40; ++trial) {
      const uint32_t w = 1 + random() % 40, h = 1 + random() % 30;
      const uint8_t levels[3] = {20, 24, 200};
      Picture p(w, h, bpp);
      std::vector<uint8_t> kind(size_t(w) * h);
      for (uint8_t& k : kind) k = uint8_t(random() % 5 < 3 ? 0 : 1 + random() % 2);
      p.fill([&](uint32_t x, uint32_t y, uint32_t c) -> uint32_t {
        return c == 3 ? 99 : levels[kind[size_t(y) * w + x]] + (c == 1 ? 1 : 0);
      });
      const int32_t sx = int32_t(random() % w), sy = int32_t(random() % h);
      const uint32_t tolerance = random() % 2 ? 0 : 60;  // 60 joins 20 and 24 (3 * 4^2 = 48)
      const uint32_t channels = bpp == 1 ? 1 : 3;
      auto distance = [&](uint32_t x, uint32_t y) {
        uint32_t sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
          const int d = int(p.channel(x, y, c)) - int(p.channel(uint32_t(sx), uint32_t(sy), c));
          sum += uint32_t(d * d);
        }
        return sum;
      };
      std::vector<uint8_t> region(size_t(w) * h, 0), matches(size_t(w) * h, 0);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) matches[size_t(y) * w + x] = distance(x, y) <= tolerance;
      std::deque<std::pair<int32_t, int32_t>> queue{{sx, sy}};
      region[size_t(sy) * w + sx] = 1;
      while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= int32_t(w) || n[1] >= int32_t(h)) continue;
          const size_t i = size_t(n[1]) * w + size_t(n[0]);
          if (!region[i] && matches[i]) {
            region[i] = 1;
            queue.push_back({n[0], n[1]});
          }
        }
      }
      const std::string where = "bpp " + std::to_string(bpp) + " trial " + std::to_string(trial);

      std::vector<uint8_t> mask(size_t(w) * h, 9);
      ASSERT_EQ(IS3GetColorMatchMaskFromImage(p.data(), w, h, bpp, p.pitch, mask.data(), w, sx, sy, tolerance,
                                              0x00ffffff, 1),
                1u);
      EXPECT_EQ(mask, region) << where;
      ASSERT_EQ(IS3GetColorMatchMaskFromImage(p.data(), w, h, bpp, p.pitch, mask.data(), w, sx, sy, tolerance,
                                              0x00ffffff, 0),
                1u);
      EXPECT_EQ(mask, matches) << where;

      // 0x050505 matches nothing; 0x151515 (grey 21) lies within 60 of grey 20 and 24.
      for (uint32_t colour : {0x050505u, 0x151515u}) {
        Picture q = p;
        ASSERT_EQ(flood(q, sx, sy, colour, tolerance), 1u);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < bpp; ++c) {
              const uint32_t expected =
                  (region[size_t(y) * w + x] && c < channels) ? ((colour >> (8 * c)) & 0xFF) : p.channel(x, y, c);
              ASSERT_EQ(q.channel(x, y, c), expected) << where << " colour " << colour << " at " << x << "," << y;
            }
      }
    }
  }
}

// A 4096 x 4096 picture of one colour and a 2048 x 2048 serpentine (one pixel wide
// corridors that turn at the top and the bottom, 2 million runs) are filled through with a
// work list of less than a megabyte.
TEST(ImagingFillLarge, LargeRegionsNeedLittleMemory) {
  const uint32_t side = 4096;
  std::vector<uint8_t> page(size_t(side) * side * 4, 0x40);
  rvl::testing::failAllocationsAbove(size_t(1) << 20);
  ASSERT_EQ(IS3FloodFillImage(page.data(), side, side, 4, side * 4, 2000, 3000, 0x102030, 0, 1), 1u);
  for (size_t i = 0; i < page.size(); i += 4)
    ASSERT_EQ((std::array<int, 4>{page[i], page[i + 1], page[i + 2], page[i + 3]}),
              (std::array<int, 4>{0x30, 0x20, 0x10, 0x40}));

  const uint32_t s = 2048;
  std::vector<uint8_t> maze(size_t(s) * s, 0);  // 0 corridor, 255 wall
  for (uint32_t x = 1; x < s; x += 2)
    for (uint32_t y = 0; y < s; ++y) maze[size_t(y) * s + x] = (x / 2) % 2 ? (y == 0 ? 0 : 255) : (y == s - 1 ? 0 : 255);
  ASSERT_EQ(IS3FloodFillImage(maze.data(), s, s, 1, s, 0, 0, 7, 0, 1), 1u);
  size_t filled = 0, corridor = 0;
  for (uint8_t v : maze) {
    filled += v == 7;
    corridor += v != 255;
  }
  EXPECT_EQ(filled, corridor);
  EXPECT_GT(filled, size_t(s) * s / 2);
}

TEST(ImagingFillErrors, BadArgumentsTouchNothing) {
  Picture p(4, 3, 4);
  std::vector<uint8_t> mask(12, 7);
  const std::vector<uint8_t> before = p.bytes;
  struct Case {
    const char* what;
    uint32_t (*call)(Picture&, uint8_t*);
  };
  const Case cases[] = {
      {"null picture", [](Picture& q, uint8_t*) { return IS3FloodFillImage(nullptr, 4, 3, 4, q.pitch, 0, 0, 1, 0, 1); }},
      {"zero width", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 0, 3, 4, q.pitch, 0, 0, 1, 0, 1); }},
      {"two bytes", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 2, q.pitch, 0, 0, 1, 0, 1); }},
      {"short pitch", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 4, 15, 0, 0, 1, 0, 1); }},
      {"seed left", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 4, q.pitch, -1, 0, 1, 0, 1); }},
      {"seed below", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 4, q.pitch, 0, 3, 1, 0, 1); }},
      {"fill 0", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 4, q.pitch, 0, 0, 1, 0, 0); }},
      {"fill 3", [](Picture& q, uint8_t*) { return IS3FloodFillImage(q.data(), 4, 3, 4, q.pitch, 0, 0, 1, 0, 3); }},
      {"mask seed right",
       [](Picture& q, uint8_t* m) {
         return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 4, q.pitch, m, 4, 4, 0, 0, 0xffffff, 1);
       }},
      {"mask mode 2",
       [](Picture& q, uint8_t* m) {
         return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 4, q.pitch, m, 4, 0, 0, 0, 0xffffff, 2);
       }},
      {"mask no channel",
       [](Picture& q, uint8_t* m) { return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 4, q.pitch, m, 4, 0, 0, 0, 0, 0); }},
      {"mask alpha of RGB24",
       [](Picture& q, uint8_t* m) {
         return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 3, q.pitch, m, 4, 0, 0, 0, 0xff000000, 0);
       }},
      {"mask pitch",
       [](Picture& q, uint8_t* m) {
         return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 4, q.pitch, m, 3, 0, 0, 0, 0xffffff, 0);
       }},
      {"null mask",
       [](Picture& q, uint8_t*) {
         return IS3GetColorMatchMaskFromImage(q.data(), 4, 3, 4, q.pitch, nullptr, 4, 0, 0, 0, 0xffffff, 0);
       }},
      {"replace flags 1",
       [](Picture& q, uint8_t*) { return IS3ColorReplaceImage(q.data(), 4, 3, 4, q.pitch, 0, 1, 0, 1); }},
      {"replace bad view",
       [](Picture& q, uint8_t*) { return IS3ColorReplaceImage(q.data(), 4, 0, 4, q.pitch, 0, 1, 0, 0); }},
  };
  for (const Case& c : cases) {
    IS3Initialize(0);
    EXPECT_EQ(c.call(p, mask.data()), 0u) << c.what;
    EXPECT_EQ(IS3GetLastError(), kBadArgument) << c.what;
    EXPECT_EQ(p.bytes, before) << c.what;
    EXPECT_EQ(mask, std::vector<uint8_t>(12, 7)) << c.what;
  }
}

// A work list or map that cannot be had fails the call with kOutOfMemory; a 1 x 1
// picture is filled.
TEST(ImagingFillErrors, OutOfMemoryAndTheSmallestPicture) {
  IS3Initialize(0);
  Picture p(5, 5, 4);
  rvl::testing::failNextAllocations(1);
  EXPECT_EQ(flood(p, 0, 0, kFill, 0), 0u);
  EXPECT_EQ(IS3GetLastError(), kOutOfMemory);
  rvl::testing::failNextAllocations(1);
  EXPECT_EQ(flood(p, 0, 0, 0xA5A5A5, 0xFFFFFFFF), 0u);  // the colour matches: the map fails
  EXPECT_EQ(IS3GetLastError(), kOutOfMemory);
  rvl::testing::clearAllocationFaults();

  Picture one(1, 1, 4);
  one.fill([](uint32_t, uint32_t, uint32_t c) { return c == 3 ? 5u : 0u; });
  ASSERT_EQ(flood(one, 0, 0, 0x030201, 0), 1u);
  EXPECT_EQ((std::vector<int>(one.data(), one.data() + 4)), (std::vector<int>{1, 2, 3, 5}));
}

}  // namespace
}  // namespace rvl::test
