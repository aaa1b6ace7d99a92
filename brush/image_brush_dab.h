// The dab that paints the blend buffer's load, an image brush above all, without the
// per-pixel variations: no random colour or luminance per pixel, the normal paint kind,
// not erasing. It is a write function of the dab rows (dab_rows.h): the coverage pass has
// run, and this walks the painted columns of one row with the same arithmetic as the
// general dab loop (dab.cpp), the tests that cannot change within a dab decided once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "brush/brush.h"

namespace rvl {

// What stays the same for every pixel of one blend-buffer dab.
struct BlendWrite {
  uint32_t dab[4];  // the dab's R, G, B, A (mixed in by the primary colour strength)
  bool writeAlpha;
  bool colourLocked;
  bool blobLocked;
  bool imageMode;  // the load's alpha becomes coverage
  bool remix;      // the painted pixel goes back into the load
  int32_t alphaLevel;
  int64_t P, Pinv, S, Sinv;  // primary colour and blend strengths with their inverses
};

// The blend write of the current brush state for a dab of colour dabColour.
BlendWrite blendWriteOf(const uint32_t dabColour[4], bool writeAlpha);

// Paints the runs of one row of columns pixels: coverage and runs from the coverage pass,
// the tip index of column k (tipIndices[k], or base + k when tipIndices is null), pixels
// the destination's RGBA64 row at the row's first column.
void paintBlendRow(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                   int32_t columns, const int64_t* tipIndices, int64_t base, uint16_t* pixels);

// One pixel at coverage Y (1..65535): bp the load's pixel, dp the destination's.
inline void paintBlendPixel(const BlendWrite& w, uint32_t Y, uint16_t* bp, uint16_t* dp) {
  const int64_t P = w.P, Pinv = w.Pinv, S = w.S, Sinv = w.Sinv;
  // P4: the picked-up colour; its alpha becomes coverage in the image-brush mode.
  uint32_t c0 = bp[0], c1 = bp[1], c2 = bp[2], A = bp[3];
  if (w.imageMode && A < 65535) {
    Y = (Y * A) >> 16;
    A = 65535;
    if (Y == 0) Y = 1;
  }
  if (P != 0) {
    c0 = clamp16((int64_t(c0) * Pinv + P * w.dab[0]) >> 8);
    c1 = clamp16((int64_t(c1) * Pinv + P * w.dab[1]) >> 8);
    c2 = clamp16((int64_t(c2) * Pinv + P * w.dab[2]) >> 8);
    A = clamp16((int64_t(A) * Pinv + P * w.dab[3]) >> 8);
  }

  // P5: the blend rule of the normal kind.
  const uint32_t f = dp[3];
  uint32_t d0 = dp[0], d1 = dp[1], d2 = dp[2];
  uint32_t o0, o1, o2, Z;
  if (f == 0) {
    o0 = c0, o1 = c1, o2 = c2;
    Z = (Y * A) >> 16;
    d0 = d1 = d2 = 0;
  } else {
    const uint32_t iY = 65536 - Y;
    Z = (((iY * f) >> 8) + ((Y * A) >> 8)) >> 8;
    if (A != 0) {
      o0 = (((iY * d0) >> 8) + ((Y * c0) >> 8)) >> 8;
      o1 = (((iY * d1) >> 8) + ((Y * c1) >> 8)) >> 8;
      o2 = (((iY * d2) >> 8) + ((Y * c2) >> 8)) >> 8;
    } else {
      o0 = d0, o1 = d1, o2 = d2;
    }
  }

  // P6: the painted pixel back into the load.
  if (w.remix) {
    if (A == 0) {
      bp[0] = uint16_t(d0), bp[1] = uint16_t(d1), bp[2] = uint16_t(d2);
      bp[3] = uint16_t(clamp16((Sinv * f) >> 8));
    } else if (f == 0) {
      bp[0] = uint16_t(c0), bp[1] = uint16_t(c1), bp[2] = uint16_t(c2);
      bp[3] = uint16_t(clamp16((S * A) >> 8));
    } else {
      bp[0] = uint16_t(std::min<int64_t>(65535, ((Sinv * d0 + S * c0) >> 8) + 1));
      bp[1] = uint16_t(std::min<int64_t>(65535, ((Sinv * d1 + S * c1) >> 8) + 1));
      bp[2] = uint16_t(std::min<int64_t>(65535, ((Sinv * d2 + S * c2) >> 8) + 1));
      bp[3] = uint16_t(clamp16((Sinv * f + S * A) >> 8));
    }
  }

  // P7: the destination under the locks.
  if (!w.colourLocked) {
    dp[0] = uint16_t(o0);
    dp[1] = uint16_t(o1);
    dp[2] = uint16_t(o2);
  }
  if (w.writeAlpha) {
    if (w.blobLocked && (f <= 8191 || Z <= 8191)) return;
    dp[3] = uint16_t(w.alphaLevel > 0 ? std::min(w.alphaLevel, 65535) : std::min<uint32_t>(Z, 65535));
  }
}



}  // namespace rvl
