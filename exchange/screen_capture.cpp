// Screen capture: the primary screen into the new RGBA, or laid over the current layer.
#include <cstring>

#include "effects/ipl.h"
#include "exchange/exchange.h"
#include "external/imaging/geometry.h"
#include "frame/guard.h"
#include "page/page.h"
#include "platform/screen.h"
#include "ravelin.h"

namespace rvl {

namespace {

// The screen into the new RGBA, every alpha 255; false (new RGBA untouched) when there is
// no screen copy. Raises OutOfMemory when the new RGBA cannot be had.
bool captureIntoNewRGBA() {
  platform::ScreenCopy copy;
  if (!platform::captureScreen(copy) || copy.width < 1 || copy.height < 1) return false;
  if (!createNewRGBA(copy.width, copy.height)) throw OutOfMemory();
  const auto* in = static_cast<const uint8_t*>(platform::globalLock(copy.block));
  uint8_t* out = newRGBA.pixels;
  for (size_t i = 0, n = size_t(copy.width) * size_t(copy.height); i < n; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 255;
  }
  platform::globalUnlock(copy.block);
  return true;
}

}  // namespace

}  // namespace rvl

using namespace rvl;

extern "C" int32_t RVL_ScreenCapture(void) noexcept {
  return guarded("ScreenCapture Excpt", int32_t{0}, []() -> int32_t { return captureIntoNewRGBA() ? 1 : 0; });
}

extern "C" int32_t RVL_ScreenCaptureInto(void) noexcept {
  return guarded("ScreenCaptureInto Excpt", int32_t{0}, []() -> int32_t {
    struct Deleter {
      ~Deleter() { deleteNewRGBA(); }
    } deleter;
    // Without a screen picture nothing is laid over the layer.
    if (!captureIntoNewRGBA() || !newRGBA.pixels) return 0;
    if (!page.currentLayer || !page.currentLayer->pixels || page.pageWidth < 1 || page.pageHeight < 1) return 0;
    allocSrcBuffer32();
    uint8_t* src = iplSrc32();
    bool done = false;
    const uint32_t pw = uint32_t(page.pageWidth);
    if (src && imaging::IS3OverlayImage(src, pw, uint32_t(page.pageHeight), 4, pw * 4, newRGBA.pixels,
                                        uint32_t(newRGBA.width), uint32_t(newRGBA.height),
                                        uint32_t(newRGBA.width) * 4, 0, 0, 1.0, 1)) {
      const LayerSlot& layer = *page.currentLayer;
      RVL_LoadRGBA32Layer(src, page.pageWidth * 4, page.currentLayerIndex, 0, 0, layer.width, layer.height, 1);
      done = true;
    }
    ipl.iplSrcBuffer32 = IplBuffer{};
    return done ? 1 : 0;
  });
}
