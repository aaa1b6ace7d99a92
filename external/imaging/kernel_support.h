// Small pieces the neighbourhood kernels share (internal to the library).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "external/imaging/image_view.h"

namespace rvl::imaging {

// Whether two valid views share any byte.
inline bool overlaps(ConstImageView a, ConstImageView b) {
  const uint8_t* aEnd = a.row(a.height - 1) + a.rowBytes();
  const uint8_t* bEnd = b.row(b.height - 1) + b.rowBytes();
  return a.data < bEnd && b.data < aEnd;
}

// v rounded half up and clamped to a byte; NaN gives 0.
inline uint8_t roundToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5);
}

// The channels of dst that channels (bit n: byte n) leaves out, copied back from src.
inline void restoreUnselected(ConstImageView src, ImageView dst, uint32_t channels) {
  const int64_t bpp = src.bytesPerPixel;
  if ((channels & ((1u << bpp) - 1)) == (1u << bpp) - 1) return;
  for (int64_t y = 0; y < src.height; ++y) {
    const uint8_t* in = src.row(y);
    uint8_t* out = dst.row(y);
    for (int64_t c = 0; c < bpp; ++c) {
      if ((channels >> c) & 1u) continue;
      for (int64_t x = 0; x < src.width; ++x) out[x * bpp + c] = in[x * bpp + c];
    }
  }
}

// A window radius taken as at least 1 and at most limit and the picture's longer side.
inline int64_t windowRadius(int64_t radius, ConstImageView view, int64_t limit) {
  return std::clamp<int64_t>(radius, 1, std::min(limit, std::max(view.width, view.height)));
}

}  // namespace rvl::imaging
