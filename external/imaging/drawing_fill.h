// Imaging library: the antialiased filled ellipse and the colour gradients.
//
// Pictures of 3 or 4 bytes per pixel (red, green, blue[, alpha]), changed in place;
// pixel (x, y) has its centre at the point (x, y). These calls take their colours in the
// byte order of the desktop system's 32-bit bitmaps: blue | green << 8 | red << 16 |
// alpha << 24, and write them as the picture's red, green, blue and alpha. Opacity blends
// every channel, alpha too, as the other drawing calls do: with weight w (65536 = 1),
// channel = (colour × w + channel × (65536 − w) + 32768) >> 16; opacity 1 or more sets the
// colour, 0 or less draws nothing, NaN is a bad argument. Every call returns non-zero on
// success and 0, touching nothing, for a bad picture or argument.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Fills the ellipse about pixel (centreX, centreY) with radii radiusX and radiusY (at
// least 1 each) with smooth edges: a pixel's weight is its coverage times the opacity,
// the coverage clamp(0.5 − d, 0, 1) of its centre's signed distance d to the rim in
// pixels, taken to first order (g / |∇g| with g = (dx / rx)² + (dy / ry)² − 1). Pixels at
// least half a pixel inside are set, pixels more than half a pixel outside untouched.
uint32_t IS40_FillSmoothEllipse(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                uint32_t pitch, uint32_t colour, int32_t centreX, int32_t centreY,
                                int32_t radiusX, int32_t radiusY, double opacity) noexcept;

// Gradient stops: count colours (1..kMaxGradientStops) at positions in percent along the
// gradient, finite and never decreasing. A point at position t takes the first stop's
// colour up to the first position, the last stop's from the last position on, and in
// between the two stops around it mixed linearly, each channel rounded to the nearest
// (through a table of kGradientSteps + 1 colours over the positions' range).
inline constexpr uint32_t kMaxGradientStops = 256;
inline constexpr uint32_t kGradientSteps = 8192;

// Linear gradient: t = 100 × ((p − p0) · (p1 − p0)) / |p1 − p0|², so stops at 0 and 100
// sit on p0 and p1 and lines across the axis keep one colour. p0 equal to p1 (or a
// coordinate that is not finite) is a bad argument. extend is accepted and ignored
// (callers pass 1): beyond the ends the end colours continue.
uint32_t IS40_FillLinearGradient(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double x0, double y0, double x1, double y1,
                                 const uint32_t* stops, const double* positions, uint32_t count,
                                 uint32_t extend, double opacity, uint32_t mode) noexcept;

// Radial gradient about (centreX, centreY): t = 100 × distance / radius. A radius that is
// not above 0 or not finite is a bad argument. extend and mode as for the linear fill.
uint32_t IS40_FillRadialGradient(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                 uint32_t pitch, double radius, double centreX, double centreY,
                                 const uint32_t* stops, const double* positions, uint32_t count,
                                 uint32_t extend, double opacity, uint32_t mode) noexcept;

}  // namespace rvl::imaging
