// The layout filters (bas relief, vignette, reflection, fader, borderize, mask detail) on
// tiny pictures worked out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "effects/filters.h"
#include "frame/allocator.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

void PrintTo(const Px& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")"; }

// A w x h picture with pixel (x, y) = f(x, y).
struct Pic {
  int w, h;
  Bytes bytes;
  Pic(int w_, int h_, const std::function<Px(int, int)>& f) : w(w_), h(h_), bytes(size_t(w_) * h_ * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, f(x, y));
  }
  Px at(int x, int y) const {
    const uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, Px v) {
    uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
    p[0] = uint8_t(v.r), p[1] = uint8_t(v.g), p[2] = uint8_t(v.b), p[3] = uint8_t(v.a);
  }
};

// Distinct colours and alphas for every pixel of a small picture.
Px distinct(int x, int y) { return {10 * x + 1, 10 * y + 2, 50 + x + 4 * y, 100 + x + 4 * y}; }

FilterArgs args(std::initializer_list<int> sliders, std::initializer_list<int> flags = {}, int int1 = 0) {
  FilterArgs a;
  int i = 0;
  for (int v : sliders) a.slider[i++] = v;
  i = 0;
  for (int v : flags) a.flag[i++] = v;
  a.int1 = int1;
  return a;
}

Pic run(const char* name, const Pic& src, const FilterArgs& a, const FilterHost& host = {}) {
  Pic dst(src.w, src.h, [](int, int) { return Px{0xEE, 0xEE, 0xEE, 0xEE}; });
  runFilterOnBuffers(src.bytes.data(), dst.bytes.data(), src.w, src.h, name, 0, a, host);
  return dst;
}

class BuiltInLayoutFilter : public EngineTest {};

// ---- Bas Relief ------------------------------------------------------------------------

// 3 x 3 around a grey centre of 101: left 200, above 50, above-left 101. s1 = 0.5: a centre
// darker than its neighbour takes L = 0.5 L (50), a brighter one L = L + 0.5 (1 - L) (178),
// an equal one keeps 101.
TEST_F(BuiltInLayoutFilter, BasReliefAgainstEachNeighbour) {
  const Pic src(3, 3, [](int x, int y) {
    const int v = x == 1 && y == 1 ? 101 : x == 0 && y == 1 ? 200 : x == 1 && y == 0 ? 50 : x == 0 && y == 0 ? 101 : 9;
    return Px{v, v, v, 33};
  });
  const struct {
    int int1, centre;
  } cases[] = {{0, 50}, {1, 178}, {2, 101}};
  for (const auto& c : cases) {
    const Pic out = run("Bas Relief", src, args({500}, {}, c.int1));
    EXPECT_EQ(out.at(1, 1), (Px{c.centre, c.centre, c.centre, 33})) << c.int1;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        if (x != 1 || y != 1) {
          EXPECT_EQ(out.at(x, y), src.at(x, y)) << c.int1 << " " << x << "," << y;
        }
  }
}

// Saturation is pushed the same way: (150, 100, 100) (S 0.2, L 0.49) against a grey left
// neighbour becomes S 0.6, L 0.745, hue 0: m2 = 0.898 (229), m1 = 0.592 (151).
TEST_F(BuiltInLayoutFilter, BasReliefPushesSaturation) {
  const Pic src(3, 3, [](int x, int y) { return x == 1 && y == 1 ? Px{150, 100, 100, 7} : Px{100, 100, 100, 7}; });
  EXPECT_EQ(run("Bas Relief", src, args({500})).at(1, 1), (Px{229, 151, 151, 7}));
}

// int1 outside 0..2 changes nothing, even a colour whose hue (359.8) an HSL rewrite would
// move; pictures 2 wide or high have no inner pixel.
TEST_F(BuiltInLayoutFilter, BasReliefThatChangesNothing) {
  const Pic hue(3, 3, [](int x, int y) { return x == 1 && y == 1 ? Px{255, 0, 1, 9} : Px{10, 10, 10, 9}; });
  for (int int1 : {3, -1, INT_MIN}) EXPECT_EQ(run("Bas Relief", hue, args({500}, {}, int1)).bytes, hue.bytes);
  const Pic wide(5, 2, distinct), tall(2, 5, distinct);
  EXPECT_EQ(run("Bas Relief", wide, args({1000})).bytes, wide.bytes);
  EXPECT_EQ(run("Bas Relief", tall, args({1000})).bytes, tall.bytes);
}

