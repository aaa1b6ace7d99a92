// Colour adjustments and warps the host calls directly and the effect catalogue uses.
#pragma once

#include <cstdint>

namespace rvl {

// Hue (degrees), saturation and lightness (percent) shifts of width x height RGBA32
// pixels in place; alpha kept.
void hslAdjust(uint8_t* rgba, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t lightnessShift);
// The same in HSV; greys stay grey, only their value moves.
void hsvAdjust(uint8_t* rgba, int32_t width, int32_t height, int32_t hueShift, int32_t saturationShift,
               int32_t valueShift);

// Sharpen, contrast and saturation of the current layer, each step written back masked.
// 0 when the saturation step fails, else 1.
int32_t photoPop(int32_t contrastSlider, double saturation, int32_t extraContrast);

// The current layer displaced by the grey of the bump map the effect script at path
// renders (tiled over the page); the working source is used as it stands (premultiplied
// by the caller). Nothing changes when the script cannot be loaded.
void displacementBump(const char* path, double strength, uint32_t fillColour);

// Blurs a width x height RGB24 buffer in place (radius parameter div 5, amount percent).
void blurMoreBufferRGB24(uint8_t* buffer, int32_t width, int32_t height, int32_t radius, int32_t amount);

// Pushes the working source's content at (x1, y1) towards (x2, y2) into the layer.
void warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace rvl
