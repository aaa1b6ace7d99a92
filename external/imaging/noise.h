// Imaging library: added noise and the removal of small defects (speckles, dust and
// scratches, the comb of interlaced video rows).
//
// The noise calls work in place on the channels a channel mask selects (see effects.h):
// every selected channel c becomes c + n rounded half up and clamped to 0..255, where n
// is drawn for that pixel and channel (for the whole pixel when monochrome is non-zero:
// one n for all its selected channels). amount is the noise's scale in thousandths of a
// level (amount 10000: 10 levels), taken as at most 255000; mean shifts n by mean
// thousandths of a level. A negative, NaN or infinite amount or mean, a mask above 15 or
// a bad view fail with 0 and touch nothing.
//
// The numbers come from the library's generator, one per thread: ISE3SetNoiseSeed seeds
// it, and each noise call draws its key from it (so two calls in a row differ). The value
// of pixel i and channel c is a hash of the key and i, so the result does not depend on
// how the rows are shared out between threads.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Seeds the calling thread's noise generator. Returns non-zero.
uint32_t ISE3SetNoiseSeed(uint32_t seed) noexcept;

// Gaussian noise: n = mean + scale × z, z of the standard normal distribution.
// reserved must be 0.
uint32_t ISE3AddGaussianNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, double amount, double mean, uint32_t reserved,
                              uint32_t monochrome, uint32_t channelMask) noexcept;
// Uniform noise: n = mean + scale × u, u uniform over −1 .. 1. reserved must be 0.
uint32_t ISE3AddUniformNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                             uint32_t pitch, double amount, double mean, uint32_t reserved,
                             uint32_t monochrome, uint32_t channelMask) noexcept;
// Negative exponential noise, centred: n = scale × (e − 1), e of the exponential
// distribution of mean 1 (so the picture keeps its mean away from the clamps).
uint32_t ISE3AddNegativeExpNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double amount, uint32_t monochrome,
                                 uint32_t channelMask) noexcept;
// Rayleigh noise, centred: n = scale × (q − sqrt(pi / 2)), q of the Rayleigh distribution
// of parameter 1.
uint32_t ISE3AddRayleighNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, double amount, uint32_t monochrome,
                              uint32_t channelMask) noexcept;

// Despeckle, in place: a selected channel that lies strictly above the largest or below
// the smallest of its 8 neighbours (an isolated speckle) becomes the median of its 3 × 3
// window; every other value stays. Edges mirror (the neighbour beyond an edge is the one
// on its inner side), so border pixels have genuine neighbours. 1, 3 or 4 bytes per
// pixel; a mask above 15 or a bad view fails.
uint32_t IS3DespeckleImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t channelMask) noexcept;

// Dust and scratches, src into dst (same size, 1, 3 or 4 bytes per pixel, no overlap):
// m is the median of the (2r + 1)² window (r = radius, at least 1, at most max(w, h) and
// 100); a selected channel c that differs from its m by more than threshold (taken in
// 0..255) becomes c + amount × (m − c), rounded, amount taken in 0..1; the others keep c.
// A negative radius, NaN amount, mask above 15 or bad view fails.
uint32_t ISE3DustAndScratches(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                              uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                              int32_t radius, int32_t threshold, double amount,
                              uint32_t channelMask) noexcept;

// Deinterlace, in place: the rows of one field are rebuilt from the other. mode bit 0
// rebuilds the odd rows (1, 3, ...), bit 1 the even rows (exactly one of the two); with
// bit 2 a rebuilt row is the mean of the rows above and below it (rounded up), else a
// copy of the row above (below for the top row); a row with one neighbour copies it.
// 1, 3 or 4 bytes per pixel; another mode or a bad view fails.
uint32_t IS3Deinterlace(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, uint32_t mode) noexcept;

}  // namespace rvl::imaging