// ---- Borderize -------------------------------------------------------------------------

// 4 x 4, s2 = 1: two rings, each painted with the colour sampled at s1 on the way round
// (alpha never written). s1 = 0.5 samples one column past the right edge: black.
TEST_F(BuiltInLayoutFilter, BorderizeRings) {
  const Pic src(4, 4, distinct);
  const struct {
    int s1;
    Px outer, inner;  // the sample points' colours
  } cases[] = {
      {0, distinct(0, 0), distinct(0, 1)},    // top: (0, k)
      {300, distinct(3, 0), distinct(2, 0)},  // right: (3 - k, trunc(0.8)) = (3 - k, 0)
      {600, distinct(2, 3), distinct(2, 2)},  // bottom: (trunc(2.4), 3 - k)
      {900, distinct(0, 1), distinct(1, 1)},  // left: (k, trunc(1.6))
      {500, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Pic out = run("Borderize", src, args({c.s1, 1000}));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool outer = x == 0 || y == 0 || x == 3 || y == 3;
        const Px colour = outer ? c.outer : c.inner;
        EXPECT_EQ(out.at(x, y), (Px{colour.r, colour.g, colour.b, distinct(x, y).a})) << c.s1 << " " << x << "," << y;
      }
  }
}

// s2 = 0 paints nothing; s2 = 0.5 one ring; on 3 x 7 s2 = 1 gives (3 div 2) x 1 = 1 ring,
// the middle column inside it untouched. With singleBuffer 1 the inner ring's sample
// (0, 1) has already been painted by the outer ring.
TEST_F(BuiltInLayoutFilter, BorderizeRingCount) {
  const Pic src(4, 4, distinct);
  EXPECT_EQ(run("Borderize", src, args({0, 0})).bytes, src.bytes);
  const Pic half = run("Borderize", src, args({0, 500}));
  EXPECT_EQ(half.at(1, 1), src.at(1, 1));
  EXPECT_EQ(half.at(2, 2), src.at(2, 2));
  EXPECT_EQ(half.at(3, 2), (Px{1, 2, 50, distinct(3, 2).a}));

  const Pic tall(3, 7, distinct);
  const Pic ring = run("Borderize", tall, args({0, 1000}));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool inside = x == 1 && y >= 1 && y <= 5;
      const Px want = inside ? tall.at(x, y) : Px{1, 2, 50, distinct(x, y).a};
      EXPECT_EQ(ring.at(x, y), want) << x << "," << y;
    }

  Pic dst = src;
  const Bytes black(src.bytes.size(), 0);
  runFilterOnBuffers(black.data(), dst.bytes.data(), 4, 4, "Borderize", 1, args({0, 1000}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), (Px{1, 2, 50, distinct(x, y).a})) << x << "," << y;
}

// ---- Reflection ------------------------------------------------------------------------

