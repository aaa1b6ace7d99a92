// The per-pixel rules of the dab row kernels (dab_rows.h), one pixel at a time: the
// vector kernels compute the same expressions lane by lane and use these for the columns
// left over after the last whole vector.
#pragma once

#include <algorithm>
#include <cstdint>

#include "brush/dab_rows.h"
#include "page/coverage.h"

namespace rvl {

// The coverage of column k of a row: grit test, tip value, dab opacity, texture, mask.
inline uint32_t coverColumn(const CoverageRow& r, int32_t k) noexcept {
  if (r.grit && int32_t(r.grit[k]) > r.density) return 0;
  uint32_t Y = r.tip[k];
  if (r.scaleTip) Y = (Y * r.alphaScale) >> 7;
  Y = dabCoverage(Y, r.texture ? r.texture[k] : kNoTexture, r.mask ? r.mask[k] : kNoMask);
  if (Y == 0) return 0;
  if (r.solid) Y = 65535;
  return std::min<uint32_t>(Y, 65535);
}

// One pixel of a plain dab at coverage Y (1..65535).
inline void writePlainPixel(const PlainWrite& w, uint32_t Y, uint16_t* dp) noexcept {
  const uint32_t f = dp[3];
  const uint32_t c[3] = {w.R, w.G, w.B};
  uint32_t o[3], Z;
  if (f == 0) {
    o[0] = c[0], o[1] = c[1], o[2] = c[2];
    Z = (Y * w.A) >> 16;
  } else {
    const uint32_t weight = divide65535(Y * w.A), iw = 65535 - weight;
    Z = f + divide65535((65535 - f) * weight);
    for (int ch = 0; ch < 3; ++ch) {
      const uint32_t pd = (uint32_t(dp[ch]) * f) >> 16;
      uint32_t sum;
      if (!w.multiply) {
        sum = divide65535(pd * iw) + ((weight * c[ch]) >> 16);
      } else {
        const uint32_t h = (weight * c[ch]) >> 16;
        sum = divide65535(pd * iw) + divide65535((65535 - f) * h) + divide65535(pd * h);
      }
      o[ch] = uint32_t(std::min<uint64_t>(uint64_t(sum) * 65535 / Z, 65535));
    }
  }
  if (!w.colourLocked) {
    dp[0] = uint16_t(o[0]);
    dp[1] = uint16_t(o[1]);
    dp[2] = uint16_t(o[2]);
  }
  if (w.writeAlpha) {
    if (w.blobLocked && (f <= 8191 || Z <= 8191)) return;
    dp[3] = uint16_t(w.alphaLevel > 0 ? std::min(w.alphaLevel, 65535) : std::min<uint32_t>(Z, 65535));
  }
}

// One mask value m under a mask-maker dab of grey V at coverage Y (1..65535).
inline uint16_t maskPixel(uint32_t V, uint32_t Y, uint32_t m) noexcept {
  return uint16_t(((((65536 - Y) * m) >> 8) + ((Y * V) >> 8)) >> 8);
}

}  // namespace rvl
