// Imaging library: tone, colour and histogram adjustments of packed pictures, in place
// (the watercolour tint writes a second buffer).
//
// Pictures are RGB24 (bytesPerPixel 3) or RGBA32 (4) unless a call says otherwise. Every
// call returns non-zero on success and 0, touching nothing, for a null buffer, a size
// below 1 or above 2^31 − 1, a pitch smaller than width × bytes per pixel, an unsupported
// bytes-per-pixel value, a channel mask above 15, a mode the call does not know, or a
// strength that is NaN (or out of its range where the call says so). Strengths outside
// their documented range are otherwise clamped into it. Arguments named mode or flags
// that a call does not describe are reserved: any value is accepted and ignored.
//
// Channel masks. The calls that take a channelMask process the channels whose bits are
// set: bit 0 (1) the first byte of a pixel (red), bit 1 (2) green, bit 2 (4) blue,
// bit 3 (8) the fourth byte (alpha). A mask of 0 means the colour channels only (7):
// alpha is kept. Bits for channels the picture does not have (alpha of RGB24) are
// ignored. Calls without a channel mask change the colour channels and keep alpha.
//
// Results. Every computed value is rounded to the nearest byte, halves upwards, and
// clamped to 0..255. Brightness, where a call uses it, is the byte
// (77 R + 150 G + 29 B + 128) >> 8, the grey of IS3ImageToGrayScale8Bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvl::imaging {

// ---- tone (tone.cpp): one 256-entry table per channel, applied row by row ----

// Brightness and contrast, each -1..1 (0 leaves the picture), on the colour channels:
// v = x × (1 + brightness) for brightness < 0, else x + (1 − x) × brightness (x = byte /
// 255), then (v − 0.5) × tan((contrast + 1) × π / 4) + 0.5. mode is reserved (1).
uint32_t IS3AdjustBrightnessContrast(uint8_t* image, uint32_t width, uint32_t height,
                                     uint32_t bytesPerPixel, uint32_t pitch, double brightness,
                                     double contrast, uint32_t mode);

// Gamma correction of the colour channels: 255 × (byte / 255)^(1 / gamma); gamma above 1
// lightens, 1 leaves the picture; gamma must be a finite value above 0.
uint32_t IS3AdjustGamma(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, double gamma, uint32_t mode);

// Maps channel c through table c (256 entries) for each non-null table; channels of null
// tables are kept (table 3, alpha, is not used for RGB24).
uint32_t IS40_ApplyLUTsToImage(uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t bytesPerPixel, uint32_t pitch, const uint8_t* table0,
                               const uint8_t* table1, const uint8_t* table2, const uint8_t* table3,
                               uint32_t mode);

// Per channel in the mask: values below low become 0, else values above high become 255,
// the rest are kept (low above high: values between high and low become 0).
uint32_t ISE3ThresholdFilter(uint8_t* image, uint32_t width, uint32_t height,
                             uint32_t bytesPerPixel, uint32_t pitch, int32_t low, int32_t high,
                             uint32_t channelMask);

// Negative of the colour channels: 255 − v; alpha kept.
uint32_t ISE3InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                         uint32_t pitch, uint32_t mode);

// 255 − v on the channels of the mask (0: the colour channels).
uint32_t ISE40_InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t channelMask);

// Four levels per channel of an RGB24 picture: v becomes (v >> 6) × 85, one of 0, 85,
// 170, 255.
uint32_t ISE3PosterizeRGB(uint8_t* rgb, uint32_t width, uint32_t height, uint32_t pitch,
                          uint32_t mode);

// Solarize of the colour channels: v of 128 or more becomes 255 − v, lower v is kept.
uint32_t ISE3SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t mode);

// ---- histograms (histogram.cpp): one pass to count, one table pass to apply ----

// Equalizes the brightness histogram into low..high (bytes, clamped; low above high
// inverts): brightness b maps to low + (high − low) × (cdf(b) − cdf(bMin)) / (N − cdf(bMin))
// (N pixels, bMin the darkest brightness present), and that one table is applied to every
// channel in the mask, so the channels keep their order and the hue its sector. A picture
// of one brightness is kept.
uint32_t IS40_BrightnessHistogramEqualizeImage(uint8_t* image, uint32_t width, uint32_t height,
                                               uint32_t bytesPerPixel, uint32_t pitch, int32_t low,
                                               int32_t high, uint32_t channelMask);

// The same equalization per channel in the mask, each by its own histogram; a channel of
// one value is kept.
uint32_t IS40_HistogramEqualizeImage(uint8_t* image, uint32_t width, uint32_t height,
                                     uint32_t bytesPerPixel, uint32_t pitch, int32_t low,
                                     int32_t high, uint32_t channelMask);

