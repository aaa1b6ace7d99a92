// Effects 25 and 26: maximum and minimum. Every byte of a pixel, alpha too, becomes the
// largest (smallest) value of its channel over the square window of radius r around it,
// the window cut by the picture's edges (the same as repeating the edge pixels). The
// window is separable: a pass along the rows, then one along the columns, each by the
// van Herk / Gil-Werman method (running extremes forward and backward within blocks of
// the window's length, two of which cover any window), so the cost does not grow with r.
// r is slot 3, held to 1 .. max(width, height).
#include <algorithm>
#include <cstring>

#include "external/fxscript/effects_artistic.h"
#include "external/fxscript/memory.h"

namespace rvl::fxscript {

namespace {

// Columns of pixels the column pass takes at a time.
constexpr size_t kStrip = 64;

template <bool Largest>
inline uint8_t pick(uint8_t a, uint8_t b) {
  return Largest ? std::max(a, b) : std::min(a, b);
}

// One pass over `count` lines. Line i has n elements of `lanes` bytes: element j starts
// at base + i × lineStep + j × step. Every element becomes the extreme of the elements
// j − r .. j + r (cut to the line), byte by byte. scratch holds 3 × (n + 2r) × lanes bytes.
template <bool Largest>
void extremeLines(uint8_t* base, size_t count, size_t lineStep, size_t n, size_t step, size_t lanes, size_t r,
                  uint8_t* scratch) {
  const size_t k = 2 * r + 1, padded = n + 2 * r;
  uint8_t* line = scratch;
  uint8_t* forward = line + padded * lanes;
  uint8_t* backward = forward + padded * lanes;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* first = base + i * lineStep;
    // The line with its edge elements repeated r times on either side.
    for (size_t j = 0; j < padded; ++j) {
      const size_t from = j < r ? 0 : std::min(j - r, n - 1);
      std::memcpy(line + j * lanes, first + from * step, lanes);
    }
    for (size_t j = 0; j < padded; ++j) {
      uint8_t* f = forward + j * lanes;
      const uint8_t* v = line + j * lanes;
      if (j % k == 0) {
        std::memcpy(f, v, lanes);
      } else {
        for (size_t b = 0; b < lanes; ++b) f[b] = pick<Largest>(f[b - lanes], v[b]);
      }
    }
    for (size_t j = padded; j-- > 0;) {
      uint8_t* g = backward + j * lanes;
      const uint8_t* v = line + j * lanes;
      if (j % k == k - 1 || j == padded - 1) {
        std::memcpy(g, v, lanes);
      } else {
        for (size_t b = 0; b < lanes; ++b) g[b] = pick<Largest>(g[b + lanes], v[b]);
      }
    }
    // The window of element j is padded elements j .. j + 2r.
    for (size_t j = 0; j < n; ++j) {
      uint8_t* out = first + j * step;
      const uint8_t* g = backward + j * lanes;
      const uint8_t* f = forward + (j + 2 * r) * lanes;
      for (size_t b = 0; b < lanes; ++b) out[b] = pick<Largest>(g[b], f[b]);
    }
  }
}

template <bool Largest>
bool extremePicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) {
  const size_t w = size_t(width), h = size_t(height);
  const size_t radius = size_t(std::clamp(values.slot[kExtremeRadiusSlot], 1, std::max(width, height)));
  // A window longer than its line covers the whole line.
  const size_t rx = std::min(radius, w - 1), ry = std::min(radius, h - 1);
  const size_t rowScratch = 3 * (w + 2 * rx) * 4, columnScratch = 3 * (h + 2 * ry) * 4 * kStrip;
  uint8_t* scratch = allocateArray<uint8_t>(std::max(rowScratch, columnScratch));
  if (!scratch) return false;
  if (rx > 0) extremeLines<Largest>(picture, h, w * 4, w, 4, 4, rx, scratch);
  if (ry > 0)
    for (size_t x = 0; x < w; x += kStrip) {
      const size_t columns = std::min(kStrip, w - x);
      extremeLines<Largest>(picture + x * 4, 1, 0, h, w * 4, columns * 4, ry, scratch);
    }
  deallocate(scratch);
  return true;
}

}  // namespace

bool maximumPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  return extremePicture<true>(picture, width, height, values);
}

bool minimumPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  return extremePicture<false>(picture, width, height, values);
}

}  // namespace rvl::fxscript
