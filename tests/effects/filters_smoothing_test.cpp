// The eight directional passes and the neighbourhood filters, on tiny pictures worked out
// by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "effects/filters.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture of grey pixels (v, v, v, 255), row after row.
Bytes greys(std::initializer_list<int> values) {
  Bytes out(values.size() * 4, 255);
  size_t i = 0;
  for (int v : values) {
    out[i] = out[i + 1] = out[i + 2] = uint8_t(v);
    i += 4;
  }
  return out;
}
std::vector<int> reds(const Bytes& picture) {
  std::vector<int> out;
  for (size_t i = 0; i < picture.size(); i += 4) out.push_back(picture[i]);
  return out;
}

FilterArgs sliders(std::initializer_list<int> values) {
  FilterArgs args;
  int i = 0;
  for (int v : values) args.slider[i++] = v;
  return args;
}

Bytes run(const char* name, Bytes src, int w, int h, const FilterArgs& args, int singleBuffer = 0) {
  Bytes dst(src.size(), 0xEE);
  runFilterOnBuffers(src.data(), dst.data(), w, h, name, singleBuffer, args);
  return dst;
}

class SmoothingFilter : public EngineTest {};

// The pass order on a 2 x 2 picture (a b / c d), worked by hand: each pass's current and
// neighbour pixel are, in order, a->b, d->c, b->a, c->d, a->c, d->b, b->d, c->a. With
// s1 = 0.25 (a brighter current pixel) and s2 = 0.5 (a darker one) every step matters.
TEST_F(SmoothingFilter, ValueBlurRunsTheEightPassesInOrder) {
  const Bytes out = run("Value Blur", greys({0, 100, 200, 50}), 2, 2, sliders({250, 500}));
  EXPECT_EQ(reds(out), (std::vector<int>{70, 92, 81, 99}));
  for (size_t i = 3; i < out.size(); i += 4) EXPECT_EQ(out[i], 255);
}

// Value Blur always works on the destination: with singleBuffer 1 whatever dst holds is
// blurred and the source is not read; with 0 the source is copied in first.
TEST_F(SmoothingFilter, ValueBlurWorksOnTheDestination) {
  const Bytes picture = greys({0, 100, 200, 50});
  Bytes dst = picture;
  const Bytes black = greys({0, 0, 0, 0});
  runFilterOnBuffers(black.data(), dst.data(), 2, 2, "Value Blur", 1, sliders({250, 500}));
  EXPECT_EQ(reds(dst), (std::vector<int>{70, 92, 81, 99}));
  EXPECT_EQ(reds(run("Value Blur", picture, 2, 2, sliders({250, 500}), 0)), reds(dst));
}