// 3 x 6, s1 = 0.3: line = trunc(0.7 x 5) = 3; s4 = 0.25: the source row steps up one row
// per reflected row; s3 = 1 but under 16 rows nothing fades. Column 0 has nothing below the
// line (start row line - 1 = 2); column 1 has alpha on the bottom row (start 5, nothing to
// do); column 2's lowest alpha below the line is row 4.
TEST_F(BuiltInLayoutFilter, ReflectionStartRowPerColumn) {
  const int alpha[3][6] = {{255, 255, 255, 255, 0, 0}, {255, 255, 255, 255, 255, 10}, {255, 255, 255, 255, 20, 0}};
  const Pic src(3, 6, [&](int x, int y) { return Px{10 * x + 1, 10 * y + 2, 7, alpha[x][y]}; });
  auto opaque = [&](int x, int y, int a) {
    const Px p = src.at(x, y);
    return Px{p.r, p.g, p.b, a};
  };
  const Px clear{0, 0, 0, 0};

  const Pic out = run("Reflection", src, args({300, 1000, 1000, 250}));
  const std::vector<Px> col0 = {src.at(0, 0), src.at(0, 1), src.at(0, 1), src.at(0, 0), clear, clear};
  const std::vector<Px> col2 = {src.at(2, 0), src.at(2, 1), src.at(2, 2), src.at(2, 3), src.at(2, 3), src.at(2, 2)};
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(out.at(0, y), col0[y]) << y;
    EXPECT_EQ(out.at(1, y), src.at(1, y)) << y;
    EXPECT_EQ(out.at(2, y), col2[y]) << y;
  }

  // s2 = 0.5 scales the reflected alpha: trunc(0.5 x 255) = 127.
  EXPECT_EQ(run("Reflection", src, args({300, 500, 0, 250})).at(0, 2), opaque(0, 1, 127));

  // flag2: every column starts at line - 1 = 2, whatever lies below.
  const Pic fixed = run("Reflection", src, args({300, 1000, 0, 250}, {0, 1}));
  for (int x = 0; x < 3; ++x) {
    const std::vector<Px> col = {src.at(x, 0), src.at(x, 1), src.at(x, 1), src.at(x, 0), clear, clear};
    for (int y = 0; y < 6; ++y) EXPECT_EQ(fixed.at(x, y), col[y]) << x << "," << y;
  }
}

// flag1: one start row for all columns, the lowest pixel with alpha above 253 in any
// column; none gives row 0 and every pixel turns transparent black.
TEST_F(BuiltInLayoutFilter, ReflectionCommonStartRow) {
  Pic src(3, 7, [](int x, int y) { return Px{10 * x + 1, 10 * y + 2, 7, 253}; });
  const Pic none = run("Reflection", src, args({500, 1000, 0, 250}, {1}));
  EXPECT_EQ(none.bytes, Bytes(src.bytes.size(), 0));

  src.set(0, 1, {1, 12, 7, 254});
  src.set(1, 3, {11, 32, 7, 255});
  const Pic out = run("Reflection", src, args({500, 1000, 0, 250}, {1}));
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 7; ++y) {
      const int sourceRow = y < 3 ? y : 3 - 1 - (y - 3);  // rows 3..6 from 2, 1, 0, -1
      const Px want = sourceRow < 0 ? Px{0, 0, 0, 0} : src.at(x, sourceRow);
      EXPECT_EQ(out.at(x, y), want) << x << "," << y;
    }
}

// From 16 rows on the opacity falls by s2 x s3 / (height div 16) per row: 1 x 32, s3 = 0.5,
// fadeStep 0.25; line = trunc(0.919 x 31) = 28, start row 27 (flag2). On 15 rows the same
// sliders fade nothing.
TEST_F(BuiltInLayoutFilter, ReflectionFades) {
  const Pic src(1, 32, [](int, int y) { return Px{y, 2 * y, 3 * y, 200}; });
  const Pic out = run("Reflection", src, args({81, 1000, 500, 250}, {0, 1}));
  const int alphas[] = {200, 150, 100, 50, 0};
  for (int j = 27; j < 32; ++j) {
    const int s = 26 - (j - 27);
    EXPECT_EQ(out.at(0, j), (Px{s, 2 * s, 3 * s, alphas[j - 27]})) << j;
  }
  EXPECT_EQ(out.at(0, 26), src.at(0, 26));

  const Pic small(1, 15, [](int, int y) { return Px{y, 2 * y, 3 * y, 200}; });
  const Pic kept = run("Reflection", small, args({0, 1000, 1000, 250}, {0, 1}));  // line 14, start 13
  EXPECT_EQ(kept.at(0, 13), (Px{12, 24, 36, 200}));
  EXPECT_EQ(kept.at(0, 14), (Px{11, 22, 33, 200}));
}

// ---- Fader -----------------------------------------------------------------------------

