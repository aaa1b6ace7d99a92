// Effect 17: divider. The picture is cut into vertical strips and every second strip slides
// down, its content wrapping round from the bottom to the top.
//
// Slot 3 is the number of strips n (held to 1..W); strip i covers the columns
// floor(i × W / n) .. floor((i + 1) × W / n) − 1. The strips with odd i move down by
// floor(slot4 × H / 100) rows taken modulo H (slot 4 in percent of the height; negative
// moves up). Every pixel shows one source pixel exactly. One strip or a shift of 0 leaves
// the picture as it is.
#include <algorithm>
#include <cstring>

#include "external/fxscript/distortion.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

bool dividerPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int64_t strips = held(values.slot[3], 1, width);
  int64_t shift = static_cast<int64_t>(values.slot[4]) * height / 100 % height;
  if (shift < 0) shift += height;
  if (strips == 1 || shift == 0) return true;
  const PictureCopy copy(picture, width, height);
  if (!copy) return false;
  for (int64_t i = 1; i < strips; i += 2) {
    const int64_t first = i * width / strips, end = (i + 1) * width / strips;
    const size_t bytes = static_cast<size_t>(end - first) * 4;
    for (int64_t y = 0; y < height; ++y) {
      const int64_t from = (y - shift + height) % height;
      std::memcpy(picture + (y * width + first) * 4, copy.pixels() + (from * width + first) * 4, bytes);
    }
  }
  return true;
}

}  // namespace rvl::fxscript
