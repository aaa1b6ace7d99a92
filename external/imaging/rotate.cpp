// The quarter and half turns of the geometry family (geometry.h): destination tiles of
// kTile × kTile pixels, each filled row by row from a column (or, for the half turn, a
// row) of the source, so the strided reads of one tile stay in the cache.
#include <algorithm>
#include <cstring>

#include "external/imaging/geometry.h"
#include "external/imaging/image_view.h"
#include "external/imaging/kernel_support.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

namespace {

constexpr int64_t kTile = 32;

// Destination pixel (x, y) is source pixel (x·dx + y·ex + x0, x·dy + y·ey + y0): the turn
// as one affine map of whole pixels.
struct Turn {
  int64_t x0, dx, ex, y0, dy, ey;
};

Turn turnFor(uint32_t code, int64_t w, int64_t h) {
  switch (code) {
    case kRotateRight: return {0, 0, 1, h - 1, -1, 0};       // (y, h − 1 − x)
    case kRotateLeft: return {w - 1, 0, -1, 0, 1, 0};        // (w − 1 − y, x)
    default: return {w - 1, -1, 0, h - 1, 0, -1};            // (w − 1 − x, h − 1 − y)
  }
}

template <size_t kBytes>
void turnTileRows(ConstImageView src, ImageView dst, const Turn& t, int64_t firstTileRow, int64_t endTileRow) {
  // Source step between neighbouring destination pixels of a row, in bytes.
  const int64_t step = t.dx * int64_t(kBytes) + t.dy * src.pitch;
  for (int64_t ty = firstTileRow * kTile; ty < std::min(endTileRow * kTile, dst.height); ty += kTile) {
    const int64_t yEnd = std::min(ty + kTile, dst.height);
    for (int64_t tx = 0; tx < dst.width; tx += kTile) {
      const int64_t xEnd = std::min(tx + kTile, dst.width);
      for (int64_t y = ty; y < yEnd; ++y) {
        const uint8_t* in = src.at(tx * t.dx + y * t.ex + t.x0, tx * t.dy + y * t.ey + t.y0);
        uint8_t* out = dst.at(tx, y);
        for (int64_t x = tx; x < xEnd; ++x, in += step, out += kBytes) std::memcpy(out, in, kBytes);
      }
    }
  }
}

void turnKernel(ConstImageView src, ImageView dst, uint32_t code) {
  const Turn t = turnFor(code, src.width, src.height);
  const int64_t tileRows = (dst.height + kTile - 1) / kTile;
  eachBand(tileRows, dst.width * kTile, [&](int64_t first, int64_t end) noexcept {
    switch (src.bytesPerPixel) {
      case 1: turnTileRows<1>(src, dst, t, first, end); break;
      case 2: turnTileRows<2>(src, dst, t, first, end); break;
      case 3: turnTileRows<3>(src, dst, t, first, end); break;
      case 4: turnTileRows<4>(src, dst, t, first, end); break;
      default: turnTileRows<8>(src, dst, t, first, end); break;
    }
  });
}

}  // namespace

uint32_t IS3QuickRotateImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                             uint32_t dstPitch, uint32_t code, uint32_t bytesPerPixel) {
  if (code != kRotateRight && code != kRotateLeft && code != kRotateHalf) return badArgument();
  const bool quarter = code != kRotateHalf;
  const ConstImageView in = imageView(src, w, h, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, quarter ? h : w, quarter ? w : h, dstPitch, bytesPerPixel);
  if (!validView(in, kGeometryFormats, Channels::Wide16) || !validView(out, kGeometryFormats, Channels::Wide16) ||
      overlaps(in, out))
    return badArgument();
  turnKernel(in, out, code);
  return 1;
}

}  // namespace rvl::imaging
