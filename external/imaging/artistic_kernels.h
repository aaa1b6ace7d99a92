// What the artistic and edge calls share (internal to the library): the overlap test of
// a source and its destination, byte rounding, the fixed cell hash of the scattered
// effects and the split of a row loop through the installed row runner.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "external/imaging/artistic.h"
#include "external/imaging/image_view.h"
#include "external/imaging/lattice_hash.h"
#include "external/imaging/opencv_glue.h"

namespace rvl::imaging::artistic {

// Whether the bytes of two views' rows overlap anywhere.
inline bool overlaps(ConstImageView a, ConstImageView b) {
  const uint8_t* aEnd = a.row(a.height - 1) + a.rowBytes();
  const uint8_t* bEnd = b.row(b.height - 1) + b.rowBytes();
  return a.data < bEnd && b.data < aEnd;
}

// The nearest byte, halves up, clamped to 0..255 (NaN gives 0).
inline uint8_t toByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

// (77 R + 150 G + 29 B + 128) >> 8.
inline int32_t brightness(const uint8_t* rgb) { return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8; }

// The fixed random value of cell (i, j) for the purpose `salt`, as a real number in [0, 1).
inline double cellUnit(int64_t i, int64_t j, uint32_t salt) { return latticeHash(salt, i, j) * 0x1.0p-32; }

// The stripes a loop over rowCount rows of workPerRow pixels is split into between the
// threads of the library's pool: 1 when it stays on the calling thread, at most
// maxStripes.
inline int64_t rowStripes(int64_t rowCount, int64_t workPerRow, int64_t maxStripes = kMaxStripes) {
  return std::clamp<int64_t>(stripeCount(rowCount, workPerRow), 1, std::min(maxStripes, kMaxStripes));
}

// Runs body(firstRow, endRow, stripe) for each of `stripes` equal stripes of rows
// 0 .. rowCount − 1, at the same time on the pool. Stripes the pool could not run are run
// afterwards on the calling thread, so every row is done exactly once. The body must not
// allocate or throw.
template <class Body>
void forStripes(int64_t rowCount, int64_t stripes, const Body& body) noexcept {
  if (rowCount <= 0) return;
  if (stripes <= 1) {
    body(int64_t{0}, rowCount, int64_t{0});
    return;
  }
  bool done[kMaxStripes] = {};
  forEachStripe(stripes, [&](int64_t s) {
    const RowRange rows = stripeRows(rowCount, stripes, s);
    body(rows.first, rows.end, s);
    done[s] = true;
  });
  for (int64_t s = 0; s < stripes; ++s)
    if (!done[s]) {
      const RowRange rows = stripeRows(rowCount, stripes, s);
      body(rows.first, rows.end, s);
    }
}

// body(firstRow, endRow) over rows 0 .. rowCount − 1, split as the pool pays for it.
template <class Body>
void forRows(int64_t rowCount, int64_t workPerRow, const Body& body) noexcept {
  forStripes(rowCount, rowStripes(rowCount, workPerRow),
             [&](int64_t first, int64_t end, int64_t) { body(first, end); });
}

}  // namespace rvl::imaging::artistic
