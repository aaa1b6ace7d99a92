// The relief and surface effects: embossing by a height plane, the bevelled frame, the
// crackle network and the gauze glow.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "external/imaging/artistic_kernels.h"
#include "external/imaging/memory.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging {

namespace {

using artistic::forRows;
using artistic::toByte;

// Two salts, so that a cell's point gets independent hash values for x and y.
constexpr uint32_t kCrackleSaltX = 0xC4AC7E11u;
constexpr uint32_t kCrackleSaltY = 0x3B9F0C5Du;

}  // namespace

uint32_t IS3EmbossRGB(const uint8_t* heights, uint32_t width, uint32_t height,
                      uint32_t heightPitch, double azimuth, double elevation, int32_t depth,
                      const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                      uint32_t dstPitch) noexcept {
  const ConstImageView field = imageView(heights, width, height, heightPitch, 1);
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  // Both the height plane and the source are read around each pixel while the destination is
  // written, so neither of them may overlap it.
  if (!validView(field, kGrey8) || !validView(in, kRGB24) || !validView(out, kRGB24) ||
      artistic::overlaps(field, out) || artistic::overlaps(in, out) || !std::isfinite(azimuth) ||
      !std::isfinite(elevation))
    return badArgument();
  // A unit light vector from azimuth and elevation in radians; elevation π / 2 gives (0, 0, 1),
  // light from straight above.
  const float lx = float(std::cos(elevation) * std::cos(azimuth)), ly = float(-std::cos(elevation) * std::sin(azimuth)),
              lz = float(std::sin(elevation));
  // The Sobel response / 8 is in levels per pixel; a level is depth / 255 pixels high.
  const float k = float(depth / 255.0 / 8.0);
  const int64_t w = field.width, h = field.height;
  forRows(h, w, [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      // Rows past the top and bottom repeat the edge row.
      const uint8_t* up = field.row(std::max<int64_t>(y - 1, 0));
      const uint8_t* mid = field.row(y);
      const uint8_t* down = field.row(std::min(y + 1, h - 1));
      const uint8_t* s = in.row(y);
      uint8_t* o = out.row(y);
      auto pixel = [&](int64_t x, int64_t l, int64_t r) {
        // Sobel gradients of the height plane across x and down y.
        const int32_t gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
        const int32_t gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
        const float nx = float(-gx) * k, ny = float(-gy) * k;
        // The surface normal (nx, ny, 1) is normalised by the division. A flat area gets shade lz,
        // and faces turned away from the light go black. Since the light vector has unit length,
        // shade never exceeds 1.
        const float shade = std::max(0.0f, nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0f);
        for (int c = 0; c < 3; ++c) o[x * 3 + c] = toByte(s[x * 3 + c] * shade);
      };
      // The first column is its own left neighbour; for w = 1 it is also its own right neighbour,
      // so gx is 0.
      pixel(0, 0, std::min<int64_t>(1, w - 1));
      for (int64_t x = 1; x < w - 1; ++x) pixel(x, x - 1, x + 1);
      // Skipped for w = 1, where column 0 is already done.
      if (w > 1) pixel(w - 1, w - 2, w - 1);
    }
  });
  return 1;
}

