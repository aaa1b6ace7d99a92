// The magic wand: sets the mask, with the strength of a level, on the pixels of the
// current layer like the clicked one: within a colour distance everywhere or in the
// connected region, within colour, luminance, hue, HSL or alpha ranges, or in the region
// connected by alpha. The layer is read through the working source.
#include <cstring>
#include <optional>

#include "effects/flood_region.h"
#include "frame/guard.h"
#include "page/page.h"
#include "ravelin.h"
#include "select/fill_wand.h"

using namespace rvl;

namespace {

enum class WandMode { ColourAll, ColourRange, LuminanceRange, HueRange, HslRange, Connected, AlphaConnected, AlphaRange };

struct WandModeName {
  const char* name;
  WandMode mode;
};
constexpr WandModeName kWandModes[] = {
    {"Non-connected", WandMode::ColourAll},      {"Color Range", WandMode::ColourRange},
    {"Luminance Range", WandMode::LuminanceRange}, {"Hue Range", WandMode::HueRange},
    {"HSL Range", WandMode::HslRange},           {"Connected", WandMode::Connected},
    {"Alpha Connected", WandMode::AlphaConnected}, {"Alpha Non-connected", WandMode::AlphaRange},
};

std::optional<WandMode> wandModeNamed(const char* name) noexcept {
  if (!name) return std::nullopt;
  for (const WandModeName& m : kWandModes)
    if (std::strcmp(m.name, name) == 0) return m.mode;
  return std::nullopt;
}

// Sets the mask on the region of a flood mask of the source (matched channels within
// tolerance of the click's; all of them, or the connected region).
bool selectRegion(const uint8_t* source, int32_t x, int32_t y, uint32_t tolerance, uint32_t matchFlags,
                  bool connected, int32_t v) {
  const Buffer<uint8_t> flood = floodMask(source, x, y, tolerance, matchFlags, connected);
  if (!flood) return false;
  RVL_CreateMaskFromFloodMask(flood, v);
  return true;
}

int32_t maskWand(int32_t x, int32_t y, int32_t t, int32_t level, const char* name) {
  const std::optional<WandMode> mode = wandModeNamed(name);
  if (!mode || !page.mask || !toolCanStart(x, y)) return 0;
  // Alpha regions exist only on the layers above the background.
  if (*mode == WandMode::AlphaConnected && page.currentLayerIndex <= kBackgroundSlot) return 0;

  const ToolSource taken;
  const uint8_t* source = taken.pixels();
  const uint8_t* seed = taken.at(x, y);
  const int32_t r = seed[0], g = seed[1], b = seed[2], a = seed[3];
  const int32_t v = levelStrength(level);
  switch (*mode) {
    case WandMode::ColourAll:
    case WandMode::Connected:
      return selectRegion(source, x, y, libraryTolerance(t), kMatchColour, *mode == WandMode::Connected, v) ? 1 : 0;
    case WandMode::ColourRange:
      RVL_CreateMaskFromRGBAImageColorRange(source, r, g, b, rangeTolerance(t), v);
      return 1;
    case WandMode::LuminanceRange:
      RVL_CreateMaskFromRGBAImageLuminanceRange(source, r, g, b, rangeTolerance(t), v);
      return 1;
    case WandMode::HueRange:
      RVL_CreateMaskFromRGBAImageHueRange(source, r, g, b, rangeTolerance(t), v);
      return 1;
    case WandMode::HslRange:
      RVL_CreateMaskFromRGBAImageHSLRange(source, r, g, b, hslTolerance(t), hslTolerance(t), hslTolerance(t), v);
      return 1;
    case WandMode::AlphaConnected:
      return selectRegion(source, x, y, libraryTolerance(t), kMatchAlpha, true, v) ? 1 : 0;
    case WandMode::AlphaRange:
      RVL_CreateMaskFromRGBAImageAlphaRange(source, a, rangeTolerance(t), v);
      return 1;
  }
  return 0;
}

}  // namespace

extern "C" int32_t RVL_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode) noexcept {
  return rvl::guarded("IPLMaskWand Excpt", int32_t{0}, [&] { return maskWand(x, y, tolerance, level, mode); });
}
