// Imaging library: the painterly, relief and edge effects (oil paint, stipple, scribble,
// crackle, gauze, halftone, bevel, mosaic, emboss, fingerprint ridges, Canny edges).
//
// Every call returns non-zero on success and 0, touching nothing, for a null buffer, a
// size below 1, a pitch smaller than width × bytes per pixel, an unsupported
// bytes-per-pixel value, a destination that overlaps its source, a mode or style the call
// does not know, or a real argument that is NaN (or infinite where a call says so). Radii,
// sizes and amounts outside their documented range are held to it, so no value makes a
// call run long or allocate more than a few planes of the picture's size. Working memory
// comes from the library's allocator (kOutOfMemory when it has none). Pixel values are
// rounded to the nearest byte, halves up, and clamped to 0..255. Brightness, where a call
// uses it, is (77 R + 150 G + 29 B + 128) >> 8, the grey of IS3ImageToGrayScale8Bit.
// Nothing here is random: the scattered dots and strokes come from a fixed hash of their
// cell, so a call gives the same picture every time.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// ---- painterly (artistic_oil.cpp, artistic_dots.cpp, artistic_strokes.cpp) ----

// Oil paint of an RGB24 picture into dst (same size). Every pixel's brightness falls into
// one of `levels` equal bins (bin = brightness × levels / 256; levels held to 1..256).
// Over the window of radius r around a pixel (held to 1..32; the (2r + 1)² square, or
// with mode bit 1 the disc of pixels whose offset has dx² + dy² ≤ r², clipped to the
// picture) the most frequent bin wins, the lowest bin on a tie, and the pixel becomes the
// mean colour of the window's pixels in that bin. With mode bit 2 each channel does the
// same on its own: its own value's bin, its own most frequent bin, its own mean. One
// level gives the plain mean of the window. The square window runs on column histograms
// (each column's counts and sums move down the picture a pixel at a time, the window's
// move along the row a column at a time), whose cost hardly grows with r; the disc and
// the per-channel mode slide one histogram along the row, a cost that grows with r, not
// r². Both give the same means, exactly ((sum + n / 2) div n).
uint32_t ISE3OilPaintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                         uint8_t* dst, uint32_t dstPitch, int32_t radius, int32_t levels,
                         uint32_t mode) noexcept;

// Stipple of an RGB24 picture into dst: white paper with round dots. The picture is cut
// into cells of d × d pixels, d = dotStyle + 1 (dotStyle 0..7); a cell of rounded mean
// colour M and brightness b of M gets a dot when hash(cell) / 2^32 < min(1, (1 − b / 255) ×
// density / 50) (density held to 0..100: 50 matches the ink to the darkness, 0 leaves
// white paper). The dot is the cell's pixels whose centres lie closer than d / 2 to the
// cell's centre, in black (inkStyle 0) or in M (inkStyle 1); the rest is white.
uint32_t ISE3Stipple(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                     uint8_t* dst, uint32_t dstPitch, int32_t density, int32_t dotStyle,
                     int32_t inkStyle) noexcept;

// Scribble of a packed RGB24 picture (rows width × 3 bytes) into dst of the same layout:
// pen strokes on white paper. On a grid of 3 × 3 cells, in rows from the top, a cell whose
// centre pixel has brightness b draws a stroke when hash(cell) / 2^32 < min(1, (1 − b /
// 255) × amount / 50) (amount held to 0..100). The stroke is a line of 9 pixels through
// the cell's centre: at a hashed angle (style 0), horizontal (1), vertical (2), rising
// (3) or falling (4) diagonally; in black (colourFlag 0) or in the centre pixel's colour
// (colourFlag 1). Later strokes cover earlier ones.
uint32_t ISE3Scribble(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                      int32_t style, int32_t colourFlag, int32_t amount) noexcept;

// Crackle of an RGB24 picture into dst: a network of cracks as on old varnish. Cells of
// c = 6 + size × 58 / 100 pixels (size held to 0..100) each hold one point: at a hashed
// place anywhere in the cell (style 0), near its middle (style 1: within the middle
// half), or no points and straight cracks along the cell grid (style 2). A pixel's crack
// distance e is its distance to the bisector of its two nearest points (style 2: to the
// nearest grid line); with the crack half-width w = (1 + c / 32) / 2 its coverage is
// k = clamp(w − e + 0.5, 0, 1) and every channel becomes v × (1 − 0.7 k). raisedFlag 1
// also shades the tiles: v × (0.8 + 0.2 × min(1, e / (c / 4))) before the crack.
uint32_t ISE3CrackleRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                        uint8_t* dst, uint32_t dstPitch, int32_t style, int32_t size,
                        int32_t raisedFlag) noexcept;

// Gauze: a soft glow over an RGB24 picture, into dst. g is the picture blurred with a
// Gaussian of sigma 1 + 15 × blur pixels; each channel c becomes
// m = c + mix × (B(c, g) − c), then m + haze × (255 − m) / 2, with B screen
// (255 − (255 − c)(255 − g) / 255) for style 0, lighten (max) for 1, soft light
// ((1 − 2g') c'² + 2 g' c' on 0..1 values) for 2. blur, mix and haze are held to 0..1.
uint32_t ISE3GauzyRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                      uint8_t* dst, uint32_t dstPitch, double blur, double mix, double haze,
                      int32_t style) noexcept;

