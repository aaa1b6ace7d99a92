// The tone and colour filters (threshold, Lab shift, hyper contrast, grey, invert, channel,
// clamp) on tiny pictures worked out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "effects/filters.h"
#include "support/engine_fixture.h"

namespace rvl::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

void PrintTo(const Px& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")"; }

Bytes picture(std::initializer_list<Px> pixels) {
  Bytes out;
  for (const Px& p : pixels) out.insert(out.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
  return out;
}
std::vector<Px> pixels(const Bytes& b) {
  std::vector<Px> out;
  for (size_t i = 0; i < b.size(); i += 4) out.push_back({b[i], b[i + 1], b[i + 2], b[i + 3]});
  return out;
}

FilterArgs args(std::initializer_list<int> sliders, std::initializer_list<int> flags = {}) {
  FilterArgs a;
  int i = 0;
  for (int v : sliders) a.slider[i++] = v;
  i = 0;
  for (int v : flags) a.flag[i++] = v;
  return a;
}

// Runs the filter from src into a destination of the same size (singleBuffer 0).
std::vector<Px> run(const char* name, const Bytes& src, int w, int h, const FilterArgs& a) {
  Bytes dst(src.size(), 0xEE);
  runFilterOnBuffers(src.data(), dst.data(), w, h, name, 0, a);
  return pixels(dst);
}
Px run1(const char* name, Px p, const FilterArgs& a) { return run(name, picture({p}), 1, 1, a)[0]; }

// Seven colours with every kind of alpha, for the 1 x 7 and 7 x 1 shapes.
const Bytes kSeven = picture({{0, 0, 0, 0},
                              {255, 255, 255, 255},
                              {128, 128, 127, 77},
                              {200, 100, 50, 1},
                              {255, 0, 1, 254},
                              {10, 20, 31, 40},
                              {0, 255, 128, 128}});

class BuiltInToneFilter : public EngineTest {};

// Brightness is (r + g + b) div 3, compared with s1 * 255; alpha stays.
TEST_F(BuiltInToneFilter, BasicThreshold) {
  const struct {
    int slider;
    Px in, out;
  } cases[] = {
      {0, {0, 0, 0, 9}, {255, 255, 255, 9}},          // s1 = 0: nothing is below 0
      {1000, {255, 255, 254, 9}, {0, 0, 0, 9}},       // s1 = 1: brightness 254 < 255
      {1000, {255, 255, 255, 9}, {255, 255, 255, 9}}, // only white stays white
      {500, {128, 128, 127, 3}, {0, 0, 0, 3}},        // 383 div 3 = 127 < 127.5
      {500, {128, 128, 128, 3}, {255, 255, 255, 3}},  // 128
      {-1000, {0, 0, 0, 0}, {255, 255, 255, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(run1("Basic Threshold", c.in, args({c.slider})), c.out) << c.slider;
}

TEST_F(BuiltInToneFilter, GrayscaleAndInvert) {
  EXPECT_EQ(run1("Grayscale", {10, 20, 31, 40}, {}), (Px{20, 20, 20, 40}));  // 61 div 3
  EXPECT_EQ(run1("Grayscale", {255, 255, 254, 0}, {}), (Px{254, 254, 254, 0}));
  EXPECT_EQ(run1("Invert", {0, 100, 255, 9}, {}), (Px{255, 155, 0, 9}));
  // Twice inverted is the picture again.
  Bytes once(kSeven.size()), twice(kSeven.size());
  runFilterOnBuffers(kSeven.data(), once.data(), 7, 1, "Invert", 0, {});
  runFilterOnBuffers(once.data(), twice.data(), 7, 1, "Invert", 0, {});
  EXPECT_EQ(twice, kSeven);
}

// Sliders at 0.5 keep the colour within conversion rounding; L + 100 makes white, L - 100
// black; +a pushes a grey towards red-magenta, +b towards yellow. Alpha stays.
TEST_F(BuiltInToneFilter, AdjustLab) {
  const std::vector<Px> kept = run("Adjust Lab", kSeven, 7, 1, args({500, 500, 500}));
  const std::vector<Px> in = pixels(kSeven);
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_NEAR(kept[i].r, in[i].r, 1) << i;
    EXPECT_NEAR(kept[i].g, in[i].g, 1) << i;
    EXPECT_NEAR(kept[i].b, in[i].b, 1) << i;
    EXPECT_EQ(kept[i].a, in[i].a) << i;
  }
  EXPECT_EQ(run1("Adjust Lab", {128, 128, 128, 5}, args({1000, 500, 500})), (Px{255, 255, 255, 5}));
  EXPECT_EQ(run1("Adjust Lab", {128, 128, 128, 5}, args({0, 500, 500})), (Px{0, 0, 0, 5}));
  const Px red = run1("Adjust Lab", {128, 128, 128, 5}, args({500, 1000, 500}));
  EXPECT_GT(red.r, red.b);
  EXPECT_GT(red.b, red.g);
  const Px yellow = run1("Adjust Lab", {128, 128, 128, 5}, args({500, 500, 1000}));
  EXPECT_GT(yellow.r, yellow.b + 50);
  EXPECT_GT(yellow.g, yellow.b + 50);
}

// e = trunc((1 - s1) * 255) (1 when 0); each channel trunc(low (1 - L) + high L) with
// low = 255 - (255 - c)^2 div e and high = c^2 div e, L the HSL lightness.
TEST_F(BuiltInToneFilter, HyperContrast) {
  const struct {
    int slider;
    Px in, out;
  } cases[] = {
      // s1 = 1, e = 1: mid grey 318.25 -> white; black -64770 -> 0; white 65025 -> 255.
      {1000, {128, 128, 128, 7}, {255, 255, 255, 7}},
      {1000, {0, 0, 0, 7}, {0, 0, 0, 7}},
      {1000, {255, 255, 255, 7}, {255, 255, 255, 7}},
      // s1 = 0, e = 255: 192 x 0.498 + 64 x 0.502 = 127.75.
      {0, {128, 128, 128, 7}, {127, 127, 127, 7}},
      // s1 = 0.5, e = 127, L = 250 / 510: 272.2 -> 255, 71.88 -> 71, -28.9 -> 0.
      {500, {200, 100, 50, 7}, {255, 71, 0, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(run1("Hyper Contrast", c.in, args({c.slider})), c.out) << c.slider;
}

// Each set flag in turn moves its channel into alpha and keeps only the pure channel
// colour; later steps see what earlier ones left; a flag counts only when it is 1.
TEST_F(BuiltInToneFilter, Channel) {
  const Px in{200, 0, 30, 99};
  const struct {
    std::initializer_list<int> flags;
    Px out;
  } cases[] = {
      {{}, in},
      {{1}, {255, 0, 0, 200}},
      {{0, 1}, {0, 0, 0, 0}},  // green 0: black, alpha 0
      {{0, 0, 1}, {0, 0, 255, 30}},
      {{1, 0, 1}, {0, 0, 0, 0}},  // blue is already 0 after the red step
      {{1, 1}, {0, 0, 0, 0}},
      {{2, 2, 2}, in},  // 2 is not "set"
  };
  for (const auto& c : cases) EXPECT_EQ(run1("Channel", in, args({}, c.flags)), c.out);
  EXPECT_EQ(run1("Channel", {0, 9, 9, 9}, args({}, {1})), (Px{0, 0, 0, 0}));
  // No flag rewrites every pixel as it was.
  EXPECT_EQ(run("Channel", kSeven, 7, 1, {}), pixels(kSeven));
}

// Below s1 * 255: trunc(s2 * 255); then, on that value, above s3 * 255: trunc(s4 * 255).
TEST_F(BuiltInToneFilter, Clamp) {
  // s1 = 0 and s3 = 1 change nothing, whatever s2 and s4.
  EXPECT_EQ(run("Clamp", kSeven, 1, 7, args({0, 500, 1000, 0}, {1, 1, 1, 1})), pixels(kSeven));
  // Red and alpha flagged; below 51 -> 229, above 204 -> 25 (so below 51 -> 25 as well).
  const FilterArgs a = args({200, 900, 800, 100}, {1, 0, 0, 1});
  const struct {
    Px in, out;
  } cases[] = {
      {{50, 50, 210, 10}, {25, 50, 210, 25}},
      {{51, 50, 210, 205}, {51, 50, 210, 25}},  // 51 is not below 51
      {{204, 0, 255, 204}, {204, 0, 255, 204}},
  };
  for (const auto& c : cases) EXPECT_EQ(run1("Clamp", c.in, a), c.out);
  // Green and blue alone.
  EXPECT_EQ(run1("Clamp", {0, 0, 255, 255}, args({200, 900, 800, 100}, {0, 1, 1})), (Px{0, 25, 25, 255}));
}

// Every filter of the family reads the destination when singleBuffer is 1: a black source
// then gives what the picture itself gives through the source.
TEST_F(BuiltInToneFilter, SingleBufferReadsTheDestination) {
  const Bytes black(kSeven.size(), 0);
  const FilterArgs a = args({300, 600, 400, 700, 0, 0}, {1, 0, 1, 1});
  for (const char* name :
       {"Basic Threshold", "Adjust Lab", "Hyper Contrast", "Grayscale", "Invert", "Channel", "Clamp"}) {
    Bytes dst = kSeven;
    runFilterOnBuffers(black.data(), dst.data(), 7, 1, name, 1, a);
    EXPECT_EQ(pixels(dst), run(name, kSeven, 7, 1, a)) << name;
  }
}

// Sliders at the ends of the host's range, every flag pattern that matters, on 1 x 1, 2 x 2
// and 3 x 7 pictures: the filters finish, and those that write only red, green and blue
// leave alpha as it was.
TEST_F(BuiltInToneFilter, ExtremeSliders) {
  const char* names[] = {"Basic Threshold", "Adjust Lab", "Hyper Contrast", "Grayscale",
                         "Invert",          "Channel",    "Clamp"};
  const bool keepsAlpha[] = {true, true, true, true, true, false, false};
  const int ends[] = {INT_MAX, INT_MIN, -INT_MAX, 0, 1000};
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {2, 2}, {3, 7}};
  for (const auto& size : sizes) {
    Bytes src(size_t(size.w) * size.h * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
    for (size_t f = 0; f < std::size(names); ++f)
      for (int s : ends)
        for (int t : ends)
          for (int flags : {0, 1}) {
            FilterArgs a;
            for (int i = 0; i < 6; ++i) a.slider[i] = i % 2 ? s : t;
            for (int i = 0; i < 6; ++i) a.flag[i] = flags;
            Bytes dst(src.size(), 0);
            runFilterOnBuffers(src.data(), dst.data(), size.w, size.h, names[f], 0, a);
            if (!keepsAlpha[f]) continue;
            for (size_t i = 3; i < src.size(); i += 4) ASSERT_EQ(dst[i], src[i]) << names[f] << " " << s << " " << t;
          }
  }
}

}  // namespace
}  // namespace rvl::test
