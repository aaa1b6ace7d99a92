// Imaging library: rectangles and ellipses drawn on packed pictures.
//
// Pictures of 1, 3 or 4 bytes per pixel, changed in place. A colour is packed with byte n
// for channel n (red | green << 8 | blue << 16 | alpha << 24; a grey picture takes the
// low byte). Shapes are clipped to the picture: a shape wholly outside draws nothing and
// succeeds. Opacity blends every channel, alpha too, as the overlay does: with
// weight = round(opacity × 65536), channel = (colour × weight + channel × (65536 − weight)
// + 32768) >> 16; opacity 1 or more sets the colour, 0 or less draws nothing, NaN is a
// bad argument. Every call returns non-zero on success and 0, touching nothing, for a bad
// picture or argument.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Fills the rectangle from (left, top) to (right, bottom), both corners included, with
// colour. A rectangle whose right is left of its left (or bottom above its top) is empty.
uint32_t IS40_FillSolidRect(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                            uint32_t pitch, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, uint32_t colour) noexcept;

// Blends colour by opacity over the rectangle rect = {left, top, right, bottom} (corners
// included, as IS40_FillSolidRect). mode is reserved (0).
uint32_t IS3FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch,
                                       const int32_t rect[4], uint32_t colour, double opacity,
                                       uint32_t mode) noexcept;

// Draws the ellipse centred on pixel (centreX, centreY) with radii radiusX and radiusY
// (at least 1 each). Pixel (x, y) lies inside when
// (x − centreX)² / radiusX² + (y − centreY)² / radiusY² ≤ 1, tested exactly.
// fill non-zero fills the ellipse; fill 0 draws its outline: the pixels inside it and not
// inside the ellipse of both radii reduced by outlineWidth (0 counts as 1), a filled
// ellipse when that leaves a radius below 1. opacity blends as described above. reserved
// and mode are accepted and ignored (callers pass 0, and mode 0 or 2): edges are never
// smoothed.
uint32_t IS40_DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t bytesPerPixel, uint32_t pitch, uint32_t colour,
                                 int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                                 uint32_t fill, double opacity, uint32_t outlineWidth,
                                 uint32_t reserved, uint32_t mode) noexcept;
// The same ellipse under the version-3 name.
uint32_t IS3DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t bytesPerPixel, uint32_t pitch, uint32_t colour,
                               int32_t centreX, int32_t centreY, int32_t radiusX, int32_t radiusY,
                               uint32_t fill, double opacity, uint32_t outlineWidth,
                               uint32_t reserved, uint32_t mode) noexcept;

}  // namespace rvl::imaging
