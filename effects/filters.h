// The engine's own built-in filters, chosen by exact, case-sensitive name, working on one
// source and one destination RGBA32 picture of any size through `filterParams`.
#pragma once

#include <cstdint>

#include "effects/filter_params.h"

namespace rvl {

// The arguments of one filter run as the callers give them: sliders 0..1000 (divided by
// 1000 into s1..s6), two integer options, six flags (low byte, 1 = on) and a colour of
// 0..255 channels.
struct FilterArgs {
  int32_t slider[6] = {0, 0, 0, 0, 0, 0};
  int32_t int1 = 0, int2 = 0;
  int32_t flag[6] = {0, 0, 0, 0, 0, 0};
  int32_t red = 0, green = 0, blue = 0;
};

using FilterFunction = void (*)(FilterParams&);

struct BuiltInFilter {
  const char* name;
  FilterFunction run;
};

// The twenty filters in the order names are compared.
extern const BuiltInFilter kBuiltInFilters[20];

// Runs the filter of that name on filterParams as it stands; an unknown name does nothing.
// Filters with a faster form (filters_fast.cpp) run that, unless the tests have asked for
// the reference forms.
void runFilter(const char* name);

// The faster form of a filter, or the filter itself when it has none.
FilterFunction fasterFilter(FilterFunction reference);

namespace testing {
// Sends every filter through its reference (accessor-based) form, or back to the faster
// forms.
void useReferenceFilters(bool reference);
}  // namespace testing

// Fills filterParams for src and dst (width x height, rows width * 4 bytes apart) and runs
// the named filter; with singleBuffer 0 the source is first copied into the destination.
// Does nothing when either picture is missing or the size is not positive.
void runFilterOnBuffers(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const char* name,
                        int32_t singleBuffer, const FilterArgs& args, const FilterHost& host = {});

// The same on the page's working buffers, with the current layer, the page mask and the
// brush colour reachable; does nothing when either 32-bit working buffer is absent.
void runFilterOnPage(const char* name, int32_t singleBuffer, const FilterArgs& args);

// The blur of a brush tip (width x height RGBA32): "Value Blur" with s2 = (100 - shapeBlur)
// / 100 over copy, a duplicate of source.
void blurTip(const uint8_t* source, uint8_t* copy, int32_t width, int32_t height, int32_t shapeBlur);

// The filters, by family.
// Smoothing and cleaning (filters_smoothing.cpp).
void antiAlias(FilterParams& p);
void adaptiveBlur(FilterParams& p);
void lineArtCleaner(FilterParams& p);
void detailBlur(FilterParams& p);
void valueBlur(FilterParams& p);
void noiseReduction(FilterParams& p);
void noiseReductionRGB(FilterParams& p);
// Tone and colour (filters_tone.cpp).
void basicThreshold(FilterParams& p);
void adjustLab(FilterParams& p);
void hyperContrast(FilterParams& p);
void grayscale(FilterParams& p);
void invert(FilterParams& p);
void channel(FilterParams& p);
void clampChannels(FilterParams& p);
// Layout: relief, ramps, rings, reflections, vignettes and the detail mask
// (filters_layout.cpp).
void basRelief(FilterParams& p);
void vignette(FilterParams& p);
void reflection(FilterParams& p);
void fader(FilterParams& p);
void borderize(FilterParams& p);
void maskDetail(FilterParams& p);

}  // namespace rvl
