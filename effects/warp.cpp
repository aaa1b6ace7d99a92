// Warps of the current layer (a displacement by a bump map rendered from an effect script,
// and a point-to-point push) and the blur of any RGB24 buffer.
#include <algorithm>
#include <cstring>

#include "effects/adjust.h"
#include "effects/effect.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/conversion.h"
#include "external/imaging/effects.h"
#include "external/imaging/geometry.h"
#include "external/imaging/transform.h"
#include "frame/buffer.h"
#include "frame/guard.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl {

namespace {

// Tiles the picture the effect script at path renders over map (W x H RGBA32, alpha made
// opaque); false when the script cannot be loaded or rendered.
bool renderBumpMap(const char* path, uint8_t* map) {
  using namespace fxscript;
  bool rendered = false;
  if (!FXR_Initialize()) return false;
  if (path && FXR_LoadScriptFromFile(path)) {
    FXR_InitBuffers();
    int32_t header[kHeaderEntries] = {};
    FXR_ReadScriptHeaderFromFile(path, header);
    const int32_t pw = header[4], ph = header[5];
    // The header is read from the file anew: it must describe the script that was loaded,
    // whose size decides how much the render writes.
    int32_t loadedW = 0, loadedH = 0;
    const bool sameScript = loadedScriptSize(loadedW, loadedH) && loadedW == pw && loadedH == ph;
    Buffer<uint8_t> pattern;
    if (sameScript && pw >= 1 && ph >= 1 && pw <= kMaxPageSide && ph <= kMaxPageSide &&
        pattern.allocate(size_t(pw) * size_t(ph) * 4) && FXR_ExecuteScript(pattern)) {
      imaging::IS3RGBAToBGRA(pattern, uint32_t(pw), uint32_t(ph), uint32_t(pw) * 4);
      for (uint32_t y = 0; y < H(); y += uint32_t(ph))
        for (uint32_t x = 0; x < W(); x += uint32_t(pw))
          imaging::IS3OverlayImage(map, W(), H(), 4, W() * 4, pattern, uint32_t(pw), uint32_t(ph), uint32_t(pw) * 4,
                                   int32_t(x), int32_t(y), 1.0, 0);
      setAlpha32(map, int32_t(W()), int32_t(H()), 255);
      rendered = true;
    }
  }
  FXR_Finish();
  return rendered;
}

}  // namespace

// A script that cannot be loaded leaves the layer as it is (no map, no displacement).
void displacementBump(const char* path, double strength, uint32_t fillColour) {
  Buffer<uint8_t> map;
  map.allocateOrThrow(pagePixels() * 4);
  if (!renderBumpMap(path, map)) return;
  Buffer<uint8_t> plane;
  plane.allocateOrThrow(pagePixels());
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst) return;
  if (!imaging::IS3ImageToGrayScale8Bit(map, W(), H(), 4, W() * 4, plane, W(), 0)) return;
  imaging::ISE3ClearAllTransforms();
  if (!imaging::ISE3BumpMapDisplacementTransform(W(), H(), double(float(strength)), plane, W(), H())) return;
  if (!imaging::ISE3TransformProcess(src, W(), H(), W() * 4, dst, W() * 4, 4, 1, fillColour)) return;
  unpremultiplyBuffer(dst);
  writeBackMasked(dst);
}

void blurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radius, int32_t amount) {
  if (!buffer || width <= 0 || height <= 0) return;
  const size_t bytes = size_t(width) * size_t(height) * 3;
  Buffer<uint8_t> temporary;
  temporary.allocateOrThrow(bytes);
  if (imaging::ISE3BlurImage(buffer, uint32_t(width), uint32_t(height), temporary, 3, uint32_t(width) * 3,
                             uint32_t(width) * 3, radius / 5, double(float(amount * 0.01)), 15))
    std::memcpy(buffer, temporary, bytes);
}

void warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst) return;
  premultiplyBuffer(src);  // stays premultiplied: the host refreshes between pushes
  const int32_t from[2] = {x1, y1}, to[2] = {x2, y2};
  if (!imaging::ISE3PushImage(src, W(), H(), 4, W() * 4, dst, from, to, 0)) return;
  unpremultiplyBuffer(dst);
  writeBackMasked(dst);
}

}  // namespace rvl

using namespace rvl;

extern "C" void RVL_IPLDisplacementBummp(const char* path, double strength, int32_t fillColour) noexcept {
  guarded("IPLDisplacementBump Excpt", [&] { displacementBump(path, strength, uint32_t(fillColour)); });
}

extern "C" void RVL_BlurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radius,
                                        int32_t amount) noexcept {
  guarded("BlurMoreBuffer Excpt", [&] { blurMoreBufferRGB24(buffer, width, height, radius, amount); });
}

extern "C" void RVL_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
  guarded(nullptr, [&] { warpPointToPoint(x1, y1, x2, y2); });
}