uint32_t ISE3ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t pitch,
                            int32_t bevelWidth, uint32_t bytesPerPixel, uint32_t mode,
                            double highlight, double shadow, double angle, double profile,
                            double depth) noexcept {
  (void)mode;
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kRGB24 | kRGBA32) || std::isnan(highlight) || std::isnan(shadow) || std::isnan(angle) ||
      std::isnan(profile) || std::isnan(depth))
    return badArgument();
  // A bevel of no width changes nothing and still succeeds.
  if (bevelWidth <= 0) return 1;
  const int64_t w = view.width, h = view.height, bpp = view.bytesPerPixel;
  // No pixel lies deeper than this, so the band never needs more weights.
  const int64_t band = std::min<int64_t>(bevelWidth, (std::min(w, h) + 1) / 2);
  double* weight = allocateArray<double>(size_t(band));
  if (!weight) {
    setLastError(kOutOfMemory);
    return 0;
  }
  // Profile 64 gives exponent 1, a linear falloff.
  const double exponent = std::clamp(profile, 0.0, 255.0) / 64.0;
  const double strength = std::clamp(depth, 0.0, 500.0) / 100.0;
  for (int64_t t = 0; t < band; ++t)
    weight[t] = std::min(1.0, std::pow(1.0 - double(t) / bevelWidth, exponent) * strength);
  // The angle's 0..255 scale maps onto a full turn; 64 is 90°.
  const double theta = std::clamp(angle, 0.0, 255.0) * 360.0 / 256.0 * std::numbers::pi / 180.0;
  // f = n · l for the sides' outward normals and l = (cos θ, −sin θ).
  const double fTop = std::sin(theta), fBottom = -fTop, fLeft = -std::cos(theta), fRight = -fLeft;
  const double light = std::clamp(highlight, 0.0, 255.0) / 255.0, dark = std::clamp(shadow, 0.0, 255.0) / 255.0;
  auto shadePixel = [&](uint8_t* p, int64_t t, double f) {
    const double a = weight[t] * f;
    for (int c = 0; c < 3; ++c) {
      const double v = p[c];
      // A positive a moves the channel toward white by a × light; a negative a moves it toward
      // black by |a| × dark.
      p[c] = toByte(a > 0 ? v + (255.0 - v) * a * light : v + v * a * dark);
    }
  };
  forRows(h, w, [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      uint8_t* row = view.row(y);
      const int64_t rowDepth = std::min(y, h - 1 - y);
      auto shadeAt = [&](int64_t x) {
        const int64_t t = std::min({rowDepth, x, w - 1 - x});
        if (t >= band) return;
        // Ties go to top, then bottom, then left, so the pixel (0, 0) counts as top.
        const double f = y == t ? fTop : h - 1 - y == t ? fBottom : x == t ? fLeft : fRight;
        shadePixel(row + x * bpp, t, f);
      };
      // Rows within the band of the top or bottom shade every pixel; the others shade only the
      // left and right strips.
      if (rowDepth < band) {
        for (int64_t x = 0; x < w; ++x) shadeAt(x);
      } else {
        const int64_t leftEnd = std::min(band, w);
        for (int64_t x = 0; x < leftEnd; ++x) shadeAt(x);
        // Starting at leftEnd or later keeps a narrow picture's strips from shading a pixel twice.
        for (int64_t x = std::max(leftEnd, w - band); x < w; ++x) shadeAt(x);
      }
    }
  });
  deallocate(weight);
  return 1;
}