// 3 x 2, alpha only (flag4): rows 2 s1 = 1 .. 2 s2 = 0.5, columns 2 s3 = 0 .. 2 s4 = 1, so
// factors 0, 0.5, 1 / 0, 0.25, 0.5 on alpha 200; colours untouched. Sliders at 0.5 give the
// factor 1 everywhere.
TEST_F(BuiltInLayoutFilter, FaderRampsAlpha) {
  const Pic src(3, 2, [](int x, int y) { return Px{10 * x + 1, 10 * y + 2, 7, 200}; });
  const Pic out = run("Fader", src, args({500, 250, 0, 500}, {0, 0, 0, 1}));
  const int want[2][3] = {{0, 100, 200}, {0, 50, 100}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const Px p = src.at(x, y);
      EXPECT_EQ(out.at(x, y), (Px{p.r, p.g, p.b, want[y][x]})) << x << "," << y;
    }
  const Pic seven(3, 7, distinct);
  EXPECT_EQ(run("Fader", seven, args({500, 500, 500, 500}, {0, 0, 0, 1})).bytes, seven.bytes);
}

// Lightness (flag3) and saturation (flag2) through HSL, which clamps: white at factor 0.5
// becomes L 0.5 (127); pure red at factor 0 loses its saturation (grey 127).
TEST_F(BuiltInLayoutFilter, FaderScalesLightnessAndSaturation) {
  const Pic white(1, 1, [](int, int) { return Px{255, 255, 255, 40}; });
  EXPECT_EQ(run("Fader", white, args({250, 0, 500, 0}, {0, 0, 1})).at(0, 0), (Px{127, 127, 127, 40}));
  const Pic red(1, 1, [](int, int) { return Px{255, 0, 0, 40}; });
  EXPECT_EQ(run("Fader", red, args({0, 0, 500, 0}, {0, 1})).at(0, 0), (Px{127, 127, 127, 40}));
}

// A region one pixel wide or high has no ramp along that axis: 1 x 3 with s3 = 0.5, s4 = 1
// keeps the column factor 1 while rows go 1, 0.5, 0; a 1 x 1 picture takes 2 s1 x 2 s3.
TEST_F(BuiltInLayoutFilter, FaderOnePixelRegion) {
  const Pic column(1, 3, [](int, int) { return Px{1, 2, 3, 200}; });
  const Pic out = run("Fader", column, args({500, 0, 500, 1000}, {0, 0, 0, 1}));
  EXPECT_EQ(out.at(0, 0).a, 200);
  EXPECT_EQ(out.at(0, 1).a, 100);
  EXPECT_EQ(out.at(0, 2).a, 0);
  const Pic one(1, 1, [](int, int) { return Px{1, 2, 3, 200}; });
  EXPECT_EQ(run("Fader", one, args({250, 0, 500, 0}, {0, 0, 0, 1})).at(0, 0).a, 100);
}

// flag1 takes the region from the host's layer extents: column 1 only (one pixel wide, no
// ramp across), rows 0..1 ramping 1 -> 0.5. Empty extents fade nothing; no layer (false)
// or no hook means the whole picture.
int32_t gExtents[4];
bool gHasLayer;
bool testExtents(int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
  *l = gExtents[0], *t = gExtents[1], *r = gExtents[2], *b = gExtents[3];
  return gHasLayer;
}

TEST_F(BuiltInLayoutFilter, FaderLayerExtents) {
  const Pic src(3, 2, [](int x, int y) { return Px{10 * x + 1, 10 * y + 2, 7, 200}; });
  const FilterArgs a = args({500, 250, 500, 0}, {1, 0, 0, 1});
  FilterHost host;
  host.layerExtents = testExtents;

  gHasLayer = true;
  gExtents[0] = 1, gExtents[1] = 0, gExtents[2] = 1, gExtents[3] = 1;
  Pic out = run("Fader", src, a, host);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const Px p = src.at(x, y);
      EXPECT_EQ(out.at(x, y), (Px{p.r, p.g, p.b, x != 1 ? 200 : y == 0 ? 200 : 100})) << x << "," << y;
    }

  gExtents[0] = 3, gExtents[1] = 2, gExtents[2] = 0, gExtents[3] = 0;  // an empty layer
  EXPECT_EQ(run("Fader", src, a, host).bytes, src.bytes);

  // No layer, or no hook: the whole picture, columns 1 -> 0 over rows 1 -> 0.5.
  gHasLayer = false;
  const Pic whole = run("Fader", src, a, host);
  EXPECT_EQ(run("Fader", src, a).bytes, whole.bytes);
  EXPECT_EQ(whole.at(0, 0).a, 200);
  EXPECT_EQ(whole.at(1, 0).a, 100);
  EXPECT_EQ(whole.at(2, 0).a, 0);
  EXPECT_EQ(whole.at(0, 1).a, 100);
  EXPECT_EQ(whole.at(1, 1).a, 50);
}

