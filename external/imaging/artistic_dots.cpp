// The cell effects: stipple (hashed dots on paper), halftone (clustered dots that cover a
// cell's darkness exactly) and mosaic (cell means).
#include <algorithm>
#include <cstring>

#include "external/imaging/artistic_kernels.h"
#include "external/imaging/memory.h"

namespace rvl::imaging {

namespace {

using artistic::forRows;

// The salt that gives the stipple its own fixed random value per cell through cellUnit; changing
// it moves every dot.
constexpr uint32_t kStippleSalt = 0x5717B1E5u;
// dotStyle may run from 0 to this, so cells are 1 to 8 pixels wide and the dot table below is at
// most 8 × 8.
constexpr int32_t kMaxStippleStyle = 7;
// With cells of at most 256 × 256 = 65536 positions, every position index fits in the uint16_t
// ranks and in the low 16 bits of the sort keys.
constexpr int32_t kMaxHalftoneCell = 256;

// The cell (x0, y0) .. (x0 + cw, y0 + ch) of an RGB24 view: its rounded mean colour.
void cellMean(ConstImageView in, int64_t x0, int64_t y0, int64_t cw, int64_t ch, uint8_t mean[3]) {
  uint64_t sum[3] = {0, 0, 0};
  for (int64_t y = y0; y < y0 + ch; ++y) {
    const uint8_t* p = in.at(x0, y);
    for (int64_t x = 0; x < cw; ++x, p += 3) {
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
    }
  }
  // n is at least 1 because the callers clip cw and ch to at least one pixel; adding n / 2 rounds
  // halves up, e.g. sum 5 over n 2 gives 3.
  const uint64_t n = uint64_t(cw * ch);
  for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
}

}  // namespace

uint32_t ISE3Stipple(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                     uint8_t* dst, uint32_t dstPitch, int32_t density, int32_t dotStyle,
                     int32_t inkStyle) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, 3);
  const ImageView out = imageView(dst, width, height, dstPitch, 3);
  if (!validView(in, kRGB24) || !validView(out, kRGB24) || artistic::overlaps(in, out) || dotStyle < 0 ||
      dotStyle > kMaxStippleStyle || inkStyle < 0 || inkStyle > 1)
    return badArgument();
  // The cell side: dotStyle 0 gives 1-pixel cells, 7 gives 8-pixel cells.
  const int64_t d = dotStyle + 1;
  // Density 50 gives 1, so a cell's ink chance equals its darkness; 100 gives 2, so any cell
  // darker than half grey is always inked.
  const double inkPerDark = std::clamp(density, 0, 100) / 50.0;
  // The dot: the cell's pixels whose centres lie closer than d / 2 to its centre (in
  // units of half a pixel, so the test is exact).
  bool dot[kMaxStippleStyle + 1][kMaxStippleStyle + 1];
  for (int64_t dy = 0; dy < d; ++dy)
    for (int64_t dx = 0; dx < d; ++dx) {
      // Offsets are in half pixels. For d = 3 the corner (dx 0, dy 0) has ox = oy = −2, and 8 < 9,
      // so it is in the dot; for d = 4 the corner gives 18, which is not below 16, so it is left
      // out.
      const int64_t ox = 2 * dx + 1 - d, oy = 2 * dy + 1 - d;
      dot[dy][dx] = ox * ox + oy * oy < d * d;
    }
  // Cell rows rounded up; the last one may be shorter than d.
  const int64_t cellRows = (in.height + d - 1) / d;
  // Each stripe gets whole cell rows, so no two stripes write the same pixel.
  forRows(cellRows, in.width * d, [&](int64_t first, int64_t end) {
    for (int64_t j = first; j < end; ++j) {
      const int64_t y0 = j * d, ch = std::min(d, in.height - y0);
      for (int64_t i = 0, x0 = 0; x0 < in.width; ++i, x0 += d) {
        const int64_t cw = std::min(d, in.width - x0);
        uint8_t mean[3];
        cellMean(in, x0, y0, cw, ch, mean);
        // For example, a mean brightness of 191 at density 50 gives (1 − 191 / 255) × 1 ≈ 0.25.
        const double p = std::min(1.0, (1.0 - artistic::brightness(mean) / 255.0) * inkPerDark);
        // The hash depends only on (i, j), so the same picture always gives the same dots, however
        // the rows are split between threads.
        const bool inked = artistic::cellUnit(i, j, kStippleSalt) < p;
        // inkStyle 1 inks with the cell's mean colour, 0 with black.
        const uint8_t ink[3] = {inkStyle ? mean[0] : uint8_t(0), inkStyle ? mean[1] : uint8_t(0),
                                inkStyle ? mean[2] : uint8_t(0)};
        for (int64_t dy = 0; dy < ch; ++dy) {
          uint8_t* o = out.at(x0, y0 + dy);
          for (int64_t dx = 0; dx < cw; ++dx, o += 3) {
            // Every pixel outside an inked dot becomes white paper; clipped edge cells use the
            // top-left part of the dot table.
            if (inked && dot[dy][dx])
              std::memcpy(o, ink, 3);
            else
              std::memset(o, 255, 3);
          }
        }
      }
    }
  });
  return 1;
}

