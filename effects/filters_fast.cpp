// Faster forms of the built-in filters that are whole-page sweeps: the point filters, and
// the 3 x 3 neighbourhood filters when they read a picture they do not write. They walk
// rows through plain pointers, split over the workers by parallelRows, and give the same
// bytes as the accessor-based filters (the reference), which the tests check.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/filters.h"
#include "frame/parallel_rows.h"

namespace rvl {

namespace {

// row(read, write, width) for every row; a pixel reads only itself, so the read picture
// may be the written one.
template <class Row>
void eachRow(const FilterParams& p, Row row) {
  const uint8_t* read = p.readBuffer();
  uint8_t* write = p.dst;
  const size_t stride = size_t(p.stride);
  parallelRows(p.height, p.width, kSplitPagePixels, [&](int32_t first, int32_t end, int32_t) {
    for (int32_t y = first; y < end; ++y) row(read + size_t(y) * stride, write + size_t(y) * stride, p.width);
  });
}

// row(y) for the inner rows 1..height - 2, when the filter reads src and writes dst (two
// pictures, so rows do not depend on each other).
template <class Row>
void eachInnerRow(const FilterParams& p, Row row) {
  if (p.height < 3 || p.width < 3) return;
  parallelRows(p.height - 2, p.width, kSplitPagePixels, [&](int32_t first, int32_t end, int32_t) {
    for (int32_t y = first + 1; y < end + 1; ++y) row(y);
  });
}

uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
int brightness(const uint8_t* q) { return (q[0] + q[1] + q[2]) / 3; }
bool separatePictures(const FilterParams& p) { return !p.singleBuffer && p.src != p.dst; }

constexpr double kNinth = 0.1111111111111111;

void basicThresholdFast(FilterParams& p) {
  const double limit = p.s1 * 255;
  eachRow(p, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      const uint8_t v = brightness(in) < limit ? 0 : 255;
      out[0] = out[1] = out[2] = v;
    }
  });
}

void grayscaleFast(FilterParams& p) {
  eachRow(p, [](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) out[0] = out[1] = out[2] = uint8_t(brightness(in));
  });
}

void invertFast(FilterParams& p) {
  eachRow(p, [](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = uint8_t(255 - in[0]);
      out[1] = uint8_t(255 - in[1]);
      out[2] = uint8_t(255 - in[2]);
    }
  });
}

void channelFast(FilterParams& p) {
  const bool flags[3] = {p.flag1 == 1, p.flag2 == 1, p.flag3 == 1};
  eachRow(p, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      uint8_t c[4] = {in[0], in[1], in[2], in[3]};
      for (int k = 0; k < 3; ++k) {
        if (!flags[k]) continue;
        const uint8_t v = c[k];
        c[0] = c[1] = c[2] = 0;
        if (v > 0) c[k] = 255;
        c[3] = v;
      }
      std::memcpy(out, c, 4);
    }
  });
}

// The clamp of one channel as a table of its 256 values (identity where the flag is off).
void clampFast(FilterParams& p) {
  const double lowLimit = p.s1 * 255, highLimit = p.s3 * 255;
  const int lowValue = truncInt(p.s2 * 255), highValue = truncInt(p.s4 * 255);
  const bool on[4] = {p.flag1 == 1, p.flag2 == 1, p.flag3 == 1, p.flag4 == 1};
  uint8_t table[4][256];
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < 256; ++v) {
      int c = v;
      if (on[k]) {
        if (c < lowLimit) c = lowValue;
        if (c > highLimit) c = highValue;
      }
      table[k][v] = clampByte(c);
    }
  eachRow(p, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4)
      for (int k = 0; k < 4; ++k) out[k] = table[k][in[k]];
  });
}

// The two curves per channel value come from tables; the lightness is the HSL lightness
// as the colour model computes it, (largest + smallest) / 2 of the channels over 255.
void hyperContrastFast(FilterParams& p) {
  int e = truncInt((1 - p.s1) * 255);
  if (e == 0) e = 1;
  int low[256], high[256];
  for (int c = 0; c < 256; ++c) {
    low[c] = 255 - ((255 - c) * (255 - c)) / e;
    high[c] = (c * c) / e;
  }
  eachRow(p, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      double H, S, L;
      rgbToHsl(in[0], in[1], in[2], &H, &S, &L);
      for (int k = 0; k < 3; ++k) out[k] = clampByte(truncInt(low[in[k]] * (1 - L) + high[in[k]] * L));
    }
  });
}

