// The built-in filter frame: the parameter record, the name table and the two entry
// points (the page's working buffers, or a caller's pair of pictures such as a brush tip).
#include <algorithm>
#include <cstring>

#include "brush/brush.h"
#include "effects/filters.h"
#include "effects/ipl.h"
#include "page/layer_load.h"
#include "page/page.h"
#include "page/pixel_convert.h"
#include "ravelin.h"

namespace rvl {

// runFilterOnBuffers rewrites every field before each run, so nothing from an earlier run carries
// over; runFilter alone uses the record as it stands.
FilterParams filterParams{};

// The loop in runFilter does not stop at a match, so a name listed twice would run both filters;
// here each name appears once.
const BuiltInFilter kBuiltInFilters[20] = {
    {"Anti Alias", antiAlias},
    {"Adaptive Blur", adaptiveBlur},
    {"Line Art Cleaner", lineArtCleaner},
    {"Basic Threshold", basicThreshold},
    {"Adjust Lab", adjustLab},
    {"Detail Blur", detailBlur},
    {"Value Blur", valueBlur},
    {"Noise Reduction", noiseReduction},
    {"Noise Reduction RGB", noiseReductionRGB},
    {"Hyper Contrast", hyperContrast},
    {"Bas Relief", basRelief},
    {"Grayscale", grayscale},
    {"Invert", invert},
    {"Vignette", vignette},
    {"Channel", channel},
    {"Reflection", reflection},
    {"Fader", fader},
    {"Borderize", borderize},
    {"Clamp", clampChannels},
    {"Mask Detail", maskDetail},
};

namespace {
bool referenceFilters = false;
}  // namespace

// A null name returns at once, and a name that matches no entry runs nothing. fasterFilter returns
// the reference function itself when it has no faster form.
void runFilter(const char* name) {
  if (!name) return;
  for (const BuiltInFilter& filter : kBuiltInFilters)
    if (std::strcmp(name, filter.name) == 0) (referenceFilters ? filter.run : fasterFilter(filter.run))(filterParams);
}

namespace testing {
void useReferenceFilters(bool reference) { referenceFilters = reference; }
}  // namespace testing

void runFilterOnBuffers(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, const char* name,
                        int32_t singleBuffer, const FilterArgs& args, const FilterHost& host) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  FilterParams& p = filterParams;
  double* sliders[6] = {&p.s1, &p.s2, &p.s3, &p.s4, &p.s5, &p.s6};
  // Sliders arrive as 0..1000, so 500 becomes 0.5; values outside that range are scaled but not
  // clamped.
  for (int i = 0; i < 6; ++i) *sliders[i] = args.slider[i] * 0.001;
  p.int1 = args.int1;
  p.int2 = args.int2;
  uint8_t* flags[6] = {&p.flag1, &p.flag2, &p.flag3, &p.flag4, &p.flag5, &p.flag6};
  // The cast keeps only the low byte, so 257 becomes 1 and counts as on.
  for (int i = 0; i < 6; ++i) *flags[i] = uint8_t(args.flag[i]);
  p.red = args.red * kByteToUnit;
  p.green = args.green * kByteToUnit;
  p.blue = args.blue * kByteToUnit;
  p.width = width;
  p.height = height;
  p.stride = width * 4;
  p.x0 = 0;
  p.y0 = 0;
  p.x1 = width - 1;
  p.y1 = height - 1;
  // The filters only read through src; it is never written.
  p.src = const_cast<uint8_t*>(src);
  p.dst = dst;
  p.singleBuffer = uint8_t(singleBuffer);
  p.host = host;
  // With two separate pictures and singleBuffer 0, dst starts as a copy of src, so pixels a filter
  // skips, such as borders, keep their source values. When src and dst are the same buffer, or
  // singleBuffer is set, no copy is made and the filter reads dst as it is.
  if (!p.singleBuffer && src != dst) std::memcpy(dst, src, size_t(width) * size_t(height) * 4);
  runFilter(name);
}

namespace {

void writeCurrentLayer(const uint8_t* rgba, int32_t stride) {
  const LayerSlot* slot = currentSlot();
  if (slot) loadRGBA32Layer(rgba, stride, page.currentLayerIndex, 0, 0, slot->width, slot->height, true);
}

bool currentLayerExtents(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (!currentSlot()) return false;
  RVL_FindDataExtentsLayer(page.currentLayerIndex, left, top, right, bottom);
  return true;
}

}  // namespace

void runFilterOnPage(const char* name, int32_t singleBuffer, const FilterArgs& args) {
  uint8_t* src = iplSrc32();
  uint8_t* dst = iplDst32();
  if (!src || !dst) return;
  FilterHost host;
  host.writeLayer = writeCurrentLayer;
  host.layerExtents = currentLayerExtents;
  host.mask = page.mask;
  // Dropping the low 8 bits and scaling by 1/255 maps 65535 to 255 and then to 1.0.
  host.brushRed = (brush.brushColour[0] >> 8) * kByteToUnit;
  host.brushGreen = (brush.brushColour[1] >> 8) * kByteToUnit;
  host.brushBlue = (brush.brushColour[2] >> 8) * kByteToUnit;
  runFilterOnBuffers(src, dst, page.pageWidth, page.pageHeight, name, singleBuffer, args, host);
}

}  // namespace rvl

namespace rvl {

void blurTip(const uint8_t* source, uint8_t* copy, int32_t width, int32_t height, int32_t shapeBlur) {
  // s2 = (100 - shapeBlur) / 100: a larger blur smears more. A factor of 0 would switch
  // the smear off altogether, so the largest blur smears as much as 99 does.
  FilterArgs args;
  // For example, shapeBlur 30 gives 700, so s2 is 0.7; shapeBlur 100 or more gives 10, so s2 is
  // 0.01.
  args.slider[1] = std::max(100 - shapeBlur, 1) * 10;
  // With singleBuffer 1 nothing is copied and the filter reads and writes copy, so copy must
  // already hold the tip. The default host gives no layer, mask or brush colour.
  runFilterOnBuffers(source, copy, width, height, "Value Blur", 1, args);
}

}  // namespace rvl