// Stretches the brightness range onto 0..255 after clipping lowPercent and highPercent
// (0..100 each) of the pixels at the dark and the light end (see toneStretchBounds): b maps to
// (b − lo) × 255 / (hi − lo), and that one table is applied to every channel in the mask.
// Kept when hi ≤ lo. flags is reserved (0).
uint32_t IS40_BrightnessHistogramStretchImage(uint8_t* image, uint32_t width, uint32_t height,
                                              uint32_t bytesPerPixel, uint32_t pitch,
                                              double lowPercent, double highPercent, uint32_t flags,
                                              uint32_t channelMask);

// The same stretch per channel in the mask, each by its own histogram.
uint32_t IS40_HistogramStretchImage(uint8_t* image, uint32_t width, uint32_t height,
                                    uint32_t bytesPerPixel, uint32_t pitch, double lowPercent,
                                    double highPercent, uint32_t flags, uint32_t channelMask);

// ---- colour (colour_adjust.cpp) ----

// Stretches the HSL lightness L = (max + min) / 510 over 0..1 after clipping lowPercent and
// highPercent of the pixels at each end (511 bins of max + min, see toneStretchBounds); hue and
// saturation kept. Kept when hi ≤ lo.
uint32_t IS3BrightnessHistogramStretchImageInHSL(uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t bytesPerPixel, uint32_t pitch,
                                                 double lowPercent, double highPercent,
                                                 uint32_t mode);

// Colour balance: each shift -50..50 moves its channel by shift % of 255 weighted by the
// pixel's HSL lightness L (shadows max(0, min(1, (0.333 − L) / 0.25 + 0.5)), highlights
// max(0, min(1, (L − 0.667) / 0.25 + 0.5)), midtones the product of the two complementary
// ramps; the three weights sum to 1); then luminosity -50..50 adds luminosity / 100 to
// the lightness, hue and saturation kept.
uint32_t ISE40_AdjustImageColorBalance(uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch, int32_t shadowRed,
                                       int32_t shadowGreen, int32_t shadowBlue, int32_t midRed,
                                       int32_t midGreen, int32_t midBlue, int32_t highRed,
                                       int32_t highGreen, int32_t highBlue, int32_t luminosity,
                                       uint32_t mode);

// Saturation: every colour channel c becomes g + factor × (c − g), g = (77 R + 150 G +
// 29 B) / 256 unrounded; 1 keeps, 0 gives grey, negative values invert the saturation
// through grey. factor must be finite.
uint32_t IS3ModifyImageSaturation(uint8_t* image, uint32_t width, uint32_t height,
                                  uint32_t bytesPerPixel, uint32_t pitch, double factor);

// Duotone: brightness b onto the ramp black (0) → colour (128) → white (255), colour
// packed red | green << 8 | blue << 16 (the top byte ignored).
uint32_t ISE3DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                          uint32_t pitch, uint32_t colour, uint32_t mode);

// Rotates the hue by hueShift degrees (any value, taken modulo 360; -180..180 is the
// useful range); the largest and smallest channel of every pixel are kept.
uint32_t ISE3AdjustTint(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, int32_t hueShift, uint32_t mode);

// Watercolour tint of RGB24 src into RGB24 dst (dst may be src, but must not overlap it
// otherwise). amount 0..1: a wash towards the paper, c + (paper − c) × amount / 2. mode
// bit 1 (1): warm paper (255, 240, 215) instead of white; bit 2 (2): vivid pigment, the
// saturation raised by 1 + amount (as IS3ModifyImageSaturation) before the wash. Other
// mode bits are refused.
uint32_t ISE3WatercolorTintRGB(const uint8_t* src, uint32_t width, uint32_t height,
                               uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, double amount,
                               uint32_t mode);

// ---- rules the tone calls share ----

// The brightness of a colour, 0..255.
constexpr uint32_t toneBrightness(uint32_t red, uint32_t green, uint32_t blue) {
  return (77u * red + 150u * green + 29u * blue + 128u) >> 8;
}

// A computed value as a byte: rounded to the nearest, halves upwards, clamped to 0..255
// (NaN gives 0).
uint8_t toneByte(double value);

// The channels a channel mask selects in a picture of bytesPerPixel bytes, as a mask.
constexpr uint32_t toneChannels(uint32_t channelMask, uint32_t bytesPerPixel) {
  const uint32_t present = (1u << (bytesPerPixel < 4 ? bytesPerPixel : 4)) - 1u;
  return (channelMask == 0 ? 7u : channelMask) & present;
}

// The stretch range of a histogram of bins entries holding total pixels: clipping
// floor(total × lowPercent / 100) pixels at the dark end and floor(total × highPercent /
// 100) at the light end, lo is the smallest bin with more than the low clip at or below
// it and hi the largest with more than the high clip at or above it. Percentages are
// clamped to 0..100. False, and the picture to be kept, when hi ≤ lo.
bool toneStretchBounds(const uint64_t* histogram, size_t bins, uint64_t total, double lowPercent,
                       double highPercent, int32_t& lo, int32_t& hi);

}  // namespace rvl::imaging
