/*
 * Builds one blend-buffer dab's fixed write settings from the brush and paints its rows.
 * blendWriteOf copies the brush's locks, modes and strengths once per dab. paintBlendRow then
 * hands each row either to the vector kernel writeBlendRuns or, column by column over the coverage
 * pass's runs, to paintBlendPixel.
 */
#include "brush/image_brush_dab.h"

#include <algorithm>

#include "brush/brush.h"
#include "brush/dab_rows.h"
#include "page/page.h"

namespace rvl {

BlendWrite blendWriteOf(const uint32_t dabColour[4], bool writeAlpha) {
  BlendWrite w{};
  std::copy(dabColour, dabColour + 4, w.dab);
  w.writeAlpha = writeAlpha;
  w.colourLocked = brush.colourLocked != 0;
  w.blobLocked = brush.blobLocked != 0;
  w.imageMode = brush.imageBrushMode != 0;
  w.remix = brush.blendRemix != 0;
  w.alphaLevel = brush.alphaLevel;
  w.P = brush.primaryColourStrength, w.Pinv = brush.primaryColourStrengthInverse;
  w.S = brush.blendStrength, w.Sinv = brush.blendStrengthInverse;
  return w;
}

void paintBlendRow(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                   int32_t columns, const int64_t* tipIndices, int64_t base, uint16_t* pixels) {
  uint16_t* blend = page.blendBuffer;
  // A row that reads the load in one straight stretch, with weights in their range, goes
  // through the vector kernel.
  auto weight = [](int64_t v) { return v >= 0 && v <= 256; };
  if (!tipIndices && weight(w.P) && weight(w.Pinv) && weight(w.S) && weight(w.Sinv)) {
    // The kernel reads the load from pixel base onward; base * 4 turns the pixel into a uint16_t
    // offset.
    writeBlendRuns(w, coverage, runs, runCount, columns, blend + base * 4, pixels);
    return;
  }
  for (int32_t r = 0; r < runCount; ++r)
    for (int32_t k = runs[2 * r]; k < runs[2 * r + 1]; ++k) {
      // For example, base 10 and k 3 read load pixel 13, at values 52..55.
      const int64_t tipIndex = tipIndices ? tipIndices[k] : base + k;
      paintBlendPixel(w, coverage[k], blend + tipIndex * 4, pixels + size_t(k) * 4);
    }
}

}  // namespace rvl
