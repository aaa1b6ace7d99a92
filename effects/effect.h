// One call of the effect catalogue: the host's 21 generic arguments decoded once, the
// steps effect recipes are written with, and the shape of a catalogue row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "effects/filters.h"
#include "effects/pipelines.h"

namespace rvl {

struct EffectArgs {
  int32_t seed;
  int32_t slider1, slider2, slider3, slider4, slider5, slider6;  // as given, normally 0..1000
  float s1, s2, s3, s4, s5, s6;                                  // slider * 0.1 (0..100)
  int32_t style1, style2;
  uint8_t flag1, flag2, flag3, flag4, flag5, flag6;              // low bytes
  int32_t red, green, blue;
  uint32_t packedColour;                                         // red | green << 8 | blue << 16
  const char* path;

  // Every parameter passed on unchanged to a built-in filter ("BF(name, all)").
  FilterArgs all() const;
};

EffectArgs decodeEffectArgs(int32_t seed, const int32_t sliders[6], int32_t style1, int32_t style2,
                            const int32_t flags[6], int32_t red, int32_t green, int32_t blue, const char* path);

// A catalogue row: the effect's name as the host passes it and its recipe.
struct Effect {
  std::string_view name;
  void (*run)(const EffectArgs&);
};

// --- steps recipes are written with ---

// The page size, for library calls.
uint32_t W();
uint32_t H();

// A built-in filter on the page's working buffers ("BF").
inline void BF(const char* name, int32_t singleBuffer, const FilterArgs& args) {
  runFilterOnPage(name, singleBuffer, args);
}

// A filter argument record with only the given sliders (the rest 0) and int1.
FilterArgs sliders(std::initializer_list<int32_t> values, int32_t int1 = 0);

// One value of an effect-script effect.
struct FxSlot {
  int32_t slot;
  int32_t value;
};
// Runs the numbered effect-script effect with its slot values on a page-sized RGBA32
// buffer in place (swapped to the script library's blue-first order and back unless
// swapColours is false); false, the buffer as it was, when the library refuses.
bool fxStep(uint8_t* buffer, int32_t number, std::initializer_list<FxSlot> slots, bool swapColours = true);

// The alpha-separated step of geometric effect-script effects, which move alpha with the
// colours: the effect runs once on the source's alpha (carried in the red channel) and
// once on the colours, and the source is written back masked with the moved alpha. The
// source is refreshed from the layer before each run; premultiplied for the colour run
// (and restored after), unless raw, which takes the layer as it is. False when a run or
// the alpha plane fails.
bool alphaSeparatedStep(int32_t number, std::initializer_list<FxSlot> slots, bool raw = false);

// trunc(v) as an int for any value (NaN 0, saturating).
inline int32_t trunc32(double v) { return truncInt(v); }

// 1000 - slider, the slider's other end, held to the int range (a host may pass any int).
inline int32_t thousandMinus(int32_t slider) { return trunc32(1000.0 - double(slider)); }

}  // namespace rvl