uint32_t ISE3CrackleRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                        uint8_t* dst, uint32_t dstPitch, int32_t style, int32_t size,
                        int32_t raisedFlag) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || artistic::overlaps(in, out) || style < 0 ||
      style > 2 || raisedFlag < 0 || raisedFlag > 1)
    return badArgument();
  // The cell side runs from 6 to 64 pixels; size 50 gives 35.
  const int64_t c = 6 + int64_t(std::clamp(size, 0, 100)) * 58 / 100;
  const double cell = double(c);
  // The crack's half width grows with the cell: for a 32-pixel cell it is 1.
  const double halfWidth = (1.0 + cell / 32.0) / 2.0;
  // Style 0 lets a cell's point fall anywhere in the cell; style 1 keeps it in the middle half
  // (inset 0.25). Style 2 uses the square grid instead.
  const double spread = style == 0 ? 1.0 : 0.5, inset = (1.0 - spread) / 2.0;
  const bool raised = raisedFlag == 1;
  const int64_t w = in.width, h = in.height;
  auto finish = [&](const uint8_t* s, uint8_t* o, double e) {
    // Raised tiles darken by up to 20% toward a crack and reach full brightness a quarter cell
    // away from it.
    const double tile = raised ? 0.8 + 0.2 * std::min(1.0, e / (cell / 4.0)) : 1.0;
    // Pixels within halfWidth − 0.5 of a crack lose 70%, fading to nothing at halfWidth + 0.5, a
    // one-pixel soft edge.
    const double keep = 1.0 - 0.7 * std::clamp(halfWidth - e + 0.5, 0.0, 1.0);
    for (int k = 0; k < 3; ++k) o[k] = toByte(s[k] * tile * keep);
  };
  forRows((h + c - 1) / c, w * c, [&](int64_t first, int64_t end) {
    for (int64_t j = first; j < end; ++j) {
      const int64_t y0 = j * c, y1 = std::min(y0 + c, h);
      for (int64_t i = 0; i * c < w; ++i) {
        const int64_t x0 = i * c, x1 = std::min(x0 + c, w);
        if (style == 2) {
          for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x) {
              const double fx = double(x - x0) + 0.5, fy = double(y - y0) + 0.5;
              // In the grid style, e is the distance from the pixel centre to the nearest cell
              // border.
              finish(in.at(x, y), out.at(x, y), std::min({fx, cell - fx, fy, cell - fy}));
            }
          continue;
        }
        // The points of the nine cells around this one.
        double px[9], py[9];
        for (int k = 0; k < 9; ++k) {
          const int64_t ci = i + k % 3 - 1, cj = j + k / 3 - 1;
          // Cell ci's point lies in [ci + inset, ci + inset + spread) × cell; the hash is fixed,
          // so neighbouring cells computed in other stripes agree.
          px[k] = (double(ci) + inset + spread * artistic::cellUnit(ci, cj, kCrackleSaltX)) * cell;
          py[k] = (double(cj) + inset + spread * artistic::cellUnit(ci, cj, kCrackleSaltY)) * cell;
        }
        for (int64_t y = y0; y < y1; ++y)
          for (int64_t x = x0; x < x1; ++x) {
            const double qx = double(x) + 0.5, qy = double(y) + 0.5;
            double d1 = INFINITY, d2 = INFINITY;
            int n1 = 0, n2 = 0;
            // Keeps the nearest and the second-nearest point.
            for (int k = 0; k < 9; ++k) {
              const double ex = qx - px[k], ey = qy - py[k], d = ex * ex + ey * ey;
              if (d < d1) {
                d2 = d1;
                n2 = n1;
                d1 = d;
                n1 = k;
              } else if (d < d2) {
                d2 = d;
                n2 = k;
              }
            }
            // The distance to the bisector of the two nearest points.
            const double bx = px[n2] - px[n1], by = py[n2] - py[n1];
            const double span = std::sqrt(bx * bx + by * by);
            // The signed distance from q to the perpendicular bisector of n1 and n2, which is not
            // negative because n1 is the nearer point. Coinciding points have no bisector and
            // count as a full cell away from a crack.
            const double e = span > 0 ? -((qx - (px[n1] + px[n2]) / 2) * bx + (qy - (py[n1] + py[n2]) / 2) * by) / span
                                      : cell;
            finish(in.at(x, y), out.at(x, y), e);
          }
      }
    }
  });
  return 1;
}

uint32_t ISE3GauzyRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                      uint8_t* dst, uint32_t dstPitch, double blur, double mix, double haze,
                      int32_t style) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || artistic::overlaps(in, out) || std::isnan(blur) ||
      std::isnan(mix) || std::isnan(haze) || style < 0 || style > 2)
    return badArgument();
  // The blurred copy goes straight into dst, then each pixel is mixed there.
  if (!gaussianBlurWithOpenCV(in, out, 1.0 + 15.0 * std::clamp(blur, 0.0, 1.0))) return 0;
  // lift is at most 0.5, so full haze moves a pixel halfway to white.
  const double m = std::clamp(mix, 0.0, 1.0), lift = std::clamp(haze, 0.0, 1.0) / 2.0;
  forRows(in.height, in.width, [&](int64_t first, int64_t end) {
    for (int64_t y = first; y < end; ++y) {
      const uint8_t* s = in.row(y);
      uint8_t* o = out.row(y);
      for (int64_t k = 0; k < in.width * 3; ++k) {
        const double c = s[k], g = o[k];
        double blended;
        if (style == 0) {
          // Screen blend of the source and its blur.
          blended = 255.0 - (255.0 - c) * (255.0 - g) / 255.0;
        } else if (style == 1) {
          blended = std::max(c, g);
        } else {
          const double a = c / 255.0, b = g / 255.0;
          // The blur steers the source: at b = 0.5 the result is the source unchanged, below that
          // it darkens, above that it lightens.
          blended = ((1.0 - 2.0 * b) * a * a + 2.0 * b * a) * 255.0;
        }
        // Mix 0 keeps the source, and mix 1 keeps the blend.
        const double mixed = c + m * (blended - c);
        o[k] = toByte(mixed + lift * (255.0 - mixed));
      }
    }
  });
  return 1;
}

}  // namespace rvl::imaging
