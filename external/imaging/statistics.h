// Imaging library: the statistical filters. Each pixel's selected channels become a
// statistic of the (2r + 1) × (2r + 1) window around it, every channel on its own, edges
// repeating the border pixel.
//
// Arguments, the same for every call: src, width, height, dst, bytesPerPixel (1, 3 or 4),
// srcPitch, dstPitch, radius, channelMask (see effects.h; the other channels are copied
// from src). dst must not overlap src. r = radius taken as at least 1 (radius 0 filters
// 3 × 3 like radius 1) and at most max(width, height) and kMaxStatisticsRadius. A negative
// radius, a mask above 15, overlapping or bad views fail with 0 and touch nothing.
#pragma once

#include <cstdint>

namespace rvl::imaging {

inline constexpr int32_t kMaxStatisticsRadius = 100;

// The mean, rounded to the nearest byte.
uint32_t ISE3ArithmeticMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                  uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                  int32_t radius, uint32_t channelMask) noexcept;
// The geometric mean of c + 1, less 1: exp(mean of ln(c + 1)) − 1, rounded (the offset
// keeps one black pixel from blackening its whole window).
uint32_t ISE3GeometricMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                 uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                 int32_t radius, uint32_t channelMask) noexcept;
// The harmonic mean of c + 1, less 1: n / (sum of 1 / (c + 1)) − 1, rounded.
uint32_t ISE3HarmonicMeanFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                                uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                                int32_t radius, uint32_t channelMask) noexcept;
// The largest value.
uint32_t ISE3MaximumFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                           uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                           int32_t radius, uint32_t channelMask) noexcept;
// The smallest value.
uint32_t ISE3MinimumFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                           uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                           int32_t radius, uint32_t channelMask) noexcept;
// The midpoint: (smallest + largest + 1) / 2, rounded down.
uint32_t ISE3MidpointFilter(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                            uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                            int32_t radius, uint32_t channelMask) noexcept;
// The median.
uint32_t ISE3MedianCutImage(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                            uint32_t bytesPerPixel, uint32_t srcPitch, uint32_t dstPitch,
                            int32_t radius, uint32_t channelMask) noexcept;

}  // namespace rvl::imaging
