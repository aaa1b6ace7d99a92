// The bucket fill: paints or erases the clicked colour everywhere or only in the region
// connected to the click, by colour or by alpha, on the current layer. The layer is taken
// out into the working source, changed there and written back through the mask, the
// paper texture and the layer's transparency lock.
#include <cstring>
#include <optional>

#include "effects/flood_region.h"
#include "effects/pipelines.h"
#include "external/imaging/fill.h"
#include "frame/guard.h"
#include "page/page.h"
#include "ravelin.h"
#include "select/fill_wand.h"

using namespace rvl;

namespace {

enum class FillMode { PaintAll, EraseAll, PaintConnected, EraseConnected, PaintAlphaConnected, PaintAlphaAll };

struct FillModeName {
  const char* name;
  FillMode mode;
};
constexpr FillModeName kFillModes[] = {
    {"Paint Non-connected", FillMode::PaintAll},
    {"Erase Non-connected", FillMode::EraseAll},
    {"Paint Connected", FillMode::PaintConnected},
    {"Erase Connected", FillMode::EraseConnected},
    {"Paint Alpha Connected", FillMode::PaintAlphaConnected},
    {"Paint Alpha Non-Connected", FillMode::PaintAlphaAll},
};

// The mode of exactly that name (case and spaces count).
std::optional<FillMode> fillModeNamed(const char* name) noexcept {
  if (!name) return std::nullopt;
  for (const FillModeName& m : kFillModes)
    if (std::strcmp(m.name, name) == 0) return m.mode;
  return std::nullopt;
}

bool onBackground() noexcept { return page.currentLayerIndex == kBackgroundSlot; }

// The region made transparent, its colour kept (so that a layer whose transparency is
// locked keeps its pixels as they are).
bool erase(uint8_t* source, int32_t x, int32_t y, uint32_t tolerance, bool connected) {
  const Buffer<uint8_t> flood = floodMask(source, x, y, tolerance, kMatchColour, connected);
  if (!flood) return false;
  clearAlphaByFloodMask(source, flood, pagePixels());
  return true;
}

int32_t floodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t t, const char* name) {
  std::optional<FillMode> mode = fillModeNamed(name);
  if (!mode || !toolCanStart(x, y)) return 0;
  // The background has no transparency to give: erasing there paints.
  if (onBackground() && *mode == FillMode::EraseAll) mode = FillMode::PaintAll;
  if (onBackground() && *mode == FillMode::EraseConnected) mode = FillMode::PaintConnected;
  // Alpha regions exist only on the layers above the background.
  if (*mode == FillMode::PaintAlphaConnected && page.currentLayerIndex <= kBackgroundSlot) return 0;

  const ToolSource taken;
  uint8_t* source = taken.pixels();
  const uint8_t* seed = taken.at(x, y);
  const uint32_t tolerance = libraryTolerance(t);
  const uint8_t fill[4] = {uint8_t(r), uint8_t(g), uint8_t(b), 255};
  const uint32_t w = uint32_t(page.pageWidth), h = uint32_t(page.pageHeight);
  bool done = false;
  switch (*mode) {
    case FillMode::PaintAll:
      done = imaging::IS3ColorReplaceImage(source, w, h, 4, w * 4, packedColour(seed), packedColour(fill), tolerance,
                                           0) != 0;
      break;
    case FillMode::PaintConnected:  // painted and made opaque in the one pass of the fill
      done = imaging::IS3FloodFillImage(source, w, h, 4, w * 4, x, y, packedColour(fill), tolerance, 2) != 0;
      break;
    case FillMode::EraseAll:
    case FillMode::EraseConnected:
      done = erase(source, x, y, tolerance, *mode == FillMode::EraseConnected);
      break;
    case FillMode::PaintAlphaConnected: {
      const Buffer<uint8_t> flood = floodMask(source, x, y, tolerance, kMatchAlpha, true);
      done = flood != nullptr;
      if (done) colourFromFloodMask(source, flood, pagePixels(), fill);
      break;
    }
    case FillMode::PaintAlphaAll:
      RVL_ReplaceFromRGBAImageAlphaRange(source, seed[3], rangeTolerance(t), r, g, b, 255);
      done = true;
      break;
  }
  if (!done) return 0;
  writeBackMasked(source);
  return 1;
}

}  // namespace

extern "C" int32_t RVL_IPLFloodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance,
                                    const char* mode) noexcept {
  return rvl::guarded("IPLFloodFill Excpt", int32_t{0}, [&] { return floodFill(r, g, b, x, y, tolerance, mode); });
}
