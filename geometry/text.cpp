// The engine font and text: the font dialog fills the engine font; text is drawn into the
// RGBA32 working source refreshed from the current layer and loaded back into the layer.
#include <algorithm>
#include <cstring>

#include "effects/ipl.h"
#include "external/imaging/text.h"
#include "frame/frame.h"
#include "frame/guard.h"
#include "geometry/geometry.h"
#include "geometry/shape_steps.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "platform/font_dialog.h"
#include "ravelin.h"

namespace rvl::geometry {

namespace {

const char* fontErrorText(uint32_t error) {
  switch (error) {
    case platform::kFontErrDialogFailure: return "Font Err: CDERR_DIALOGFAILURE";
    case platform::kFontErrInitialization: return "Font Err: CDERR_INITIALIZATION";
    case platform::kFontErrLoadString: return "Font Err: CDERR_LOADSTRFAILURE";
    case platform::kFontErrFindResource: return "Font Err: CDERR_FINDRESFAILURE";
    case platform::kFontErrLoadResource: return "Font Err: CDERR_LOADRESFAILURE";
    case platform::kFontErrLockResource: return "Font Err: CDERR_LOCKRESFAILURE";
    case platform::kFontErrMemAlloc: return "Font Err: CDERR_MEMALLOCFAILURE";
    case platform::kFontErrMemLock: return "Font Err: CDERR_MEMLOCKFAILURE";
    case platform::kFontErrNoFonts: return "Font Err: CFERR_NOFONTS";
    case platform::kFontErrMaxLessThanMin: return "Font Err: CFERR_MAXLESSTHANMIN";
    default: return "Font Err: Other Error";
  }
}

// The font text draws in: the engine font, or the platform's configured font while the
// engine font is all zero (none chosen yet).
platform::LogFont textFont() {
  static const platform::LogFont none{};
  if (std::memcmp(&state.engineFont, &none, sizeof none) != 0) return state.engineFont;
  return platform::configuredFont();
}

}  // namespace

}  // namespace rvl::geometry

extern "C" int32_t RVL_ChooseFont(void) noexcept {
  using namespace rvl;
  return guarded(nullptr, int32_t{0}, [] {
    platform::LogFont& font = geometry::state.engineFont;
    platform::FontDialogRequest request{sizeof(platform::LogFont), page.hostWindow, &font,
                                        platform::kFontScreenFonts | platform::kFontInitFromRecord};
    // The dialog writes the record only when a font is chosen; a cancel leaves it as it was.
    const int32_t chosen = platform::chooseFont(request);
    if (chosen) return chosen;
    const uint32_t error = platform::fontDialogError();
    if (error == 0) return int32_t{0};
    // A failed dialog: its text, then once more from a cleared font with screen fonts only.
    setLastError(geometry::fontErrorText(error));
    font = platform::LogFont{};
    request.flags = platform::kFontScreenFonts;
    return platform::chooseFont(request);
  });
}

extern "C" void RVL_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t, int32_t,
                            int32_t, int32_t, const char* text, int32_t smooth) noexcept {
  using namespace rvl;
  guarded("IPLText Excpt", [&] {
    uint8_t* src = iplSrc32();
    if (!src) return;
    RVL_IPLUpdateSrcBuffer32();
    const int32_t w = page.pageWidth, h = page.pageHeight;
    const uint32_t colour =
        255u << 24 | geometry::channel(blue) << 16 | geometry::channel(green) << 8 | geometry::channel(red);
    const int32_t rect[4] = {x, y, w, h};
    const platform::LogFont font = geometry::textFont();
    // Smooth text is laid over the layer's straight alpha by the library itself, so the
    // rest of the picture keeps its colours exactly.
    const uint32_t smoothing = (smooth & 0xFF) ? 4 : 1;
    if (!imaging::IS40_DrawTextOnRGBA(src, uint32_t(w), uint32_t(h), uint32_t(w) * 4, text, &font, smoothing, rect,
                                      0, 0, colour))
      return;
    // Only the text rectangle goes back into the layer, without mask, texture or opacity.
    const LayerSlot* slot = currentSlot();
    if (!slot) return;
    const int32_t left = std::clamp(x, 0, w), top = std::clamp(y, 0, h);
    const int32_t width = std::min(slot->width, w) - left, height = std::min(slot->height, h) - top;
    if (width <= 0 || height <= 0) return;
    RVL_LoadRGBA32Layer(src + (size_t(top) * size_t(w) + size_t(left)) * 4, w * 4, page.currentLayerIndex, left,
                        top, width, height, 0);
  });
}
