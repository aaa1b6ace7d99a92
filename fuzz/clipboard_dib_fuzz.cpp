// Arbitrary bytes as the clipboard's DIB block, pasted onto a small page by every paste:
// the reader must refuse what it cannot read whole and never reach outside the block. The
// first byte picks the turn of the fitted paste; the rest is the block.
#include <cstdint>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "ravelin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    rvl::platform::testing::setMessageBoxEcho(false);
    RVL_CreateImage(nullptr, 24, 16, 8, 0);
    for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, 24, 16);
    RVL_SetLayer(2);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const int32_t angle = int32_t(data[0]) * 3 - 45;
  ++data;
  --size;
  auto put = [&] { rvl::platform::testing::putClipboardBytes(data, size); };
  put();
  RVL_FromClipboard();
  RVL_DeleteNewRGBA();
  RVL_FromClipboardInto(-3, 2, 1);
  RVL_FromClipboardIntoEX(5, 5, 0.5f, 0, 1, 1);
  RVL_FromClipboardIntoEX2(-4, 12, 16, angle, 0, 1, 200);
  RVL_FromClipboardIntoEX2_1602(20, -2, 9, angle, 1, 0);
  rvl::platform::testing::resetClipboard();
  return 0;
}