// ---- Mask Detail -----------------------------------------------------------------------

// 3 x 3 pictures whose centre differs from its neighbours per case; d = trunc(0.2 x 255) =
// 51, value = trunc(0.75 x 65535) = 49151. A detail pixel differs by more than d from both
// vertical or from both horizontal neighbours in one channel. Only the centre can be
// marked, and the pictures are never written.
TEST_F(BuiltInLayoutFilter, MaskDetail) {
  const struct {
    const char* what;
    Px up, down, left, right;
    bool detail;
  } cases[] = {
      {"flat", {100, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, false},
      {"both vertical", {0, 100, 100, 0}, {200, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, true},
      {"both horizontal, blue", {100, 100, 100, 0}, {100, 100, 100, 0}, {100, 100, 48, 0}, {100, 100, 152, 0}, true},
      {"one of each axis", {0, 100, 100, 0}, {100, 100, 100, 0}, {0, 100, 100, 0}, {100, 100, 100, 0}, false},
      {"exactly d", {100, 49, 100, 0}, {100, 151, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, false},
      {"d + 1", {100, 48, 100, 0}, {100, 152, 100, 0}, {100, 100, 100, 0}, {100, 100, 100, 0}, true},
      {"alpha only", {100, 100, 100, 255}, {100, 100, 100, 255}, {100, 100, 100, 255}, {100, 100, 100, 255}, false},
  };
  for (const auto& c : cases) {
    const Pic src(3, 3, [&](int x, int y) {
      if (x == 1 && y == 0) return c.up;
      if (x == 1 && y == 2) return c.down;
      if (x == 0 && y == 1) return c.left;
      if (x == 2 && y == 1) return c.right;
      return Px{100, 100, 100, 0};
    });
    std::vector<uint16_t> mask(9, 7);
    FilterHost host;
    host.mask = mask.data();
    const Pic out = run("Mask Detail", src, args({200, 250}), host);
    EXPECT_EQ(out.bytes, src.bytes) << c.what;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mask[i], i == 4 && c.detail ? 49151 : 7) << c.what << " " << i;
  }
}

// Every inner pixel of a busy picture is tested (a 4 x 3 checkerboard marks both inner
// pixels), the outermost ones never; no mask, nothing happens.
TEST_F(BuiltInLayoutFilter, MaskDetailInnerPixelsOnly) {
  const Pic board(4, 3, [](int x, int y) { return (x + y) % 2 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255}; });
  std::vector<uint16_t> mask(12, 7);
  FilterHost host;
  host.mask = mask.data();
  run("Mask Detail", board, args({0, 0}), host);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mask[i], i == 5 || i == 6 ? 65535 : 7) << i;
  EXPECT_EQ(run("Mask Detail", board, args({0, 0})).bytes, board.bytes);
}

// ---- Vignette --------------------------------------------------------------------------

