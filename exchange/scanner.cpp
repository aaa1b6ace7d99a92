// The scanner: whether one is available, the choice of source, and one picture scanned
// into the new RGBA.
#include "exchange/exchange.h"
#include "frame/guard.h"
#include "platform/scanner.h"
#include "ravelin.h"

using namespace rvl;

extern "C" int32_t RVL_IsTwain(void) noexcept { return platform::scannerAvailable() ? 1 : 0; }

extern "C" int32_t RVL_TwainSelectSource(void) noexcept {
  // (choosing asks the service for its devices: none means no scanner, nothing shown)
  return platform::selectScannerSource() ? 1 : 0;
}

extern "C" int32_t RVL_TwainAcquire(void) noexcept {
  return guarded("TwainAcquire Excpt", 0, []() -> int32_t {
    if (!platform::scannerAvailable()) return 0;
    platform::ScannedPicture scanned;
    if (!platform::acquireScan(scanned) || scanned.width < 1 || scanned.height < 1) return 0;
    if (!createNewRGBA(scanned.width, scanned.height)) throw OutOfMemory();
    const uint8_t* in = scanned.rgb.data();
    uint8_t* out = newRGBA.pixels;
    for (size_t i = 0, n = size_t(scanned.width) * size_t(scanned.height); i < n; ++i, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
    return 1;
  });
}
