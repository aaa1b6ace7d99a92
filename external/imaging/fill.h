// Imaging library: flood fill, colour-match masks and colour replacement on packed
// pictures of 1, 3 or 4 bytes per pixel.
//
// Colours are packed with byte n for channel n (red | green << 8 | blue << 16; a grey
// picture takes the low byte). The colour channels are channel 0 of a grey picture and
// channels 0..2 (red, green, blue) of RGB24 and RGBA32; alpha is never part of a colour.
//
// Distance: a pixel is within tolerance T of a reference when the sum of the squared
// differences of the compared channels is at most T. For colours that is the squared RGB
// distance dr² + dg² + db², so T runs from 0 (the exact colour) to 3 × 255² = 195075
// (every colour); a caller's percentage p of the way (0..1) is the tolerance p × 195075.
//
// Regions are 4-connected: a pixel joins through its left, right, upper or lower
// neighbour, never corner to corner. The fills are scanline fills driven by an explicit
// work list of runs (no recursion, so no depth of picture can exhaust a stack): a run is
// painted the moment it is found and listed once, to look at the rows above and below it
// later; the row it came from is looked at only where the run reaches past its parent.
// The list therefore never holds more entries than the region has runs, at most
// height × ⌈width / 2⌉, and grows from the library's allocator as it needs to.
//
// Every call returns non-zero on success and 0, touching nothing, for a bad picture or
// argument. A call that runs out of memory half way fails with kOutOfMemory and may leave
// the picture partly filled.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// The largest tolerance that still tells colours apart: 3 × 255².
inline constexpr uint32_t kWholeColourRange = 195075;

// Paints the 4-connected region of (x, y) whose colours lie within tolerance of the colour
// of (x, y) with colour: fill 1 paints the colour channels and keeps alpha, fill 2 also
// makes the region's pixels of an RGBA32 picture opaque (alpha 255). When colour would
// itself lie within the tolerance, a map of one byte per pixel records the region while
// it is filled.
// Bad arguments: a bad view (1, 3 or 4 bytes per pixel), (x, y) outside the picture, fill
// other than 1 or 2.
uint32_t IS3FloodFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, int32_t x, int32_t y, uint32_t colour, uint32_t tolerance,
                           uint32_t fill) noexcept;

// Writes a match mask of width × height bytes (maskPitch bytes per row): 1 where a pixel
// matches, 0 elsewhere. The reference is the pixel at (x, y); the compared channels are
// those whose byte of matchFlags is non-zero (byte n for channel n, so 0x00ffffff compares
// red, green and blue, 0xff000000 only alpha; bytes past the pixel's channels are
// ignored). mode 0: every pixel within tolerance of the reference; mode 1: only the
// 4-connected region of (x, y) within tolerance.
// Bad arguments: a bad view (1, 3 or 4 bytes per pixel) or mask view (1), (x, y) outside
// the picture, flags that compare none of the pixel's channels, mode other than 0 or 1.
uint32_t IS3GetColorMatchMaskFromImage(const uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch, uint8_t* mask,
                                       uint32_t maskPitch, int32_t x, int32_t y, uint32_t tolerance,
                                       uint32_t matchFlags, uint32_t mode) noexcept;

// Every pixel whose colour lies within tolerance of oldColour takes newColour's colour
// channels. flags 0 keeps alpha; flags 2 also makes the replaced pixels of an RGBA32
// picture opaque (alpha 255).
// Bad arguments: a bad view (1, 3 or 4 bytes per pixel), flags other than 0 or 2.
uint32_t IS3ColorReplaceImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, uint32_t oldColour, uint32_t newColour, uint32_t tolerance,
                              uint32_t flags) noexcept;

}  // namespace rvl::imaging