// Factors of 1 and of 0 leave the picture as it is; a picture one pixel high or wide has
// no pass at all (every pass stops one short of its end row or column).
TEST_F(SmoothingFilter, PassesThatChangeNothing) {
  const Bytes picture = greys({0, 100, 200, 50, 7, 250});
  struct Case {
    const char* name;
    int w, h;
    FilterArgs args;
  } cases[] = {
      {"Value Blur", 3, 2, sliders({1000, 1000})},
      {"Value Blur", 3, 2, sliders({0, 0})},
      {"Value Blur", 6, 1, sliders({500, 500})},
      {"Value Blur", 1, 6, sliders({500, 500})},
      {"Noise Reduction", 3, 2, sliders({1000, 0})},
      {"Noise Reduction", 6, 1, sliders({1000, 1000})},
      {"Noise Reduction RGB", 3, 2, sliders({1000, 0, 1000, 0, 1000, 0})},
      {"Anti Alias", 1, 6, sliders({500, 500, 1000, 1000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.w << "x" << c.h);
    EXPECT_EQ(run(c.name, picture, c.w, c.h, c.args), picture);
  }
}

// a b / c d = 255 0 / 0 255, s1 = 0.5, s3 = 1 (any brighter current pixel), s4 = 0 (never
// the darker rule): passes 1, 2, 5 and 6 find a current pixel brighter than its neighbour
// with a diagonal at least as bright.
TEST_F(SmoothingFilter, AntiAliasBlendsOnlyWhereTheDiagonalAgrees) {
  const Bytes out = run("Anti Alias", greys({255, 0, 0, 255}), 2, 2, sliders({500, 500, 1000, 0}));
  EXPECT_EQ(reds(out), (std::vector<int>{255, 191, 191, 255}));
}

// s1 = 1 makes the strength 0.5; s2 = 0.1 lets differences below 25.5 blend.
TEST_F(SmoothingFilter, NoiseReductionBlendsSmallDifferences) {
  EXPECT_EQ(reds(run("Noise Reduction", greys({0, 10, 0, 0}), 2, 2, sliders({1000, 100}))),
            (std::vector<int>{1, 2, 1, 1}));
  // A step wider than the threshold stays.
  EXPECT_EQ(reds(run("Noise Reduction", greys({0, 200, 0, 0}), 2, 2, sliders({1000, 100}))),
            (std::vector<int>{0, 200, 0, 0}));
}

// Each channel on its own: red and blue blend like the grey case above, green (threshold
// 0) keeps its values, alpha is not written.
TEST_F(SmoothingFilter, NoiseReductionRGBTestsEachChannel) {
  Bytes picture = greys({0, 10, 0, 0});
  picture[7] = 99;
  const Bytes out = run("Noise Reduction RGB", picture, 2, 2, sliders({1000, 100, 1000, 0, 1000, 100}));
  for (int c : {0, 2}) {
    std::vector<int> channel;
    for (size_t i = c; i < out.size(); i += 4) channel.push_back(out[i]);
    EXPECT_EQ(channel, (std::vector<int>{1, 2, 1, 1})) << c;
  }
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[5], 10);
  EXPECT_EQ(out[7], 99);
}

// A bright centre among black neighbours (3 x 3): the brighter case, w = s2 = 0.5:
// (4 * trunc(0.5 * 200) + 0) div 4 = 100; alpha (4 * 127 + 4 * 127) div 4 = 254. The
// border is never written.
TEST_F(SmoothingFilter, AdaptiveBlurMixesAStandOutPixel) {
  const Bytes out = run("Adaptive Blur", greys({0, 0, 0, 0, 200, 0, 0, 0, 0}), 3, 3, sliders({500, 500, 0}));
  EXPECT_EQ(reds(out), (std::vector<int>{0, 0, 0, 0, 100, 0, 0, 0, 0}));
  EXPECT_EQ(out[4 * 4 + 3], 254);
  EXPECT_EQ(out[3], 255);
  // The darker case takes s3: a black centre among grey 200, w = 0.25:
  // (4 * 0 + 4 * trunc(0.25 * 200)) div 4 = 50.
  const Bytes dark = run("Adaptive Blur", greys({200, 200, 200, 200, 0, 200, 200, 200, 200}), 3, 3,
                         sliders({500, 0, 250}));
  EXPECT_EQ(dark[16], 50);
}

// The 3 x 3 mean of a lone 90 is 10; 90 - 10 exceeds 0.1 * 255, so every channel becomes
// trunc(90 * 0.1111111111111111) = 10; below the threshold (0.4 * 255) it stays.
TEST_F(SmoothingFilter, DetailBlurAveragesOnlyWhereThePixelStandsOut) {
  EXPECT_EQ(reds(run("Detail Blur", greys({0, 0, 0, 0, 90, 0, 0, 0, 0}), 3, 3, sliders({100})))[4], 10);
  EXPECT_EQ(reds(run("Detail Blur", greys({0, 0, 0, 0, 90, 0, 0, 0, 0}), 3, 3, sliders({400})))[4], 90);
}

// Pictures two pixels wide or high have no inner pixel: the neighbourhood filters change
// nothing, and Line Art Cleaner only thresholds.
TEST_F(SmoothingFilter, NeighbourhoodFiltersLeaveTheBorder) {
  const Bytes picture = greys({0, 200, 90, 10, 255, 3, 60, 0});
  for (auto [w, h] : {std::pair{2, 4}, std::pair{4, 2}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    EXPECT_EQ(run("Adaptive Blur", picture, w, h, sliders({1000, 500, 500})), picture);
    EXPECT_EQ(run("Detail Blur", picture, w, h, sliders({0})), picture);
    EXPECT_EQ(reds(run("Line Art Cleaner", picture, w, h, sliders({500, 0}))),
              (std::vector<int>{0, 255, 0, 0, 255, 0, 0, 0}));
  }
}

TEST_F(SmoothingFilter, LineArtCleanerRemovesSpecks) {
  // A dark speck among white: thresholded, then whitened when the neighbourhood is light
  // enough (mean 226 - 127.5 > 0), kept when it is not (226 - 229.5 < 0).
  const Bytes speck = greys({255, 255, 255, 255, 0, 255, 255, 255, 255});
  EXPECT_EQ(reds(run("Line Art Cleaner", speck, 3, 3, sliders({500, 500})))[4], 255);
  EXPECT_EQ(reds(run("Line Art Cleaner", speck, 3, 3, sliders({500, 900})))[4], 0);
  // s1 = 0: no brightness is below 0, every pixel becomes white; alpha is kept.
  Bytes picture = greys({0, 10, 20, 30});
  picture[3] = 40;
  const Bytes white = run("Line Art Cleaner", picture, 2, 2, sliders({0, 0}));
  EXPECT_EQ(reds(white), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(white[3], 40);
}

// The table holds twenty distinct names, compared exactly: other case, trailing blanks
// and unknown names run nothing (the destination stays the copy of the source).
TEST_F(SmoothingFilter, NamesMatchExactly) {
  for (size_t i = 0; i < std::size(kBuiltInFilters); ++i)
    for (size_t j = i + 1; j < std::size(kBuiltInFilters); ++j)
      EXPECT_STRNE(kBuiltInFilters[i].name, kBuiltInFilters[j].name);
  const Bytes picture = greys({0, 100, 200, 50});
  for (const char* name : {"value blur", "Value Blur ", "Blur", "", "Invert\n"})
    EXPECT_EQ(run(name, picture, 2, 2, sliders({500, 500})), picture) << name;
  Bytes dst = picture;
  runFilterOnBuffers(picture.data(), dst.data(), 2, 2, nullptr, 0, sliders({}));
  EXPECT_EQ(dst, picture);
}

// Bytes read as floats and written back come out unchanged, for all 256 values.
TEST_F(SmoothingFilter, FloatAccessorsGiveEveryByteBack) {
  Bytes picture(256 * 4), dst(256 * 4);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c) picture[size_t(i) * 4 + c] = uint8_t(i);
  runFilterOnBuffers(picture.data(), dst.data(), 256, 1, "", 0, sliders({}));
  FilterParams& p = filterParams;
  for (int x = 0; x < 256; ++x) {
    const RgbaF f = p.readPixelRGBAf(x, 0);
    p.writePixelRGBAf(x, 0, f.r, f.g, f.b, f.a);
  }
  EXPECT_EQ(dst, picture);
}

}  // namespace
}  // namespace rvl::test
