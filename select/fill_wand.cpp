// Tolerances and levels of the fill and selection tools, and the flood-mask kernels.
#include "select/fill_wand.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "page/page.h"
#include "ravelin.h"

namespace rvl {

namespace {
// Every conversion below goes through this, so a negative tolerance acts as 0 and one above 50000
// as 50000.
int32_t heldTolerance(int32_t t) noexcept { return std::clamp(t, 0, kMaxTolerance); }
}  // namespace

// For example, t = 25000 gives trunc(0.5 × 195075) = trunc(97537.5) = 97537.
uint32_t libraryTolerance(int32_t t) noexcept {
  return uint32_t(std::trunc(double(heldTolerance(t)) * 0.00002 * 195075));
}

// Integer division truncates, so t = 1234 gives 2.
int32_t rangeTolerance(int32_t t) noexcept { return heldTolerance(t) / 500; }

double hslTolerance(int32_t t) noexcept { return double(heldTolerance(t)) * 0.00002; }

// For example, level 50 gives trunc(127.95) = 127 and level 100 gives trunc(255.9) = 255.
int32_t levelStrength(int32_t level) noexcept {
  return int32_t(std::trunc(double(std::clamp(level, 0, 100)) * 2.559));
}

void colourFromFloodMask(uint8_t* rgba, const uint8_t* flood, size_t count, const uint8_t colour[4]) noexcept {
  // Only a flood byte of exactly 1 counts; any other non-zero byte leaves the pixel as it was.
  for (size_t i = 0; i < count; ++i, rgba += 4)
    if (flood[i] == 1) std::memcpy(rgba, colour, 4);
}

void clearAlphaByFloodMask(uint8_t* rgba, const uint8_t* flood, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i)
    if (flood[i] == 1) rgba[i * 4 + 3] = 0;
}

}  // namespace rvl

extern "C" void RVL_ColorRGBA32FromFloodMask(uint8_t* buffer, const uint8_t* flood, int32_t r, int32_t g, int32_t b,
                                             int32_t a) noexcept {
  // The pixel count comes from the page, so both buffers must hold that many pixels.
  if (!buffer || !flood) return;
  // Each channel keeps only its low byte, so 256 becomes 0 and -1 becomes 255.
  const uint8_t colour[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  rvl::colourFromFloodMask(buffer, flood, rvl::pagePixels(), colour);
}
