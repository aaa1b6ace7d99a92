// The row kernels of a dab. A dab is painted row by row in two steps: the coverage pass
// turns the row's tip values, grit bytes, dab opacity, paper texture and selection mask
// into one 16-bit coverage per dab column and records the runs of columns whose coverage
// is not 0; then one write function, chosen once for the whole dab by its paint kind and
// target, walks only those runs. The kernels are vectorised with run-time dispatch over
// the x86 targets; their results equal the scalar per-pixel rules bit for bit.
#pragma once

#include <cstdint>

#include "frame/buffer.h"

namespace rvl {

// Columns a dab row can hold: the largest sample table, with room for a vector's overrun.
inline constexpr int32_t kDabRowColumns = 1000;
inline constexpr int32_t kDabRowCapacity = kDabRowColumns + 64;

// The working rows of the dab renderer, owned by the brush state: allocated at the first
// dab, kept from dab to dab, released with the page.
struct DabRowScratch {
  Buffer<uint16_t> coverage;  // Y per dab column (0 = not painted)
  Buffer<int32_t> runs;       // start, end (exclusive) pairs of painted columns
  Buffer<int64_t> tipIndex;   // tip index per column (-1: outside), for rows read through a table
  Buffer<uint16_t> tip;       // tip values per column, for rows read through a table
  Buffer<uint8_t> grit;       // grit bytes per column, for rows read through a table

  bool ready() const noexcept { return coverage && runs && tipIndex && tip && grit; }
  // Allocates what is missing; false (and nothing half made) when memory runs out.
  bool reserve() noexcept;
  void release() noexcept;
};

// One dab row's inputs to the coverage pass, one value per dab column. tip holds the tip
// values (an index outside the tip reads as 0); grit, texture and mask are null when they
// take no part (grit off or no threshold to test, no texture, mask disabled or the target).
struct CoverageRow {
  const uint16_t* tip;
  const uint8_t* grit;
  const uint8_t* texture;
  const uint16_t* mask;
  int32_t count;
  int32_t density;      // a grit byte above it skips the pixel
  uint32_t alphaScale;  // used when scaleTip
  bool scaleTip;
  bool solid;
};

// Fills coverage[0, count) and the runs of columns with coverage above 0 (start, end
// pairs); returns the number of runs.
int32_t coverRow(const CoverageRow& row, uint16_t* coverage, int32_t* runs);

// The plain paint kinds on a layer row: no blend buffer, no per-pixel variation, not
// erasing. pixels is the destination's RGBA64 row at the first dab column; the row has
// columns pixels (coverage and runs as coverRow made them for it).
struct PlainWrite {
  uint32_t R, G, B, A;  // the dab colour
  bool multiply;        // the multiply rule, else normal
  bool colourLocked;
  bool writeAlpha;
  bool blobLocked;
  int32_t alphaLevel;
};
void writePlainRuns(const PlainWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                    int32_t columns, uint16_t* pixels);

// The blend-buffer dab (image_brush_dab.h) on a row read in one straight stretch: blend
// the load's RGBA64 pixels of the row's columns, pixels the destination's. The weights of
// w lie in 0..256.
struct BlendWrite;
void writeBlendRuns(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                    int32_t columns, uint16_t* blend, uint16_t* pixels);

// The mask-maker dab without the blend buffer and per-pixel variation: the grey D laid
// over the mask row (at the first dab column) by the coverage.
void writeMaskRuns(uint32_t D, const uint16_t* coverage, const int32_t* runs, int32_t runCount, uint16_t* mask);

// The per-pixel rules the kernels vectorise, shared with the scalar tails.
inline uint32_t divide65535(uint32_t n) noexcept { return (n + (n >> 16) + 1) >> 16; }  // n <= 65535^2

namespace testing {
// The Highway target the row kernels run on now (HWY_* bit).
int64_t dabRowTarget();
}  // namespace testing

}  // namespace rvl