// Rows through the colour model's Lab rows, a block of pixels at a time.
void adjustLabFast(FilterParams& p) {
  const double dL = (p.s1 - 0.5) * 200, da = (p.s2 - 0.5) * 200, db = (p.s3 - 0.5) * 200;
  eachRow(p, [&](const uint8_t* in, uint8_t* out, int width) {
    constexpr int kBlock = 256;
    double L[kBlock], a[kBlock], b[kBlock];
    for (int x = 0; x < width; x += kBlock) {
      const int n = std::min(kBlock, width - x);
      rgbaRowToLab(in + size_t(x) * 4, n, L, a, b);
      for (int i = 0; i < n; ++i) {
        L[i] += dL;
        a[i] += da;
        b[i] += db;
      }
      labToRgbaRow(L, a, b, n, out + size_t(x) * 4);
    }
  });
}

void detailBlurFast(FilterParams& p) {
  if (!separatePictures(p)) return detailBlur(p);
  const double threshold = p.s1 * 255;
  const size_t stride = size_t(p.stride);
  eachInnerRow(p, [&](int y) {
    const uint8_t* rows[3] = {p.src + size_t(y - 1) * stride, p.src + size_t(y) * stride,
                              p.src + size_t(y + 1) * stride};
    uint8_t* out = p.dst + size_t(y) * stride;
    for (int x = 1; x < p.width - 1; ++x) {
      int sum = 0;
      for (const uint8_t* r : rows)
        for (int dx = -1; dx <= 1; ++dx) sum += brightness(r + size_t(x + dx) * 4);
      if (!(std::abs(brightness(rows[1] + size_t(x) * 4) - sum / 9) > threshold)) continue;
      for (int k = 0; k < 4; ++k) {
        int s = 0;
        for (const uint8_t* r : rows)
          for (int dx = -1; dx <= 1; ++dx) s += r[size_t(x + dx) * 4 + k];
        out[size_t(x) * 4 + k] = clampByte(truncInt(s * kNinth));
      }
    }
  });
}

void adaptiveBlurFast(FilterParams& p) {
  if (!separatePictures(p)) return adaptiveBlur(p);
  const double e = (1 - p.s1) * 255;
  const size_t stride = size_t(p.stride);
  eachInnerRow(p, [&](int y) {
    const uint8_t* row = p.src + size_t(y) * stride;
    uint8_t* out = p.dst + size_t(y) * stride;
    for (int x = 1; x < p.width - 1; ++x) {
      const uint8_t* c = row + size_t(x) * 4;
      const uint8_t* around[4] = {c - 4, c + 4, c - stride, c + stride};  // left, right, above, below
      const int P = brightness(c);
      double w = 0;
      bool found = false;
      for (const uint8_t* n : around) {
        const int v = brightness(n);
        if (P - v > e) {
          w = p.s2;
          found = true;
        } else if (v - P > e) {
          w = p.s3;
          found = true;
        }
        if (found) break;
      }
      if (!found) continue;
      for (int k = 0; k < 4; ++k) {
        int64_t sum = 4 * int64_t(truncInt((1 - w) * c[k]));
        for (const uint8_t* n : around) sum += truncInt(w * n[k]);
        out[size_t(x) * 4 + k] = uint8_t(std::clamp<int64_t>(sum / 4, 0, 255));
      }
    }
  });
}

}  // namespace

FilterFunction fasterFilter(FilterFunction reference) {
  struct Pair {
    FilterFunction reference, fast;
  };
  static constexpr Pair kFast[] = {
      {basicThreshold, basicThresholdFast}, {grayscale, grayscaleFast},           {invert, invertFast},
      {channel, channelFast},               {clampChannels, clampFast},          {hyperContrast, hyperContrastFast},
      {adjustLab, adjustLabFast},           {detailBlur, detailBlurFast},        {adaptiveBlur, adaptiveBlurFast},
  };
  for (const Pair& pair : kFast)
    if (pair.reference == reference) return pair.fast;
  return reference;
}

}  // namespace rvl
