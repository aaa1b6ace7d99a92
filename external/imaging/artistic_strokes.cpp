// The line effects: scribbled pen strokes on paper and fingerprint ridges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "external/imaging/artistic_kernels.h"

namespace rvl::imaging {

namespace {

using artistic::forRows;

constexpr uint32_t kScribbleSalt = 0x5C21BB1Eu;
constexpr uint32_t kScribbleAngleSalt = 0xA4613E07u;
constexpr int64_t kScribbleCell = 3;
constexpr int64_t kStrokeReach = 4;  // pixels either side of the centre

// The step of a stroke at angle theta (radians, counter-clockwise from the right, y
// down), scaled so that its larger component is one pixel.
void strokeStep(double theta, double& ux, double& uy) {
  // Negating the sine makes positive angles point up, since y grows downward; scaling by the
  // larger component keeps consecutive stroke samples one pixel apart along the main axis, e.g.
  // theta = pi/4 gives ux = 1, uy = −1, and cos and sin are never both zero.
  const double c = std::cos(theta), s = -std::sin(theta);
  const double longer = std::max(std::fabs(c), std::fabs(s));
  ux = c / longer;
  uy = s / longer;
}

}  // namespace

uint32_t ISE3Scribble(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                      int32_t style, int32_t colourFlag, int32_t amount) noexcept {
  const ConstImageView in = imageView(src, width, height, int64_t(width) * 3, 3);
  const ImageView out = imageView(dst, width, height, int64_t(width) * 3, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || artistic::overlaps(in, out) || style < 0 ||
      style > 4 || colourFlag < 0 || colourFlag > 1)
    return badArgument();
  const double inkPerDark = std::clamp(amount, 0, 100) / 50.0;
  constexpr double kPi = std::numbers::pi;
  const double fixedAngle[5] = {0, 0, kPi / 2, kPi / 4, -kPi / 4};
  double ux = 0, uy = 0;
  strokeStep(fixedAngle[style], ux, uy);
  // Blank paper first: cells that draw no stroke stay white.
  for (int64_t y = 0; y < out.height; ++y) std::memset(out.row(y), 255, out.rowBytes());
  const int64_t w = in.width, h = in.height;
  for (int64_t j = 0; j * kScribbleCell < h; ++j) {
    for (int64_t i = 0; i * kScribbleCell < w; ++i) {
      // Each 3-pixel cell samples its middle pixel, clamped to the last row or column on partial
      // edge cells.
      const int64_t cx = std::min(i * kScribbleCell + 1, w - 1), cy = std::min(j * kScribbleCell + 1, h - 1);
      const uint8_t* centre = in.at(cx, cy);
      const double p = std::min(1.0, (1.0 - artistic::brightness(centre) / 255.0) * inkPerDark);
      // The darker the sampled pixel, the likelier its cell gets a stroke; p = 0 never inks.
      if (!(artistic::cellUnit(i, j, kScribbleSalt) < p)) continue;
      if (style == 0) strokeStep(artistic::cellUnit(i, j, kScribbleAngleSalt) * kPi, ux, uy);
      const uint8_t ink[3] = {colourFlag ? centre[0] : uint8_t(0), colourFlag ? centre[1] : uint8_t(0),
                              colourFlag ? centre[2] : uint8_t(0)};
      for (int64_t k = -kStrokeReach; k <= kStrokeReach; ++k) {
        // floor(v + 0.5) rounds to the nearest pixel, so k = −4 with ux = 1, uy = −1 lands at (cx
        // − 4, cy + 4); later strokes overwrite earlier ones.
        const int64_t x = cx + int64_t(std::floor(k * ux + 0.5)), y = cy + int64_t(std::floor(k * uy + 0.5));
        if (x >= 0 && x < w && y >= 0 && y < h) std::memcpy(out.at(x, y), ink, 3);
      }
    }
  }
  return 1;
}

uint32_t ISE3Fingerprint(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                         uint8_t* dst, uint32_t dstPitch, double period, int32_t warp,
                         int32_t softFlag) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, 1);
  const ImageView out = imageView(dst, width, height, dstPitch, 1);
  if (!validView(in, kGrey8) || !validView(out, kGrey8) || artistic::overlaps(in, out) || std::isnan(period) ||
      softFlag < 0 || softFlag > 1)
    return badArgument();
  // period 0..100 maps to ring spacing 3..13 pixels, e.g. 50 gives 8.
  const double spacing = 3.0 + std::clamp(period, 0.0, 100.0) / 10.0;
  const double push = std::clamp(warp, 0, 100) / 10.0;
  const double halfW = in.width * 0.5, halfH = in.height * 0.5;
  const bool soft = softFlag == 1;
  forRows(in.height, in.width, [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      const uint8_t* v = in.row(y);
      uint8_t* o = out.row(y);
      // Scaling dy by 0.8 stretches the rings vertically into ellipses.
      const double dy = (double(y) + 0.5 - halfH) * 0.8;
      for (int64_t x = 0; x < in.width; ++x) {
        const double dx = double(x) + 0.5 - halfW;
        const double g = v[x] / 255.0;
        const double phase = std::sqrt(dx * dx + dy * dy) / spacing + push * g;
        // e is the distance in pixels to the nearest ring centreline, 0..spacing / 2.
        const double e = spacing * std::fabs(phase - std::floor(phase + 0.5));
        // Black input widens a ridge to the whole band; white leaves it no width.
        const double halfWidth = spacing * (1.0 - g) * 0.5;
        // The soft edge is a one-pixel ramp: spacing 8, g 0.5 and e 2 give 127.5 before toByte.
        if (soft)
          o[x] = artistic::toByte(255.0 * std::clamp(e - halfWidth + 0.5, 0.0, 1.0));
        else
          o[x] = e < halfWidth ? 0 : 255;
      }
    }
  });
  return 1;
}

}  // namespace rvl::imaging
