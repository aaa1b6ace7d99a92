// RVL_IPLImageProcess: one export runs any effect of the catalogue by name with the host's
// generic dialog parameters.
#include <cstring>

#include "effects/effect_registry.h"
#include "effects/ipl.h"
#include "frame/guard.h"
#include "ravelin.h"

using namespace rvl;

extern "C" int32_t RVL_IPLImageProcess(int32_t reserved, const char* name, int32_t seed, int32_t slider1,
                                       int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5,
                                       int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2,
                                       int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red,
                                       int32_t green, int32_t blue, const char* path) noexcept {
  (void)reserved;
  // Without both 32-bit working buffers, nothing runs and 0 is returned. Every other path returns
  // 1, even an unknown name or a null name.
  if (!iplSrc32() || !iplDst32()) return 0;
  const int32_t sliders[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
  const int32_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
  guarded("IPLImageProc Excpt", [&] {
    if (!name) return;
    // At most 256 bytes of name are read. The lookup is exact, so case and blanks count.
    const Effect* effect = findEffect(std::string_view(name, strnlen(name, 256)));
    if (!effect) return;
    effect->run(decodeEffectArgs(seed, sliders, style1, style2, flags, red, green, blue, path));
  });
  // Whatever happened, the 24-bit buffers go.
  ipl.iplSrcBuffer24 = IplBuffer{};
  // Both 24-bit buffers are dropped after the call, so no recipe's 24-bit buffers outlive it.
  ipl.iplDstBuffer24 = IplBuffer{};
  return 1;
}