uint32_t ISE3HalftoneImage(uint8_t* image, uint32_t width, uint32_t height,
                           uint32_t bytesPerPixel, uint32_t pitch, int32_t cellSize,
                           int32_t colourFlag) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kRGB24 | kRGBA32) || colourFlag < 0 || colourFlag > 1) return badArgument();
  const int64_t s = std::clamp(cellSize, 1, kMaxHalftoneCell), cells = s * s;
  // rank[dy × s + dx]: the order in which the cell's positions take ink, nearest to the
  // centre first; distances in quarter pixels² so that they are whole numbers.
  uint16_t* rank = allocateArray<uint16_t>(size_t(cells));
  uint64_t* order = allocateArray<uint64_t>(size_t(cells));
  if (!rank || !order) {
    deallocate(rank);
    deallocate(order);
    setLastError(kOutOfMemory);
    return 0;
  }
  for (int64_t k = 0; k < cells; ++k) {
    // Offsets from the cell centre in half pixels, so squared distances are in quarter pixels²;
    // for s = 2 all four positions get 2 and tie.
    const int64_t ox = 2 * (k % s) + 1 - s, oy = 2 * (k / s) + 1 - s;
    // The distance sits above the 16-bit index, so sorting orders positions by distance and breaks
    // ties by the lower index.
    order[k] = uint64_t(ox * ox + oy * oy) << 16 | uint64_t(k);
  }
  std::sort(order, order + cells);
  // Inverts the sorted order: position k gets its place in the inking sequence.
  for (int64_t k = 0; k < cells; ++k) rank[order[k] & 0xFFFF] = static_cast<uint16_t>(k);
  deallocate(order);

  const int64_t bpp = view.bytesPerPixel;
  const bool colour = colourFlag == 1;
  forRows((view.height + s - 1) / s, view.width * s, [&](int64_t first, int64_t end) {
    for (int64_t y0 = first * s; y0 < std::min(end * s, view.height); y0 += s) {
      const int64_t ch = std::min(s, view.height - y0);
      for (int64_t x0 = 0; x0 < view.width; x0 += s) {
        const int64_t cw = std::min(s, view.width - x0);
        int64_t sum[3] = {0, 0, 0};
        for (int64_t y = y0; y < y0 + ch; ++y) {
          const uint8_t* p = view.at(x0, y);
          for (int64_t x = 0; x < cw; ++x, p += bpp) {
            // In grey mode only sum[0] holds brightness; the other two channels' ink values are
            // computed but never read.
            if (colour) {
              sum[0] += p[0];
              sum[1] += p[1];
              sum[2] += p[2];
            } else {
              sum[0] += artistic::brightness(p);
            }
          }
        }
        // ink = round((255 − sum / n) × N / 255), in integers.
        const int64_t n = cw * ch;
        int64_t ink[3];
        for (int c = 0; c < 3; ++c)
          ink[c] = (2 * (255 * n - sum[c]) * cells + 255 * n) / (2 * 255 * n);
        for (int64_t dy = 0; dy < ch; ++dy) {
          uint8_t* p = view.at(x0, y0 + dy);
          const uint16_t* r = rank + dy * s;
          for (int64_t dx = 0; dx < cw; ++dx, p += bpp) {
            if (colour) {
              // Ranks 0 .. ink − 1 are inked, so a full cell has exactly ink black positions per
              // channel. Only the first three bytes are written, which leaves RGBA alpha
              // untouched.
              for (int c = 0; c < 3; ++c) p[c] = r[dx] < ink[c] ? 0 : 255;
            } else {
              std::memset(p, r[dx] < ink[0] ? 0 : 255, 3);
            }
          }
        }
      }
    }
  });
  deallocate(rank);
  return 1;
}

uint32_t ISE3MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                         uint32_t pitch, int32_t cellSize) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kGrey8 | kRGB24 | kRGBA32)) return badArgument();
  // Sizes above the larger side give a single cell in any case.
  const int64_t s = std::clamp<int64_t>(cellSize, 1, std::max(view.width, view.height));
  // One-pixel cells are their own means, so the picture is left unchanged.
  if (s == 1) return 1;
  const int64_t bpp = view.bytesPerPixel;
  forRows((view.height + s - 1) / s, view.width * s, [&](int64_t first, int64_t end) {
    for (int64_t y0 = first * s; y0 < std::min(end * s, view.height); y0 += s) {
      const int64_t ch = std::min(s, view.height - y0);
      for (int64_t x0 = 0; x0 < view.width; x0 += s) {
        const int64_t cw = std::min(s, view.width - x0);
        // Room for four channels; an RGBA alpha is averaged like the colours.
        uint64_t sum[4] = {0, 0, 0, 0};
        for (int64_t y = y0; y < y0 + ch; ++y) {
          const uint8_t* p = view.at(x0, y);
          for (int64_t x = 0; x < cw; ++x, p += bpp)
            for (int64_t c = 0; c < bpp; ++c) sum[c] += p[c];
        }
        const uint64_t n = uint64_t(cw * ch);
        uint8_t mean[4];
        for (int64_t c = 0; c < bpp; ++c) mean[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        for (int64_t y = y0; y < y0 + ch; ++y) {
          uint8_t* p = view.at(x0, y);
          for (int64_t x = 0; x < cw; ++x, p += bpp) std::memcpy(p, mean, size_t(bpp));
        }
      }
    }
  });
  return 1;
}

}  // namespace rvl::imaging