// Which pixels of out are transparent, as a picture of '#' (alpha 0) and '.' (unchanged).
std::vector<std::string> transparent(const Pic& src, const Pic& out) {
  std::vector<std::string> rows;
  for (int y = 0; y < out.h; ++y) {
    std::string row;
    for (int x = 0; x < out.w; ++x) {
      const Px p = out.at(x, y), s = src.at(x, y);
      row += p.a == 0 && p.r == s.r && p.g == s.g && p.b == s.b ? '#' : p == s ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

Px opaqueColour(int x, int y) { return {10 * x + 5, 20 * y + 5, 100, 255}; }

// flag3 off and s6 = 0: the mask is 255 everywhere and nothing changes, whatever shape,
// fade and size; with flag1 a pixel of alpha 0 still takes the vignette colour.
TEST_F(BuiltInLayoutFilter, VignetteIdentity) {
  Pic src(9, 9, distinct);
  src.set(4, 4, {9, 9, 9, 0});
  for (int flag4 : {0, 1})
    for (int flag2 : {0, 1}) {
      const Pic out = run("Vignette", src, args({0, 0, 0, 500, 300, 0}, {0, flag2, 0, flag4}));
      EXPECT_EQ(out.bytes, src.bytes) << flag4 << flag2;
    }
  const Pic tinted = run("Vignette", src, args({1000, 0, 500, 0, 300, 0}, {1}));
  EXPECT_EQ(tinted.at(4, 4), (Px{255, 0, 127, 0}));
  EXPECT_EQ(tinted.at(0, 0), src.at(0, 0));
}

// s5 = 0.3 on 9 x 9: insets (9 - 2 trunc(2.7)) div 2 = 2. The rectangle (flag4) runs from
// (2, 2) to (6, 9 - 2 = 7); the ellipse has centre (4, 4) and radii 2. With s6 = 1 the
// ground is 0, and flag2 fades it to transparent; flag3 = 1 turns the mask round; a flag3
// of 2 draws like 1 but is not "set", so it does not turn the mask round. No feather
// (radius 0.1).
TEST_F(BuiltInLayoutFilter, VignetteShapes) {
  const Pic src(9, 9, opaqueColour);
  const std::vector<std::string> rect = {"#########", "#########", "##.....##", "##.....##", "##.....##",
                                         "##.....##", "##.....##", "##.....##", "#########"};
  const std::vector<std::string> ellipse = {"#########", "#########", "####.####", "###...###", "##.....##",
                                            "###...###", "####.####", "#########", "#########"};
  auto inverted = [](std::vector<std::string> rows) {
    for (std::string& row : rows)
      for (char& c : row) c = c == '#' ? '.' : '#';
    return rows;
  };
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 1}))), rect);
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 0}))), ellipse);
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 1, 1}))), inverted(rect));
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 0}, {0, 1, 2, 1}))), rect);
}

// flag5 gives both insets the one of the longer side: on 9 x 5 insetY = (5 - 2) div 2 = 1
// becomes insetX = 2, so the rectangle's rows 1..4 (bottom 5 - 1) become rows 2..3.
TEST_F(BuiltInLayoutFilter, VignetteSameInsets) {
  const Pic src(9, 5, opaqueColour);
  const std::vector<std::string> own = {"#########", "##.....##", "##.....##", "##.....##", "##.....##"};
  const std::vector<std::string> same = {"#########", "#########", "##.....##", "##.....##", "#########"};
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 1}))), own);
  EXPECT_EQ(transparent(src, run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 1, 1}))), same);
}

// Outside the shape with s6 = 0.6 the mask is 255 - 153 = 102, G = 0.4, I = 0.6. Towards a
// black vignette (flag1, s1..s3 = 0) with fade to transparent (flag2): (255, 100, 0, 255)
// becomes (102, 40, 0, 102); without flag2 alpha stays 0.6 + 0.4 = 1. Inside nothing
// changes. flag6 takes the brush colour instead of s1..s3 (here at full strength, s6 = 1).
TEST_F(BuiltInLayoutFilter, VignetteColourAndAlpha) {
  const Pic src(9, 9, [](int, int) { return Px{255, 100, 0, 255}; });
  const Pic faded = run("Vignette", src, args({0, 0, 0, 0, 300, 600}, {1, 1, 0, 1}));
  EXPECT_EQ(faded.at(0, 0), (Px{102, 40, 0, 102}));
  EXPECT_EQ(faded.at(4, 4), src.at(4, 4));
  EXPECT_EQ(run("Vignette", src, args({0, 0, 0, 0, 300, 600}, {1, 0, 0, 1})).at(8, 8), (Px{102, 40, 0, 255}));

  FilterHost host;
  host.brushRed = 0.2, host.brushGreen = 0.4, host.brushBlue = 0.6;
  const Pic brush = run("Vignette", src, args({1000, 1000, 1000, 0, 300, 1000}, {1, 0, 0, 1, 0, 1}), host);
  EXPECT_EQ(brush.at(0, 0), (Px{51, 102, 153, 255}));
  EXPECT_EQ(brush.at(4, 4), src.at(4, 4));
}

