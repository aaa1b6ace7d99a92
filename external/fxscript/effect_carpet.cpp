// Effect 18: carpet. The tile in the top-left corner is laid over the whole picture,
// mirrored in every second column and row of tiles, like the pattern of a carpet.
//
// Slots 3 and 4 are the tile's width tw and height th in pixels. Pixel (x, y) shows the
// tile's pixel (m(x, tw), m(y, th)), where m(v, t) = v mod 2t, reflected as 2t − 1 − that
// when it is t or more. A size below 1 or at least the picture's side leaves that
// direction as it is, so both leave the whole picture as it is. Every pixel shows one
// source pixel exactly.
#include <cstring>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

namespace {

int64_t mirrored(int64_t v, int64_t tile) {
  const int64_t m = v % (2 * tile);
  return m < tile ? m : 2 * tile - 1 - m;
}

}  // namespace

bool carpetPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int64_t tw = values.slot[3] >= 1 && values.slot[3] < width ? values.slot[3] : width;
  const int64_t th = values.slot[4] >= 1 && values.slot[4] < height ? values.slot[4] : height;
  if (tw == width && th == height) return true;
  // Rows below the first tile row read only the tile, which stays as it is: in place.
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = picture + y * width * 4;
    const uint8_t* from = picture + mirrored(y, th) * width * 4;
    for (int64_t x = 0; x < width; ++x) std::memcpy(row + x * 4, from + mirrored(x, tw) * 4, 4);
  }
  return true;
}

}  // namespace rvl::fxscript
