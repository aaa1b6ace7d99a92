// Imaging library: effects on packed pictures (blurs along paths and over windows, edge-
// preserving smoothing, sharpening, the contrast mask).
//
// Channel masks. The calls that end in a channel mask work on the channels it selects and
// copy the others from the source: bit n selects byte n of a pixel (bit 0 red or grey,
// bit 3 alpha), bits past the pixel's bytes are ignored, and 0 selects the colour
// channels (every byte but the fourth). Callers pass 15 (all) and 7 (colours only); a
// mask above 15 is a bad argument.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// The byte positions (bit n: byte n) a channel mask selects in a pixel of bytesPerPixel
// bytes (1..4); see above. The mask must be at most 15.
inline uint32_t selectedChannels(uint32_t channelMask, uint32_t bytesPerPixel) {
  const uint32_t bytes = (1u << bytesPerPixel) - 1;
  return (channelMask == 0 ? 7u : channelMask) & bytes;
}

// Blurs src into dst (same size and format; dst may be src). bytesPerPixel 1, 3 or 4.
// strength 1..1000 sets the radius: a Gaussian of sigma strength / 50 pixels (strength
// 100 gives sigma 2). mode is reserved (1). Non-zero on success.
uint32_t IS3BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                      uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t strength,
                      uint32_t mode);

// Gaussian blur of src into dst (same size and format, 1, 3 or 4 bytes per pixel; dst may
// be src, with the same pitch) of sigma = radius pixels, edges repeating the border pixel.
// radius must be above 0 and finite; it is taken as at most 2 × max(width, height) (and at
// most 65536). Below sigma 8 the Gaussian is sampled exactly; from 8 on three box filters
// of the same variance stand in for it. Channels outside channelMask are copied from src.
uint32_t IS40_GaussianBlurImage(const uint8_t* src, uint32_t width, uint32_t height,
                                uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst,
                                uint32_t dstPitch, double radius, uint32_t channelMask) noexcept;

// Sharpens src into dst (same size, 3 or 4 bytes per pixel; dst may be src, with the same
// pitch) with a 3 × 3 kernel: every selected channel c becomes
// c + amount / 25 × (c − mean of its 8 neighbours), rounded half away from zero and
// clamped to 0..255, edges repeating the border pixel. amount 0..100; 0 copies.
uint32_t IS3SharpenImage(const uint8_t* src, uint32_t width, uint32_t height,
                         uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                         int32_t amount, uint32_t channelMask) noexcept;

// Box blur of src into dst (same size, 1, 3 or 4 bytes per pixel; dst must not overlap
// src), mixed with the original: every selected channel becomes
// round(c + amount × (box − c)), where box is the mean of the (2r + 1) × (2r + 1) pixels
// around it (edges repeating the border pixel) and r = max(1, radius): radius 0 blurs
// 3 × 3 as radius 1 does. A radius above max(width, height) (or 2^20) is taken as that
// bound. amount is clamped to 0..1 (0 copies). Note the order: dst before bytesPerPixel.
uint32_t ISE3BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                       uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch, int32_t radius,
                       double amount, uint32_t channelMask) noexcept;
// The same blur under the version-4 name.
uint32_t ISE40_BlurImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                         uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                         int32_t radius, double amount, uint32_t channelMask) noexcept;

// The contrast mask, in place (1, 3 or 4 bytes per pixel; alpha untouched): a grey copy
// of the picture ((77 R + 150 G + 29 B + 128) >> 8) is inverted and Gaussian-blurred with
// sigma = strength pixels (above 0, finite, at most 2 × max(width, height)), then blended
// over every colour channel so that shadows lighten and highlights darken. flag 0 blends
// with soft light ((1 − 2b) a² + 2 b a, a the channel and b the mask, both 0..1), flag 1
// with overlay (2 a b below a = 0.5, 1 − 2 (1 − a)(1 − b) from there), the stronger of the
// two. mode is reserved (0).
uint32_t ISE40_ContrastMaskImage(uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t bytesPerPixel, uint32_t pitch, uint32_t flag,
                                 double strength, uint32_t mode) noexcept;

// Sharpening with a box: every selected channel becomes round(c + amount × (c − box)),
// clamped to 0..255, box the exact mean of the (2r + 1)² pixels around c as in
// ISE3BlurImage (r = max(1, radius), at most max(width, height) and 2^20), amount taken
// in 0..1 (0 copies). 1, 3 or 4 bytes per pixel; dst must not overlap src.
uint32_t ISE3SharpenImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                          uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                          int32_t radius, double amount, uint32_t channelMask) noexcept;