// Halftone in place (3 or 4 bytes per pixel, alpha kept): cells of s × s pixels (s held
// to 1..256) become clustered dots. The cell's positions are ranked by the distance of
// their centres to the cell's centre (ties in reading order); with N = s² and a mean
// value v over the cell's pixels inside the picture, the n = round((255 − v) × N / 255)
// first positions are ink (0) and the rest paper (255), so the ink covers the cell's
// darkness exactly. colourFlag 0: v is the brightness and all three channels follow it
// (black dots on white); 1: each channel has its own v and its own dots.
uint32_t ISE3HalftoneImage(uint8_t* image, uint32_t width, uint32_t height,
                           uint32_t bytesPerPixel, uint32_t pitch, int32_t cellSize,
                           int32_t colourFlag) noexcept;

// Mosaic in place (1, 3 or 4 bytes per pixel, every byte): cells of s × s pixels from the
// top-left corner (s held to 1..max(width, height)), the last ones cut by the edges, each
// filled with its pixels' mean, rounded. s = 1 leaves the picture as it is.
uint32_t ISE3MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                         uint32_t pitch, int32_t cellSize) noexcept;

// ---- relief (artistic_relief.cpp) ----

// Embossing by a height plane (Schlag, "Fast embossing effects on raster image data",
// Graphics Gems IV): heights is an 8-bit plane of the picture's size whose 255 levels
// rise depth pixels (any value; negative sinks instead). Its gradient (gx, gy) is the
// 3 × 3 Sobel response / 8, in levels per pixel, edges repeating the border; the surface
// normal is N = (−gx k, −gy k, 1) with k = depth / 255, the light L = (cos e cos a,
// −cos e sin a, sin e) for the azimuth a (radians, counter-clockwise from the right) and
// elevation e (radians above the picture). Every channel of the RGB24 src becomes
// v × max(0, N·L) / |N| in dst (the shade in single precision): a flat picture keeps
// v × sin e. a and e must be finite.
uint32_t IS3EmbossRGB(const uint8_t* heights, uint32_t width, uint32_t height,
                      uint32_t heightPitch, double azimuth, double elevation, int32_t depth,
                      const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                      uint32_t dstPitch) noexcept;

// A bevelled frame in place (3 or 4 bytes per pixel, alpha kept; mode reserved, 0). A
// pixel at distance t = min(x, y, W − 1 − x, H − 1 − y) from the border with t < bevelWidth
// belongs to the side it is nearest to (top, then bottom, then left, then right on a
// tie). With the side's outward normal n, the direction towards the light
// l = (cos θ, −sin θ), θ = angle × 360 / 256 degrees counter-clockwise from the right,
// f = n · l and the weight w = min(1, (1 − t / bevelWidth)^(profile / 64) × depth / 100),
// each colour channel v becomes v + (255 − v) × w f × highlight / 255 where f > 0 and
// v − v × w |f| × shadow / 255 where f < 0. highlight, shadow, angle and profile are held
// to 0..255, depth to 0..500; profile 0 gives a band of even strength, 64 a linear fade.
// bevelWidth ≤ 0 leaves the picture.
uint32_t ISE3ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t pitch,
                            int32_t bevelWidth, uint32_t bytesPerPixel, uint32_t mode,
                            double highlight, double shadow, double angle, double profile,
                            double depth) noexcept;

// ---- ridges and edges (artistic_strokes.cpp, edges.cpp) ----

// Fingerprint ridges from an 8-bit plane into another: ellipses around the picture's
// centre (x distances as they are, y distances × 0.8) spaced P = 3 + period / 10 pixels
// (period held to 0..100), pushed outwards by warp / 10 × g ridges (warp held to 0..100)
// where g = value / 255, so they bend with the picture. A pixel at ellipse distance d
// has the phase φ = d / P + warp × g / 10 and lies e = P × |φ − round(φ)| from the
// nearest ridge line; the ridge's half-width is P × (1 − g) / 2, so dark places get
// thick ridges. softFlag 0: ink (0) closer than the half-width, else 255; softFlag 1:
// 255 × clamp(e − halfWidth + 0.5, 0, 1), a one-pixel ramp.
uint32_t ISE3Fingerprint(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch,
                         uint8_t* dst, uint32_t dstPitch, double period, int32_t warp,
                         int32_t softFlag) noexcept;

// Canny's edge detector (Canny 1986) on a packed 8-bit plane into another (255 on edges,
// 0 elsewhere). The plane is smoothed by a Gaussian of sigma pixels, rounded to bytes
// (sigma ≤ 0: none; held to at most 16); the gradient is the 3 × 3 Sobel pair of the
// smoothed plane, its magnitude m = √(gx² + gy²); a pixel survives non-maximum suppression
// when m is above its neighbour's before it and not below the one's after it across the
// edge (the gradient's direction in four sectors split at 22.5° and 67.5°); hysteresis
// keeps the survivors with m ≥ high × M (M the largest magnitude in the picture) and every
// survivor with m ≥ low × M joined to them through 8-neighbours. high and low are held to
// 0..1 (low to at most high); a picture without gradient has no edges.
uint32_t ISE3CannyEdgeDetector(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                               double sigma, double high, double low) noexcept;

}  // namespace rvl::imaging
