#include "brush/image_brush_dab.h"

#include <algorithm>

#include "brush/brush.h"
#include "page/coverage.h"

namespace rvl {

namespace {

template <bool Grit, bool Texture, bool Mask>
void paintBlendRows(const BlendDabRect& r, LayerSlot* destination, const uint8_t* grit, const uint32_t dab[4],
                    bool writeAlpha) {
  const int32_t bb = page.brushBufferSize;
  const int64_t limit = int64_t(bb) * bb;
  const uint32_t alphaScale = uint32_t(brush.alphaScale);
  const bool scaleTip = brush.alphaPercent < 100;
  const int32_t density = brush.densityThreshold;
  const uint8_t* texture = page.textureBuffer;
  const uint16_t* mask = page.mask;
  const uint16_t* shape = page.shapeBuffer;
  uint16_t* blend = page.blendBuffer;
  const bool solid = brush.solidBrushMode != 0, colourLocked = brush.colourLocked != 0;
  const bool blobLocked = brush.blobLocked != 0, imageMode = brush.imageBrushMode != 0;
  const bool remix = brush.blendRemix != 0;
  const int32_t alphaLevel = brush.alphaLevel;
  const int64_t P = brush.primaryColourStrength, Pinv = brush.primaryColourStrengthInverse;
  const int64_t S = brush.blendStrength, Sinv = brush.blendStrengthInverse;
  // The primary colour's share, the same for every pixel of the dab.
  const int64_t mixR = P * dab[0], mixG = P * dab[1], mixB = P * dab[2], mixA = P * dab[3];
  const int32_t* table = brush.sampleTable;
  int32_t srcRowIndex = r.srcRowIndex;
  for (int32_t py = r.y0; py < r.y1; ++py, ++srcRowIndex) {
    const int64_t rowBase = int64_t(table[std::min(srcRowIndex, r.n - 1)]) * bb + r.srcX0;
    uint16_t* dp = destination->pixels + (size_t(py) * size_t(destination->width) + size_t(r.x0)) * 4;
    const size_t pageRow = size_t(py) * size_t(page.pageWidth);
    for (int32_t px = r.x0, k = 0; px < r.x1; ++px, ++k, dp += 4) {
      const int64_t tipIndex = rowBase + table[k];
      if (tipIndex >= limit) continue;
      if (Grit && grit[tipIndex] > density) continue;
      uint32_t Y = shape[tipIndex];
      if (scaleTip) Y = (Y * alphaScale) >> 7;
      Y = dabCoverage(Y, Texture ? texture[pageRow + px] : kNoTexture, Mask ? mask[pageRow + px] : kNoMask);
      if (Y == 0) continue;
      if (solid) Y = 65535;

      // P4: the picked-up colour; its alpha becomes coverage in the image-brush mode.
      uint16_t* bp = blend + tipIndex * 4;
      uint32_t c0 = bp[0], c1 = bp[1], c2 = bp[2], A = bp[3];
      if (imageMode && A < 65535) {
        Y = (Y * A) >> 16;
        A = 65535;
        if (Y == 0) Y = 1;
      }
      if (P != 0) {
        c0 = clamp16((int64_t(c0) * Pinv + mixR) >> 8);
        c1 = clamp16((int64_t(c1) * Pinv + mixG) >> 8);
        c2 = clamp16((int64_t(c2) * Pinv + mixB) >> 8);
        A = clamp16((int64_t(A) * Pinv + mixA) >> 8);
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
      if (remix) {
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
      if (!colourLocked) {
        dp[0] = uint16_t(o0);
        dp[1] = uint16_t(o1);
        dp[2] = uint16_t(o2);
      }
      if (writeAlpha) {
        if (blobLocked && (f <= 8191 || Z <= 8191)) continue;
        dp[3] = uint16_t(alphaLevel > 0 ? std::min(alphaLevel, 65535) : std::min<uint32_t>(Z, 65535));
      }
    }
  }
}

template <bool Grit, bool Texture>
void paintBlendMask(const BlendDabRect& r, LayerSlot* destination, const uint8_t* grit, const uint32_t dab[4],
                    bool writeAlpha) {
  if (page.maskEnabled && page.mask)
    paintBlendRows<Grit, Texture, true>(r, destination, grit, dab, writeAlpha);
  else
    paintBlendRows<Grit, Texture, false>(r, destination, grit, dab, writeAlpha);
}

template <bool Grit>
void paintBlendTexture(const BlendDabRect& r, LayerSlot* destination, const uint8_t* grit, const uint32_t dab[4],
                       bool writeAlpha) {
  if (page.textureBuffer)
    paintBlendMask<Grit, true>(r, destination, grit, dab, writeAlpha);
  else
    paintBlendMask<Grit, false>(r, destination, grit, dab, writeAlpha);
}

}  // namespace

void paintBlendDab(const BlendDabRect& rect, LayerSlot* destination, const uint8_t* grit, const uint32_t dabColour[4],
                   bool writeAlpha) {
  if (!page.blendBuffer || !page.shapeBuffer || rect.n < 1) return;
  if (grit)
    paintBlendTexture<true>(rect, destination, grit, dabColour, writeAlpha);
  else
    paintBlendTexture<false>(rect, destination, grit, dabColour, writeAlpha);
}

}  // namespace rvl
