/*
 * Turns the host's generic arguments into EffectArgs, and EffectArgs back into filter records. It
 * also holds the shared recipe steps: a single effect-script run on a buffer, and the
 * alpha-separated step. The alpha-separated step calls fxStep twice on the page source, once on
 * the alpha carried in red and once on the colours, sharing one page-sized 8-bit plane between the
 * two runs.
 */
#include <cstring>

#include "effects/effect.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/conversion.h"
#include "frame/buffer.h"
#include "page/page.h"

namespace rvl {

FilterArgs EffectArgs::all() const {
  FilterArgs args;
  const int32_t values[6] = {slider1, slider2, slider3, slider4, slider5, slider6};
  const uint8_t flags[6] = {flag1, flag2, flag3, flag4, flag5, flag6};
  for (int i = 0; i < 6; ++i) {
    args.slider[i] = values[i];
    args.flag[i] = flags[i];
  }
  args.int1 = style1;
  args.int2 = style2;
  args.red = red;
  args.green = green;
  args.blue = blue;
  return args;
}

EffectArgs decodeEffectArgs(int32_t seed, const int32_t sliders[6], int32_t style1, int32_t style2,
                            const int32_t flags[6], int32_t red, int32_t green, int32_t blue, const char* path) {
  EffectArgs a{};
  a.seed = seed;
  int32_t* raw[6] = {&a.slider1, &a.slider2, &a.slider3, &a.slider4, &a.slider5, &a.slider6};
  float* scaled[6] = {&a.s1, &a.s2, &a.s3, &a.s4, &a.s5, &a.s6};
  uint8_t* flag[6] = {&a.flag1, &a.flag2, &a.flag3, &a.flag4, &a.flag5, &a.flag6};
  for (int i = 0; i < 6; ++i) {
    *raw[i] = sliders[i];
    *scaled[i] = float(sliders[i] * 0.1);
    *flag[i] = uint8_t(flags[i]);
  }
  a.style1 = style1;
  a.style2 = style2;
  a.red = red;
  a.green = green;
  a.blue = blue;
  // Each channel is cut to its low byte before packing. For example, red 10, green 20 and blue 30
  // give 0x1E140A.
  a.packedColour = uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
  a.path = path;
  return a;
}

uint32_t W() { return uint32_t(page.pageWidth); }
uint32_t H() { return uint32_t(page.pageHeight); }

FilterArgs sliders(std::initializer_list<int32_t> values, int32_t int1) {
  FilterArgs args;
  int i = 0;
  // Values past the sixth are dropped.
  for (int32_t v : values)
    if (i < 6) args.slider[i++] = v;
  args.int1 = int1;
  return args;
}

bool fxStep(uint8_t* buffer, int32_t number, std::initializer_list<FxSlot> slots, bool swapColours) {
  using namespace fxscript;
  if (!buffer) return false;
  bool done = false;
  // FXR_Finish runs whenever initialisation succeeded, even when the effect cannot be added. In
  // that case done stays false.
  if (FXR_Initialize()) {
    if (FXR_AddEffect(number, 1)) {
      // Slot values go to effect index 0, the only effect added.
      for (const FxSlot& s : slots) FXR_SetEffectValue(0, s.slot, s.value);
      if (swapColours) imaging::IS3RGBAToBGRA(buffer, W(), H(), W() * 4);
      done = FXR_ExecuteScriptOnImage(buffer, int32_t(W()), int32_t(H())) != 0;
      // Back to red first either way: a refused run leaves the buffer as it was.
      if (swapColours) imaging::IS3RGBAToBGRA(buffer, W(), H(), W() * 4);
    }
    FXR_Finish();
  }
  return done;
}

bool alphaSeparatedStep(int32_t number, std::initializer_list<FxSlot> slots, bool raw) {
  uint8_t* src = iplSrc32();
  Buffer<uint8_t> plane;
  // With no source or no plane, nothing is touched.
  if (!src || !plane.allocate(pagePixels())) return false;
  auto refresh = [&] {
    if (raw)
      refreshFromLayer(src);
    else
      updateSrcBuffer32();
  };
  uint8_t* const alphaOut[4] = {nullptr, nullptr, nullptr, plane};
  uint8_t* const redOut[4] = {plane, nullptr, nullptr, nullptr};
  const uint8_t* const redIn[4] = {plane, nullptr, nullptr, nullptr};
  const uint8_t* const alphaIn[4] = {nullptr, nullptr, nullptr, plane};
  // The alpha, moved as the red channel.
  refresh();
  imaging::IS3SplitImage(src, W(), H(), 4, W() * 4, alphaOut, W());
  // The alpha plane is copied into red, so the effect moves it the way it moves a colour.
  imaging::IS3CombineImageChannels(src, W(), H(), 4, W() * 4, redIn, W());
  // No swap here, so the alpha stays in red, where the split reads it back. If this run fails, the
  // plane keeps the unmoved alpha.
  if (fxStep(src, number, slots, false)) imaging::IS3SplitImage(src, W(), H(), 4, W() * 4, redOut, W());
  // The colours, then the moved alpha put back.
  refresh();
  if (!raw) premultiplyBuffer(src);
  if (!fxStep(src, number, slots)) return false;
  imaging::IS3CombineImageChannels(src, W(), H(), 4, W() * 4, alphaIn, W());
  // Unpremultiplying after the moved alpha is put back divides the colours by the new alpha, not
  // the old.
  if (!raw) unpremultiplyBuffer(src);
  writeBackMasked(src);
  return true;
}

}  // namespace rvl
