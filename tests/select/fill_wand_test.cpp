// The bucket fill, the magic wand and the shape selections on small hand-drawn layers,
// the tolerance and level conversions, bad input, and a fill of a 4096 x 4096 page.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "effects/ipl.h"
#include "page/page.h"
#include "select/fill_wand.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Colour8 = std::array<uint8_t, 4>;
using Palette = std::map<char, Colour8>;
using Rows = std::vector<std::string>;

constexpr uint16_t kUntouched = 12345;

// Layers: 'a' a half-transparent colour, '#' an opaque wall, 'F' the fill colour made
// opaque, 'f' the fill colour at a's alpha, 'e' a's colour made transparent.
const Palette kPalette = {{'a', {40, 80, 120, 128}}, {'#', {200, 30, 30, 255}}, {'F', {1, 2, 3, 255}},
                          {'f', {1, 2, 3, 128}},     {'e', {40, 80, 120, 0}}};

class FillWand : public EngineTest {
 protected:
  int32_t W = 0, H = 0;

  // A page of the rows' size with the trace layer, the background and layer 2 (current).
  void makePage(int32_t w, int32_t h) {
    W = w;
    H = h;
    RVL_CreateImage(nullptr, w, h, 8, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(RVL_CreateLayer(i, w, h), 1);
    RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    RVL_SetLayer(2);
  }
  // The mask filled with a value no call writes, so that untouched places show.
  void untouchMask() {
    for (size_t i = 0; i < size_t(W) * H; ++i) page.mask[i] = kUntouched;
  }
  void paint(int index, const Rows& rows, const Palette& palette = kPalette) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) setPixel(index, x, y, palette.at(rows[size_t(y)][size_t(x)]));
  }
  // A page of the rows' size with them painted on layer 2.
  void layer(const Rows& rows, const Palette& palette = kPalette) {
    makePage(int32_t(rows[0].size()), int32_t(rows.size()));
    paint(2, rows, palette);
  }
  static void setPixel(int index, int x, int y, Colour8 c) {
    const LayerSlot& s = page.layerTable[index];
    uint16_t* p = s.pixels + (size_t(y) * s.width + x) * 4;
    for (int i = 0; i < 4; ++i) p[i] = uint16_t(c[size_t(i)] << 8);
  }
  static Colour8 pixel(int index, int x, int y) {
    const LayerSlot& s = page.layerTable[index];
    const uint16_t* p = s.pixels + (size_t(y) * s.width + x) * 4;
    return {uint8_t(p[0] >> 8), uint8_t(p[1] >> 8), uint8_t(p[2] >> 8), uint8_t(p[3] >> 8)};
  }
  // The layer as palette symbols ('?' for a pixel of none of them).
  Rows render(int index, const Palette& palette = kPalette) const {
    Rows rows;
    for (int y = 0; y < H; ++y) {
      std::string row;
      for (int x = 0; x < W; ++x) {
        char symbol = '?';
        for (const auto& [s, c] : palette)
          if (pixel(index, x, y) == c) symbol = s;
        row += symbol;
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The mask as symbols: '.' untouched, 's' value, '?' anything else.
  Rows maskRows(uint16_t value) const {
    Rows rows;
    for (int y = 0; y < H; ++y) {
      std::string row;
      for (int x = 0; x < W; ++x) {
        const uint16_t m = page.mask[size_t(y) * W + x];
        row += m == kUntouched ? '.' : m == value ? 's' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  static int32_t fill(int32_t x, int32_t y, int32_t t, const char* mode) { return RVL_IPLFloodFill(1, 2, 3, x, y, t, mode); }
};

// ---- conversions and the flood mask ------------------------------------------------------

TEST(FillWandConversions, TolerancesAndLevels) {
  struct Case {
    int32_t t;
    uint32_t library;
    int32_t range;
    double hsl;
  };
  // trunc(t * 0.00002 * 195075): 1500 gives 5852.25, 5000 gives 19507.5.
  const Case cases[] = {{0, 0, 0, 0.0},          {1500, 5852, 3, 0.03},        {5000, 19507, 10, 0.1},
                        {50000, 195075, 100, 1.0}, {-7, 0, 0, 0.0},            {INT_MAX, 195075, 100, 1.0},
                        {499, 1946, 0, 0.00998}};
  for (const Case& c : cases) {
    EXPECT_EQ(libraryTolerance(c.t), c.library) << c.t;
    EXPECT_EQ(rangeTolerance(c.t), c.range) << c.t;
    EXPECT_DOUBLE_EQ(hslTolerance(c.t), c.hsl) << c.t;
  }
  const std::pair<int32_t, int32_t> levels[] = {{0, 0}, {1, 2}, {50, 127}, {100, 255}, {-3, 0}, {1000, 255}};
  for (const auto& [level, strength] : levels) EXPECT_EQ(levelStrength(level), strength) << level;
}

std::vector<uint8_t> pixelsOf(const std::vector<uint32_t>& colours, uint8_t alpha = 255) {
  std::vector<uint8_t> p;
  for (uint32_t c : colours) p.insert(p.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), alpha});
  return p;
}

TEST_F(FillWand, ColourFromFloodMask) {
  makePage(3, 1);
  std::vector<uint8_t> buffer = pixelsOf({0x010101, 0x020202, 0x030303}, 9);
  const uint8_t flood[3] = {1, 0, 2};
  RVL_ColorRGBA32FromFloodMask(buffer.data(), flood, 0x1FF, 20, 30, 40);  // low bytes
  EXPECT_EQ(buffer, (std::vector<uint8_t>{255, 20, 30, 40, 2, 2, 2, 9, 3, 3, 3, 9}));
  RVL_ColorRGBA32FromFloodMask(buffer.data(), nullptr, 0, 0, 0, 0);
  RVL_ColorRGBA32FromFloodMask(nullptr, flood, 0, 0, 0, 0);
  EXPECT_EQ(buffer[0], 255);
}

// ---- the bucket fill --------------------------------------------------------------------

// Two regions of one colour parted by a wall: the connected fill paints the clicked one
// opaque, the non-connected fill both at their alpha; a protected pixel keeps its colour.
// The working source is released after the call.
TEST_F(FillWand, ConnectedPaintsOneSideNonConnectedBoth) {
  const Rows picture = {"aaa#aaaa", "aaa#aaaa", "aaa#aaaa"};
  layer(picture);
  RVL_IPLAllocSrcBuffer32();
  ASSERT_EQ(fill(1, 1, 0, "Paint Connected"), 1);
  EXPECT_EQ(render(2), (Rows{"FFF#aaaa", "FFF#aaaa", "FFF#aaaa"}));
  EXPECT_EQ(iplSrc32(), nullptr);

  paint(2, picture);
  page.mask[2] = 0;  // (2, 0) protected
  ASSERT_EQ(fill(5, 2, 0, "Paint Non-connected"), 1);
  EXPECT_EQ(render(2), (Rows{"ffa#ffff", "fff#ffff", "fff#ffff"}));
}

// A red ramp 0, 10, .. 150: t = 1500 is a squared distance of 5852, so the fill from the
// left takes red 0 to 70 (70^2 = 4900) and stops before 80 (6400).
TEST_F(FillWand, GradientStopsHalfWay) {
  makePage(16, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) setPixel(2, x, y, {uint8_t(10 * x), 0, 0, 255});
  ASSERT_EQ(fill(0, 1, 1500, "Paint Connected"), 1);
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(pixel(2, x, 0), (x <= 7 ? Colour8{1, 2, 3, 255} : Colour8{uint8_t(10 * x), 0, 0, 255})) << x;
}

// Erasing makes the region transparent and keeps its colour; on the background it paints.
TEST_F(FillWand, EraseModes) {
  const Rows picture = {"aa#a", "aa#a"};
  layer(picture);
  ASSERT_EQ(fill(0, 0, 0, "Erase Connected"), 1);
  EXPECT_EQ(render(2), (Rows{"ee#a", "ee#a"}));
  paint(2, picture);
  ASSERT_EQ(fill(0, 0, 0, "Erase Non-connected"), 1);
  EXPECT_EQ(render(2), (Rows{"ee#e", "ee#e"}));

  paint(1, picture);
  RVL_SetLayer(1);
  ASSERT_EQ(fill(0, 0, 0, "Erase Connected"), 1);
  EXPECT_EQ(render(1), (Rows{"FF#a", "FF#a"}));
  paint(1, picture);
  ASSERT_EQ(fill(3, 0, 0, "Erase Non-connected"), 1);
  EXPECT_EQ(render(1), (Rows{"ff#f", "ff#f"}));
}

// By alpha: the region connected by alpha (t = 0: alpha exactly the click's; t = 5000 is a
// squared distance of 19507, alpha within 139), or every pixel whose alpha lies within
// t / 500 percent (5000: 10 percent, 25 levels); only above the background for the
// connected one.
TEST_F(FillWand, FillsByAlpha) {
  const Palette palette = {{'o', {9, 9, 9, 0}},   {'p', {9, 9, 9, 20}},     {'q', {9, 9, 9, 26}},
                           {'w', {50, 60, 70, 200}}, {'F', {1, 2, 3, 255}}};
  const Rows picture = {"opwoqp"};
  layer(picture, palette);
  ASSERT_EQ(fill(0, 0, 0, "Paint Alpha Connected"), 1);
  EXPECT_EQ(render(2, palette), (Rows{"Fpwoqp"}));
  paint(2, picture, palette);
  ASSERT_EQ(fill(0, 0, 5000, "Paint Alpha Connected"), 1);
  EXPECT_EQ(render(2, palette), (Rows{"FFwoqp"}));
  paint(2, picture, palette);
  ASSERT_EQ(fill(0, 0, 5000, "Paint Alpha Non-Connected"), 1);
  EXPECT_EQ(render(2, palette), (Rows{"FFwFqF"}));

  paint(1, picture, palette);
  RVL_SetLayer(1);
  EXPECT_EQ(fill(0, 0, 0, "Paint Alpha Connected"), 0);
  EXPECT_EQ(render(1, palette), picture);
}

// A layer whose transparency is locked takes the colour and keeps its alpha; erasing it
// changes nothing.
TEST_F(FillWand, LockedTransparencyKeepsAlpha) {
  const Rows picture = {"aa#a", "aa#a"};
  layer(picture);
  RVL_SetLayerOptions(2, 1, 1, 100, "Normal");
  ASSERT_EQ(fill(0, 0, 0, "Paint Connected"), 1);
  EXPECT_EQ(render(2), (Rows{"ff#a", "ff#a"}));
  paint(2, picture);
  ASSERT_EQ(fill(0, 0, 0, "Erase Connected"), 1);
  EXPECT_EQ(render(2), picture);
}

// ---- the magic wand ---------------------------------------------------------------------

// The builder value of levels 0, 50 and 100: (255 - trunc(level * 2.559)) * 256.
TEST_F(FillWand, WandLevels) {
  layer({"aa#a", "aa#a"});
  untouchMask();
  const std::pair<int32_t, uint16_t> levels[] = {{0, 65280}, {50, 32768}, {100, 0}};
  for (const auto& [level, value] : levels) {
    for (size_t i = 0; i < 8; ++i) page.mask[i] = kUntouched;
    ASSERT_EQ(RVL_IPLMaskWand(1, 1, 0, level, "Connected"), 1);
    EXPECT_EQ(maskRows(value), (Rows{"ss..", "ss.."})) << level;
    for (size_t i = 0; i < 8; ++i) page.mask[i] = kUntouched;
    ASSERT_EQ(RVL_IPLMaskWand(0, 0, 0, level, "Non-connected"), 1);
    EXPECT_EQ(maskRows(value), (Rows{"ss.s", "ss.s"})) << level;
  }
  EXPECT_EQ(iplSrc32(), nullptr);
}

// Each mode with the click at x = 0, a pixel just inside its tolerance at x = 1 and one
// just outside at x = 2 (t = 5000: 10 percent, 25 levels, 18 degrees, HSL 0.1).
TEST_F(FillWand, WandModes) {
  struct Case {
    const char* mode;
    int32_t t;
    std::array<Colour8, 4> pixels;
    const char* selected;
  };
  const Case cases[] = {
      {"Color Range", 5000, {{{100, 100, 100, 255}, {125, 100, 100, 255}, {126, 100, 100, 255}, {75, 75, 75, 255}}},
       "ss.s"},
      // Means 100, 125, 126.
      {"Luminance Range", 5000, {{{100, 100, 100, 255}, {175, 100, 100, 255}, {178, 100, 100, 255}, {0, 0, 0, 0}}},
       "ss.."},
      // Hues 0, 17.9, 20.
      {"Hue Range", 5000, {{{255, 0, 0, 255}, {255, 76, 0, 255}, {255, 85, 0, 255}, {90, 0, 0, 9}}}, "ss.s"},
      // Lightness 0.5, 0.451, 0.392.
      {"HSL Range", 5000, {{{255, 0, 0, 255}, {230, 0, 0, 255}, {200, 0, 0, 255}, {255, 76, 0, 255}}}, "ss.s"},
      {"Alpha Non-connected", 5000, {{{1, 1, 1, 100}, {9, 9, 9, 125}, {1, 1, 1, 126}, {1, 1, 1, 75}}}, "ss.s"},
      {"Non-connected", 0, {{{7, 7, 7, 255}, {7, 7, 7, 0}, {7, 7, 8, 255}, {7, 7, 7, 9}}}, "ss.s"},
      {"Connected", 0, {{{7, 7, 7, 255}, {7, 7, 7, 0}, {7, 7, 8, 255}, {7, 7, 7, 9}}}, "ss.."},
      {"Alpha Connected", 0, {{{1, 1, 1, 0}, {9, 9, 9, 0}, {1, 1, 1, 1}, {1, 1, 1, 0}}}, "ss.."},
  };
  makePage(4, 1);
  untouchMask();
  for (const Case& c : cases) {
    for (int x = 0; x < 4; ++x) setPixel(2, x, 0, c.pixels[size_t(x)]);
    for (size_t i = 0; i < 4; ++i) page.mask[i] = kUntouched;
    ASSERT_EQ(RVL_IPLMaskWand(0, 0, c.t, 0, c.mode), 1) << c.mode;
    EXPECT_EQ(maskRows(65280), (Rows{c.selected})) << c.mode;
  }
  // Alpha regions only above the background.
  RVL_SetLayer(1);
  EXPECT_EQ(RVL_IPLMaskWand(0, 0, 0, 0, "Alpha Connected"), 0);
}

// Tolerances outside 0..50000 and levels outside 0..100 are held to those ranges.
TEST_F(FillWand, WandHoldsToleranceAndLevel) {
  makePage(3, 1);
  untouchMask();
  const Colour8 row[3] = {{10, 10, 10, 255}, {11, 10, 10, 255}, {250, 0, 0, 255}};
  for (int x = 0; x < 3; ++x) setPixel(2, x, 0, row[x]);
  ASSERT_EQ(RVL_IPLMaskWand(0, 0, -100, -5, "Connected"), 1);
  EXPECT_EQ(maskRows(65280), (Rows{"s.."}));
  ASSERT_EQ(RVL_IPLMaskWand(0, 0, INT_MAX, 1000, "Connected"), 1);
  EXPECT_EQ(maskRows(0), (Rows{"sss"}));
}

// ---- ellipse and rectangle ---------------------------------------------------------------

// Rectangles with their corners either way round, ellipses of at least radius 2, the level
// as a mask grey (65535 at 0, 32768 at 50, 0 at 100) and the rest of the mask kept as it
// was; shapes past the edges are clipped.
TEST_F(FillWand, EllipseAndRectangle) {
  makePage(12, 8);
  untouchMask();
  ASSERT_EQ(RVL_IPLMaskRectangle(5, 4, 2, 2, 50), 1);
  EXPECT_EQ(maskRows(32768), (Rows{"............", "............", "..ssss......", "..ssss......",
                                   "..ssss......", "............", "............", "............"}));
  for (size_t i = 0; i < 96; ++i) page.mask[i] = kUntouched;
  // x1 = x2 and y1 = y2: radius 2 about (7, 3); (dx^2 + dy^2) / 4 <= 1.
  ASSERT_EQ(RVL_IPLMaskEllipse(5, 1, 5, 1, 0), 1);
  EXPECT_EQ(maskRows(65535), (Rows{"............", ".......s....", "......sss...", ".....sssss..",
                                   "......sss...", ".......s....", "............", "............"}));
  for (size_t i = 0; i < 96; ++i) page.mask[i] = kUntouched;
  // Box (0, 0)-(11, 4): radii 5 and 2 about (5, 2).
  ASSERT_EQ(RVL_IPLMaskEllipse(11, 4, 0, 0, 100), 1);
  EXPECT_EQ(maskRows(0), (Rows{".....s......", ".sssssssss..", "sssssssssss.", ".sssssssss..",
                               ".....s......", "............", "............", "............"}));
  for (size_t i = 0; i < 96; ++i) page.mask[i] = kUntouched;
  ASSERT_EQ(RVL_IPLMaskRectangle(-5, -5, 1, 0, 100), 1);
  ASSERT_EQ(RVL_IPLMaskRectangle(-50, -50, -10, -10, 100), 1);  // off the page: nothing
  EXPECT_EQ(maskRows(0), (Rows{"ss..........", "............", "............", "............",
                               "............", "............", "............", "............"}));
  // The widest box: radius 2147483647 about (-1, -1) covers the page.
  ASSERT_EQ(RVL_IPLMaskEllipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0), 1);
  EXPECT_EQ(maskRows(65535), Rows(8, std::string(12, 's')));
}

// ---- bad input ------------------------------------------------------------------------

// Clicks off the page, unknown or null mode names, an empty current layer and a missing
// mask change nothing (and leave a working source the host made alone); a 1 x 1 page works.
TEST_F(FillWand, BadInputChangesNothing) {
  const Rows picture = {"aa#a", "aa#a"};
  layer(picture);
  untouchMask();
  RVL_IPLAllocSrcBuffer32();
  const std::vector<int32_t> calls = {
      fill(-1, 0, 0, "Paint Connected"),        fill(4, 0, 0, "Paint Connected"),
      fill(0, 2, 0, "Paint Connected"),         fill(0, INT_MIN, 0, "Paint Connected"),
      fill(0, 0, 0, "paint connected"),         fill(0, 0, 0, "Paint  Connected"),
      fill(0, 0, 0, "Paint Alpha Non-connected"), fill(0, 0, 0, nullptr),
      RVL_IPLMaskWand(-1, 0, 0, 0, "Connected"), RVL_IPLMaskWand(0, 2, 0, 0, "Connected"),
      RVL_IPLMaskWand(0, 0, 0, 0, "connected"), RVL_IPLMaskWand(0, 0, 0, 0, "Alpha Non-Connected"),
      RVL_IPLMaskWand(0, 0, 0, 0, nullptr),
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], 0) << "call " << i;
  EXPECT_EQ(render(2), picture);
  EXPECT_EQ(maskRows(0), (Rows{"....", "...."}));
  EXPECT_NE(iplSrc32(), nullptr);

  RVL_DeleteLayer(2);
  EXPECT_EQ(fill(0, 0, 0, "Paint Connected"), 0);
  EXPECT_EQ(RVL_IPLMaskWand(0, 0, 0, 0, "Connected"), 0);
  RVL_SetLayer(1);
  page.mask.reset();
  EXPECT_EQ(RVL_IPLMaskWand(0, 0, 0, 0, "Connected"), 0);
  EXPECT_EQ(RVL_IPLMaskEllipse(0, 0, 3, 1, 0), 0);
  EXPECT_EQ(RVL_IPLMaskRectangle(0, 0, 3, 1, 0), 0);
  EXPECT_EQ(fill(0, 0, 0, "Paint Connected"), 1);  // no mask is needed to fill

  makePage(1, 1);
  setPixel(2, 0, 0, {9, 9, 9, 0});
  ASSERT_EQ(fill(0, 0, 0, "Paint Connected"), 1);
  EXPECT_EQ(pixel(2, 0, 0), (Colour8{1, 2, 3, 255}));
  ASSERT_EQ(RVL_IPLMaskWand(0, 0, 0, 100, "Connected"), 1);
  EXPECT_EQ(page.mask[0], 0);
  ASSERT_EQ(RVL_IPLMaskRectangle(0, 0, 0, 0, 50), 1);
  EXPECT_EQ(page.mask[0], 32768);
  ASSERT_EQ(RVL_IPLMaskEllipse(-2, -2, -2, -2, 0), 1);  // radius 2 about (0, 0)
  EXPECT_EQ(page.mask[0], 65535);
}

// After the page has grown, the layer (not yet recreated) covers only its old part: the
// rest of the page reads as transparent black, and only the layer's part is written.
TEST_F(FillWand, LayerSmallerThanThePage) {
  layer({"aaaa", "aaaa"});
  RVL_NewSize(nullptr, 6, 2, 8, 0);
  W = 6;
  untouchMask();
  ASSERT_EQ(RVL_IPLMaskWand(5, 1, 0, 0, "Connected"), 1);
  EXPECT_EQ(maskRows(65280), (Rows{"....ss", "....ss"}));
  RVL_ClearMask(0, 0, 0);  // all selected
  ASSERT_EQ(fill(0, 0, 0, "Paint Connected"), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(2, x, y), (Colour8{1, 2, 3, 255})) << x << "," << y;
}

// A working source that cannot be had ends each call with its own text.
TEST_F(FillWand, FailuresReportTheirText) {
  layer({"aa#a", "aa#a"});
  untouchMask();
  struct Case {
    const char* text;
    int32_t (*call)();
  };
  const Case cases[] = {
      {"IPLFloodFill Excpt", [] { return RVL_IPLFloodFill(1, 2, 3, 0, 0, 0, "Paint Connected"); }},
      {"IPLMaskWand Excpt", [] { return RVL_IPLMaskWand(0, 0, 0, 0, "Connected"); }},
      {"IPLMaskEllipse Excpt", [] { return RVL_IPLMaskEllipse(0, 0, 3, 1, 0); }},
      {"IPLMaskRectangle Excpt", [] { return RVL_IPLMaskRectangle(0, 0, 3, 1, 0); }},
  };
  for (const Case& c : cases) {
    rvl::testing::failNextAllocations(1);
    EXPECT_EQ(c.call(), 0) << c.text;
    EXPECT_STREQ(RVL_GetLastError(), c.text);
    rvl::testing::clearAllocationFaults();
  }
  EXPECT_EQ(render(2), (Rows{"aa#a", "aa#a"}));
  EXPECT_EQ(maskRows(0), (Rows{"....", "...."}));
}

// ---- large pages ------------------------------------------------------------------------

// A 4096 x 4096 page of one colour is filled through (no deep stack, and no allocation
// larger than the working source); on a page that holds every colour, so that no colour
// is left to mark a region with, the fill and the wand still take exactly their region.
TEST_F(FillWand, LargePages) {
  constexpr int32_t kSide = 4096;
  makePage(kSide, kSide);
  const size_t n = size_t(kSide) * kSide;
  std::vector<uint8_t> picture(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c[4] = {50, 60, 70, 255};
    std::copy(c, c + 4, &picture[i * 4]);
  }
  RVL_LoadRGBA32(picture.data(), kSide * 4, 0);
  rvl::testing::failAllocationsAbove(n * 4);
  ASSERT_EQ(fill(kSide - 1, 17, 0, "Paint Connected"), 1);
  rvl::testing::clearAllocationFaults();
  const LayerSlot& slot = page.layerTable[2];
  size_t wrong = 0;
  for (size_t i = 0; i < n; ++i)
    wrong += slot.pixels[i * 4] != 1 << 8 || slot.pixels[i * 4 + 1] != 2 << 8 || slot.pixels[i * 4 + 2] != 3 << 8 ||
             slot.pixels[i * 4 + 3] != 0xFF00;
  EXPECT_EQ(wrong, 0u);

  // Every colour once, colour c at pixel c; (1, 0) and (0, 1) hold colours 1 and 4096.
  for (uint32_t c = 0; c < n; ++c) {
    const uint8_t p[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255};
    std::copy(p, p + 4, &picture[size_t(c) * 4]);
  }
  RVL_LoadRGBA32(picture.data(), kSide * 4, 0);
  // Tolerance 1 (a squared distance of 3) joins colour 0 to colour 1 (distance 1) only.
  ASSERT_EQ(RVL_IPLFloodFill(9, 9, 9, 0, 0, 1, "Paint Connected"), 1);
  EXPECT_EQ(pixel(2, 0, 0), (Colour8{9, 9, 9, 255}));
  EXPECT_EQ(pixel(2, 1, 0), (Colour8{9, 9, 9, 255}));
  EXPECT_EQ(pixel(2, 2, 0), (Colour8{2, 0, 0, 255}));
  EXPECT_EQ(pixel(2, 0, 1), (Colour8{0, 16, 0, 255}));
  untouchMask();
  ASSERT_EQ(RVL_IPLMaskWand(5, 0, 0, 0, "Connected"), 1);
  EXPECT_EQ(page.mask[5], 65280);
  EXPECT_EQ(page.mask[4], kUntouched);
  EXPECT_EQ(page.mask[6], kUntouched);
}

}  // namespace
}  // namespace rvl::test
