#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "external/imaging/effects.h"
#include "external/imaging/library.h"
#include "support/pixel_picture.h"

namespace rvl::test {
namespace {

using namespace rvl::imaging;

class ImagingBlur : public ::testing::Test {
 protected:
  void SetUp() override { IS3Initialize(0); }
};

// A fixed pseudo-random picture: the same bytes on every run.
Picture noise(uint32_t w, uint32_t h, uint32_t bpp, uint32_t seed = 1) {
  Picture p(w, h, bpp);
  uint32_t state = seed;
  p.fill([&](uint32_t, uint32_t, uint32_t) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  });
  return p;
}

bool samePixels(Picture& a, Picture& b) {
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      for (uint32_t c = 0; c < a.bytesPerPixel; ++c)
        if (a.channel(x, y, c) != b.channel(x, y, c)) return false;
  return true;
}

// Calls of the family on a source and a destination picture of the same size and format.
using Call = std::function<uint32_t(Picture& src, Picture& dst)>;

Call gaussian(double radius, uint32_t mask = 15) {
  return [=](Picture& s, Picture& d) {
    return IS40_GaussianBlurImage(s.data(), s.width, s.height, s.bytesPerPixel, s.pitch, d.data(),
                                  d.pitch, radius, mask);
  };
}
Call sharpen(int32_t amount, uint32_t mask = 15) {
  return [=](Picture& s, Picture& d) {
    return IS3SharpenImage(s.data(), s.width, s.height, s.bytesPerPixel, s.pitch, d.data(), d.pitch,
                           amount, mask);
  };
}
Call box(int32_t radius, double amount, uint32_t mask = 15, bool version4 = false) {
  return [=](Picture& s, Picture& d) {
    auto blur = version4 ? ISE40_BlurImage : ISE3BlurImage;
    return blur(s.data(), s.width, s.height, d.data(), s.bytesPerPixel, s.pitch, d.pitch, radius,
                amount, mask);
  };
}
Call contrastMask(uint32_t flag, double strength) {
  return [=](Picture&, Picture& d) {
    return ISE40_ContrastMaskImage(d.data(), d.width, d.height, d.bytesPerPixel, d.pitch, flag,
                                   strength, 0);
  };
}

TEST_F(ImagingBlur, BadArgumentsFailAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<const char*, Call> cases[] = {
      {"gaussian null src",
       [](Picture& s, Picture& d) {
         return IS40_GaussianBlurImage(nullptr, s.width, s.height, 4, s.pitch, d.data(), d.pitch,
                                       2.0, 15);
       }},
      {"gaussian null dst",
       [](Picture& s, Picture& d) {
         return IS40_GaussianBlurImage(s.data(), s.width, s.height, 4, s.pitch, nullptr, d.pitch,
                                       2.0, 15);
       }},
      {"gaussian 2 bytes per pixel",
       [](Picture& s, Picture& d) {
         return IS40_GaussianBlurImage(s.data(), s.width, s.height, 2, s.pitch, d.data(), d.pitch,
                                       2.0, 15);
       }},
      {"gaussian width 0",
       [](Picture& s, Picture& d) {
         return IS40_GaussianBlurImage(s.data(), 0, s.height, 4, s.pitch, d.data(), d.pitch, 2.0,
                                       15);
       }},
      {"gaussian short pitch",
       [](Picture& s, Picture& d) {
         return IS40_GaussianBlurImage(s.data(), s.width, s.height, 4, s.width * 4 - 1, d.data(),
                                       d.pitch, 2.0, 15);
       }},
      {"gaussian radius 0", gaussian(0.0)},
      {"gaussian radius -1", gaussian(-1.0)},
      {"gaussian radius NaN", gaussian(kNaN)},
      {"gaussian radius inf", gaussian(kInf)},
      {"gaussian mask 16", gaussian(2.0, 16)},
      {"sharpen amount -1", sharpen(-1)},
      {"sharpen amount 101", sharpen(101)},
      {"sharpen mask 16", sharpen(5, 16)},
      {"sharpen 1 byte per pixel",
       [](Picture& s, Picture& d) {
         return IS3SharpenImage(s.data(), s.width, s.height, 1, s.pitch, d.data(), d.pitch, 5, 7);
       }},
      {"sharpen height 0",
       [](Picture& s, Picture& d) {
         return IS3SharpenImage(s.data(), s.width, 0, 4, s.pitch, d.data(), d.pitch, 5, 7);
       }},
      {"box radius -1", box(-1, 1.0)},
      {"box amount NaN", box(1, kNaN)},
      {"box mask 16", box(1, 1.0, 16, true)},
      {"box in place",
       [](Picture&, Picture& d) {
         return ISE3BlurImage(d.data(), d.width, d.height, d.data(), 4, d.pitch, d.pitch, 1, 1.0,
                              15);
       }},
      {"box overlapping by a row",
       [](Picture&, Picture& d) {
         return ISE40_BlurImage(d.at(0, 1), d.width, 2, d.data(), 4, d.pitch, d.pitch, 1, 1.0, 15);
       }},
      {"box null src",
       [](Picture& s, Picture& d) {
         return ISE3BlurImage(nullptr, s.width, s.height, d.data(), 4, s.pitch, d.pitch, 1, 1.0,
                              15);
       }},
      {"contrast mask flag 2", contrastMask(2, 3.0)},
      {"contrast mask strength 0", contrastMask(0, 0.0)},
      {"contrast mask strength NaN", contrastMask(1, kNaN)},
      {"contrast mask strength inf", contrastMask(1, kInf)},
      {"contrast mask 2 bytes per pixel",
       [](Picture&, Picture& d) {
         return ISE40_ContrastMaskImage(d.data(), d.width, d.height, 2, d.pitch, 0, 3.0, 0);
       }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    Picture src = noise(5, 4, 4, 3), dst = noise(5, 4, 4, 4);
    const Picture srcBefore = src, dstBefore = dst;
    IS3Initialize(0);
    EXPECT_EQ(call(src, dst), 0u);
    EXPECT_EQ(IS3GetLastError(), kBadArgument);
    EXPECT_EQ(src.bytes, srcBefore.bytes);
    EXPECT_EQ(dst.bytes, dstBefore.bytes);
  }
}

// Every blur and sharpen keeps a picture of one colour as it is, whatever the radius
// (both Gaussian ways, radii far beyond the picture) and on pictures of one pixel.
TEST_F(ImagingBlur, FlatPictureStaysFlat) {
  std::vector<std::pair<const char*, Call>> calls = {{"gaussian 0.3", gaussian(0.3)},
                                                     {"gaussian 3", gaussian(3.0)},
                                                     {"gaussian 7.9", gaussian(7.9)},
                                                     {"gaussian 8", gaussian(8.0)},
                                                     {"gaussian 40", gaussian(40.0)},
                                                     {"gaussian 1e9", gaussian(1e9)},
                                                     {"box 0", box(0, 1.0)},
                                                     {"box 2 at 0.3", box(2, 0.3)},
                                                     {"box 1000", box(1000, 1.0, 15, true)}};
  const Call sharpens[] = {sharpen(0), sharpen(5), sharpen(100)};
  struct Size {
    uint32_t w, h;
  };
  for (uint32_t bpp : {1u, 3u, 4u})
    for (Size size : {Size{1, 1}, Size{7, 5}, Size{3, 1}, Size{1, 9}}) {
      auto all = calls;
      if (bpp != 1)
        for (const Call& s : sharpens) all.push_back({"sharpen", s});
      for (const auto& [name, call] : all) {
        SCOPED_TRACE(testing::Message()
                     << name << " bpp " << bpp << " " << size.w << "x" << size.h);
        Picture src(size.w, size.h, bpp), dst(size.w, size.h, bpp);
        src.fill([](uint32_t, uint32_t, uint32_t c) { return c == 3 ? 200 : 128; });
        ASSERT_NE(call(src, dst), 0u);
        for (uint32_t y = 0; y < size.h; ++y)
          for (uint32_t x = 0; x < size.w; ++x)
            for (uint32_t c = 0; c < bpp; ++c)
              ASSERT_EQ(dst.channel(x, y, c), src.channel(x, y, c));
        EXPECT_TRUE(dst.paddingIntact());
      }
    }
}

// The Gaussian against a direct convolution in double precision with the sampled kernel
// out to four sigma and edges repeated. The exact kernel agrees within rounding
// everywhere. The three-box stand-in agrees within a few levels away from the edges; near
// them it repeats the edges of each pass's result rather than the source's edge pixels.
TEST_F(ImagingBlur, GaussianMatchesDirectConvolution) {
  struct Case {
    double sigma;
    uint32_t w, h, margin, tolerance;
  };
  for (Case tc : {Case{1.25, 40, 29, 0, 1}, Case{2.5, 40, 29, 0, 1}, Case{12.0, 110, 90, 36, 2}}) {
    SCOPED_TRACE(tc.sigma);
    const int w = int(tc.w), h = int(tc.h);
    Picture src = noise(tc.w, tc.h, 3, 7), dst(tc.w, tc.h, 3);
    ASSERT_NE(gaussian(tc.sigma)(src, dst), 0u);

    const int reach = static_cast<int>(std::ceil(4 * tc.sigma));
    std::vector<double> kernel(2 * reach + 1);
    double total = 0;
    for (int i = -reach; i <= reach; ++i)
      total += kernel[i + reach] = std::exp(-i * i / (2 * tc.sigma * tc.sigma));
    for (double& k : kernel) k /= total;
    auto clampTo = [](int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
    uint32_t worst = 0;
    for (uint32_t c = 0; c < 3; ++c) {
      std::vector<double> rows(w * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          double sum = 0;
          for (int i = -reach; i <= reach; ++i)
            sum += kernel[i + reach] * src.channel(clampTo(x + i, w), y, c);
          rows[y * w + x] = sum;
        }
      const int m = int(tc.margin);
      for (int y = m; y < h - m; ++y)
        for (int x = m; x < w - m; ++x) {
          double sum = 0;
          for (int i = -reach; i <= reach; ++i)
            sum += kernel[i + reach] * rows[clampTo(y + i, h) * w + x];
          const uint32_t expected = static_cast<uint32_t>(std::lround(sum));
          const uint32_t got = dst.channel(x, y, c);
          worst = std::max(worst, got > expected ? got - expected : expected - got);
        }
    }
    EXPECT_LE(worst, tc.tolerance);
  }
}

// A large picture is blurred in bands of rows; every row comes out as a blur of the whole
// picture gives it: OpenCV's Gaussian and its box cascade over whole float planes here
// (exactly for the sampled Gaussian; within one level for the cascade, whose running sums
// start at another row), and in place as into a separate destination.
TEST_F(ImagingBlur, LargePicturesInBandsMatchTheWholePicture) {
  constexpr uint32_t kW = 2050, kH = 2100;  // above the banding threshold
  for (const double sigma : {3.0, 20.0}) {
    SCOPED_TRACE(sigma);
    Picture src = noise(kW, kH, 3, 5), dst(kW, kH, 3);
    ASSERT_NE(gaussian(sigma)(src, dst), 0u);
    uint32_t worst = 0;
    for (uint32_t c = 0; c < 3; ++c) {
      cv::Mat plane(int(kH), int(kW), CV_32F), out;
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) plane.at<float>(int(y), int(x)) = float(src.channel(x, y, c));
      if (sigma < 8) {
        cv::GaussianBlur(plane, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
      } else {  // three boxes whose variances add up to sigma² (odd widths 21 or 23 here)
        const double v12 = 12 * sigma * sigma;
        int lower = int(std::floor(std::sqrt(v12 / 3 + 1)));
        if (lower % 2 == 0) --lower;
        const long narrow = std::lround((v12 - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
        out = plane;
        for (int pass = 0; pass < 3; ++pass) {
          const int k = pass < narrow ? lower : lower + 2;
          cv::Mat across;
          cv::blur(out, across, cv::Size(k, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
          cv::blur(across, out, cv::Size(1, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        }
      }
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
          const float v = out.at<float>(int(y), int(x));
          const uint32_t expected = v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v + 0.5f);
          const uint32_t got = dst.channel(x, y, c);
          worst = std::max(worst, got > expected ? got - expected : expected - got);
        }
    }
    EXPECT_LE(worst, sigma < 8 ? 0u : 1u);
    Picture inPlace = noise(kW, kH, 3, 5);
    ASSERT_NE(gaussian(sigma)(inPlace, inPlace), 0u);
    EXPECT_TRUE(samePixels(inPlace, dst));
  }
}

// In place (dst = src) gives the bytes of a separate destination.
TEST_F(ImagingBlur, InPlaceMatchesSeparateDestination) {
  const std::pair<const char*, Call> calls[] = {{"gaussian 2", gaussian(2.0)},
                                                {"gaussian 9 colours", gaussian(9.0, 7)},
                                                {"sharpen 60", sharpen(60)}};
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Picture src = noise(13, 9, 4, 11), separate(13, 9, 4, 6);
    ASSERT_NE(call(src, separate), 0u);
    Picture inPlace = noise(13, 9, 4, 11);
    ASSERT_NE(call(inPlace, inPlace), 0u);
    EXPECT_TRUE(samePixels(inPlace, separate));
    EXPECT_FALSE(samePixels(inPlace, src));
  }
}

// Channels outside the mask are the source's; mask 0 means the colour channels.
TEST_F(ImagingBlur, ChannelMaskChoosesTheChannels) {
  struct Case {
    const char* name;
    std::function<Call(uint32_t mask)> call;
  };
  const Case cases[] = {
      {"gaussian", [](uint32_t m) { return gaussian(1.5, m); }},
      {"gaussian boxes", [](uint32_t m) { return gaussian(10.0, m); }},
      {"box", [](uint32_t m) { return box(1, 0.8, m); }},
      {"sharpen", [](uint32_t m) { return sharpen(40, m); }},
  };
  for (const Case& tc : cases)
    for (uint32_t mask : {0u, 7u, 8u, 5u}) {
      SCOPED_TRACE(testing::Message() << tc.name << " mask " << mask);
      Picture src = noise(9, 7, 4, 5), dst(9, 7, 4);
      ASSERT_NE(tc.call(mask)(src, dst), 0u);
      const uint32_t selected = mask == 0 ? 7 : mask;
      for (uint32_t c = 0; c < 4; ++c) {
        bool changed = false;
        for (uint32_t y = 0; y < 7; ++y)
          for (uint32_t x = 0; x < 9; ++x) {
            if (!((selected >> c) & 1)) {
              ASSERT_EQ(dst.channel(x, y, c), src.channel(x, y, c));
            }
            changed |= dst.channel(x, y, c) != src.channel(x, y, c);
          }
        EXPECT_EQ(changed, ((selected >> c) & 1) != 0) << "channel " << c;
      }
    }
  // A mask of only the fourth byte selects nothing in an RGB24 picture: a copy.
  Picture src = noise(6, 5, 3, 9), dst(6, 5, 3);
  ASSERT_NE(gaussian(2.0, 8)(src, dst), 0u);
  EXPECT_TRUE(samePixels(src, dst));
}

// An impulse of 90 in a 5 × 5 grey picture: the 3 × 3 box spreads it as 10 (radius 0 and
// 1 alike); half the amount keeps half the original. At a corner the repeated edge
// counts the impulse 4, 2 and 1 times.
TEST_F(ImagingBlur, BoxBlurHandChecked) {
  auto impulse = [](uint32_t ix, uint32_t iy) {
    Picture p(5, 5, 1);
    p.fill([=](uint32_t x, uint32_t y, uint32_t) { return x == ix && y == iy ? 90 : 0; });
    return p;
  };
  for (int32_t radius : {0, 1}) {
    Picture src = impulse(2, 2), dst(5, 5, 1);
    ASSERT_NE(box(radius, 1.0)(src, dst), 0u);
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        const bool near = x >= 1 && x <= 3 && y >= 1 && y <= 3;
        EXPECT_EQ(dst.channel(x, y, 0), near ? 10u : 0u) << x << "," << y;
      }
  }
  {
    Picture src = impulse(2, 2), dst(5, 5, 1);
    ASSERT_NE(box(1, 0.5)(src, dst), 0u);
    EXPECT_EQ(dst.channel(2, 2, 0), 50u);
    EXPECT_EQ(dst.channel(1, 2, 0), 5u);
    EXPECT_EQ(dst.channel(3, 3, 0), 5u);
    EXPECT_EQ(dst.channel(0, 0, 0), 0u);
  }
  {
    Picture src = impulse(0, 0), dst(5, 5, 1);
    ASSERT_NE(box(1, 1.0)(src, dst), 0u);
    EXPECT_EQ(dst.channel(0, 0, 0), 40u);
    EXPECT_EQ(dst.channel(1, 0, 0), 20u);
    EXPECT_EQ(dst.channel(0, 1, 0), 20u);
    EXPECT_EQ(dst.channel(1, 1, 0), 10u);
    EXPECT_EQ(dst.channel(2, 0, 0), 0u);
  }
  // 3 × 1 of 0, 90, 0 with radius 3: every window of 7 × 7 repeated pixels holds the 90
  // seven times: 630 / 49 = 12.86 → 13. A radius beyond the picture is taken as 3.
  for (int32_t radius : {3, 100, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(radius);
    Picture src(3, 1, 1), dst(3, 1, 1);
    src.fill([](uint32_t x, uint32_t, uint32_t) { return x == 1 ? 90 : 0; });
    ASSERT_NE(box(radius, 1.0, 15, true)(src, dst), 0u);
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.channel(x, 0, 0), 13u);
  }
}

// A 3 × 3 picture of 50 with 100 in the middle at amount 25 (c + (c − mean) exactly):
// the middle becomes 150; every other pixel sees seven 50s and the 100 among its
// repeated neighbours: 50 + 25 × (400 − 450) / 200 = 43.75 → 44.
TEST_F(ImagingBlur, SharpenHandChecked) {
  Picture src(3, 3, 3), dst(3, 3, 3);
  src.fill([](uint32_t x, uint32_t y, uint32_t) { return x == 1 && y == 1 ? 100 : 50; });
  ASSERT_NE(sharpen(25)(src, dst), 0u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(dst.channel(x, y, c), x == 1 && y == 1 ? 150u : 44u) << x << "," << y;

  // Saturation: 100, 255, 100 at full amount gives 0, 255, 0 (no wrap-around).
  Picture line(3, 1, 4), out(3, 1, 4);
  line.fill([](uint32_t x, uint32_t, uint32_t c) { return c == 3 ? 255 : x == 1 ? 255 : 100; });
  ASSERT_NE(sharpen(100, 7)(line, out), 0u);
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(out.channel(0, 0, c), 0u);
    EXPECT_EQ(out.channel(1, 0, c), 255u);
    EXPECT_EQ(out.channel(2, 0, c), 0u);
  }
  EXPECT_EQ(out.channel(1, 0, 3), 255u);
}

// Flat pictures, where the blurred mask is the inverted grey itself:
//  grey 40, mask 215: overlay 2 × 40 × 215 / 255 = 67.4 → 67, soft light 63.2 → 63;
//  grey 215, mask 40: overlay 255 − 2 × 40 × 215 / 255 = 187.5 → 188, soft light 192;
//  (200, 100, 50): grey 124, mask 131: overlay 202, 103, 51; soft light 201, 102, 51.
TEST_F(ImagingBlur, ContrastMaskHandChecked) {
  struct Case {
    uint32_t bpp;
    uint8_t in[4];
    uint32_t flag;
    uint8_t out[4];
  };
  const Case cases[] = {
      {1, {40}, 1, {67}},
      {1, {40}, 0, {63}},
      {3, {215, 215, 215}, 1, {188, 188, 188}},
      {3, {215, 215, 215}, 0, {192, 192, 192}},
      {4, {200, 100, 50, 77}, 1, {202, 103, 51, 77}},
      {4, {200, 100, 50, 77}, 0, {201, 102, 51, 77}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message()
                 << "bpp " << tc.bpp << " flag " << tc.flag << " in " << int(tc.in[0]));
    Picture image(6, 4, tc.bpp);
    image.fill([&](uint32_t, uint32_t, uint32_t c) { return tc.in[c]; });
    ASSERT_NE(contrastMask(tc.flag, 5.0)(image, image), 0u);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 6; ++x)
        for (uint32_t c = 0; c < tc.bpp; ++c) ASSERT_EQ(image.channel(x, y, c), tc.out[c]);
    EXPECT_TRUE(image.paddingIntact());
  }

  // Far from the edge between a dark and a light half, the dark side lightens and the
  // light side darkens as on flat pictures; near it both move less.
  Picture halves(40, 3, 1);
  halves.fill([](uint32_t x, uint32_t, uint32_t) { return x < 20 ? 40 : 215; });
  ASSERT_NE(contrastMask(1, 2.0)(halves, halves), 0u);
  EXPECT_EQ(halves.channel(0, 1, 0), 67u);
  EXPECT_EQ(halves.channel(39, 1, 0), 188u);
  EXPECT_LT(halves.channel(19, 1, 0), 67u);
  EXPECT_GT(halves.channel(19, 1, 0), 40u);
  EXPECT_GT(halves.channel(20, 1, 0), 188u);
  EXPECT_LT(halves.channel(20, 1, 0), 215u);
}

}  // namespace
}  // namespace rvl::test