// Unsharp mask of src into dst (same size, 1, 3 or 4 bytes per pixel, no overlap): b is
// the Gaussian blur of sigma = radius (at most 2 × max(width, height)) of every channel,
// in bytes: below sigma 8 OpenCV's GaussianBlur on the bytes, from there the three-box
// cascade of IS40_GaussianBlurImage. A selected channel c whose difference d = c − b is
// larger than threshold in size (threshold taken in 0..255) becomes round(c + amount × d),
// clamped; the others keep c. amount is taken in 0..5; a radius of 0 or less blurs
// nothing, so dst is a copy. A NaN amount or radius, a mask above 15 or a bad view fails.
uint32_t IS3UnsharpMaskImage(const uint8_t* src, uint32_t width, uint32_t height,
                             uint32_t bytesPerPixel, uint32_t srcPitch, uint8_t* dst,
                             uint32_t dstPitch, int32_t threshold, double amount, double radius,
                             uint32_t channelMask) noexcept;

// The kinds of ISE3MotionBlur.
inline constexpr uint32_t kMotionLinear = 0;  // along a straight line
inline constexpr uint32_t kMotionSpin = 1;    // along circles around the centre
inline constexpr uint32_t kMotionZoom = 2;    // along rays from the centre

// Motion blur of src into dst (same size, 1, 3 or 4 bytes per pixel, no overlap; note the
// order: pitches before bytesPerPixel). Every pixel becomes the mean of the source along
// a path through it, sampled with bilinear interpolation, edges repeating the border
// pixel. The path depends on kind:
//  - linear: a segment of length pixels at angle degrees (0 to the right, counter-
//    clockwise on screen); length taken as at most 2 × max(width, height) and 256;
//  - spin: an arc of length degrees around the picture's centre (at most 360);
//  - zoom: a ray towards and away from the centre over which the distance from the centre
//    changes by length percent (at most 1000), the samples spread evenly over the
//    logarithm of that distance.
// trail (taken in 0..100) moves the path behind the pixel: 0 centres it on the pixel, 100
// puts it wholly behind (back along the angle, counter-clockwise on screen, or towards
// the centre). Spin and zoom take 2^p samples a pass of doubling apart (p passes, the
// samples at most a pixel apart at the corners, p at most 12), each pass rounded to bytes.
// length 0 copies. A negative, NaN or infinite length, a NaN or infinite angle, a kind
// above 2 or a bad view fails.
uint32_t ISE3MotionBlur(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                        uint8_t* dst, uint32_t dstPitch, uint32_t bytesPerPixel, double angle,
                        double length, int32_t trail, uint32_t kind) noexcept;

// The options of ISE40_BilateralFilterImage: a channel mask in the low four bits, and
// kBilateralByLuma to weigh every channel of a pixel by its luma rather than each channel
// by itself.
inline constexpr uint32_t kBilateralByLuma = 128;

// Edge-preserving smoothing (a bilateral filter with a flat window) of src into dst (same
// size, 1, 3 or 4 bytes per pixel, no overlap): every selected channel becomes the mean
// of the (2r + 1)² pixels around it (edges repeated), each weighed by
// round(255 × exp(−d² / (2 sigma²))), d the difference of guide values between that pixel
// and the centre: the channel itself, or with kBilateralByLuma the luma
// (77 R + 150 G + 29 B + 128) >> 8 of 3- and 4-byte pixels. The cost does not grow with
// the radius: the guide's range is cut into levels about sigma apart (at most 64), the
// filter is exact at the levels and interpolated between them, within about three levels
// of the direct sum. Where a difference of one level already weighs nothing (sigma below
// about 0.28) the picture is copied, which is the exact result. r = radius, at least 1
// and at most 100 and max(width, height); sigma in levels (taken as at most 255).
// reserved must be 0. A negative radius, sigma not above 0 or NaN, other option bits, or
// a bad view fails.
uint32_t ISE40_BilateralFilterImage(const uint8_t* src, uint32_t width, uint32_t height,
                                    uint32_t srcPitch, uint32_t bytesPerPixel, uint8_t* dst,
                                    uint32_t dstPitch, int32_t radius, uint32_t reserved,
                                    double sigma, uint32_t options) noexcept;

}  // namespace rvl::imaging