// s4 feathers the edge: on 21 x 21 (rectangle 5..15 x 5..16, sigma 0.1 x 21 = 2.1) the
// centre keeps nearly all its alpha, the edge about half, the corner none.
TEST_F(BuiltInLayoutFilter, VignetteFeather) {
  const Pic src(21, 21, opaqueColour);
  const Pic out = run("Vignette", src, args({0, 0, 0, 1000, 250, 1000}, {0, 1, 0, 1}));
  EXPECT_GE(out.at(10, 10).a, 250);
  EXPECT_GT(out.at(5, 10).a, 90);
  EXPECT_LT(out.at(5, 10).a, 170);
  EXPECT_GT(out.at(4, 10).a, 0);
  EXPECT_LT(out.at(4, 10).a, out.at(5, 10).a);
  EXPECT_EQ(out.at(0, 0).a, 0);
}

// Either mask failing to allocate leaves the picture alone, and nothing is held after.
TEST_F(BuiltInLayoutFilter, VignetteWithoutMemory) {
  const Pic src(9, 9, opaqueColour);
  const int64_t live = rvl::testing::liveBlocks();
  for (uint64_t n : {1, 2}) {
    rvl::testing::failNthAllocation(n);
    EXPECT_EQ(run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 1})).bytes, src.bytes) << n;
    rvl::testing::clearAllocationFaults();
    EXPECT_EQ(rvl::testing::liveBlocks(), live) << n;
  }
  run("Vignette", src, args({0, 0, 0, 0, 300, 1000}, {0, 1, 0, 1}));
  EXPECT_EQ(rvl::testing::liveBlocks(), live);
}

// ---- Sliders far out of range ------------------------------------------------------------

// Sliders at the ends of the host's range and the integer option at its ends, with every
// flag off or on, on 1 x 1, 2 x 2 and 3 x 7 pictures: every filter finishes quickly and
// stays inside its pictures and mask; Bas Relief and Borderize never write alpha, Mask
// Detail never touches the outermost mask entries or the pictures.
TEST_F(BuiltInLayoutFilter, ExtremeSliders) {
  const char* names[] = {"Bas Relief", "Vignette", "Reflection", "Fader", "Borderize", "Mask Detail"};
  const int ends[] = {INT_MAX, INT_MIN, -INT_MAX, 0, 1000};
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {2, 2}, {3, 7}};
  gHasLayer = true;
  gExtents[0] = 0, gExtents[1] = 0, gExtents[2] = 2, gExtents[3] = 6;
  for (const auto& size : sizes) {
    const Pic src(size.w, size.h, [](int x, int y) { return Px{(x * 91 + y * 13) & 255, 200, (y * 57) & 255, (x + y) * 40}; });
    std::vector<uint16_t> mask(size_t(size.w) * size.h, 7);
    FilterHost host;
    host.mask = mask.data();
    host.layerExtents = testExtents;
    host.brushRed = 0.5;
    for (const char* name : names)
      for (int s : ends)
        for (int t : ends)
          for (int flags : {0, 1})
            for (int int1 : {0, 1, 2, INT_MIN}) {
              FilterArgs a;
              for (int i = 0; i < 6; ++i) a.slider[i] = (i % 2) ? s : t;
              for (int i = 0; i < 6; ++i) a.flag[i] = flags;
              a.int1 = int1;
              const Pic out = run(name, src, a, host);
              const std::string what = std::string(name) + " " + std::to_string(s) + " " + std::to_string(t);
              if (std::string(name) == "Bas Relief" || std::string(name) == "Borderize") {
                for (int y = 0; y < size.h; ++y)
                  for (int x = 0; x < size.w; ++x) ASSERT_EQ(out.at(x, y).a, src.at(x, y).a) << what;
              }
              if (std::string(name) == "Mask Detail") {
                ASSERT_EQ(out.bytes, src.bytes) << what;
              }
            }
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x)
        if (x == 0 || y == 0 || x == size.w - 1 || y == size.h - 1) {
          EXPECT_EQ(mask[size_t(y) * size.w + x], 7) << x << "," << y;
        }
  }
}

}  // namespace
}  // namespace rvl::test
