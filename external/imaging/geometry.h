// Imaging library: resampling, quarter turns, crop, seam carving and overlay of packed
// images.
//
// Formats by bytes per pixel: 1 (8-bit grey), 2 (16-bit grey), 3 (RGB24), 4 (RGBA32) and
// 8 (RGBA64, four 16-bit channels). Source and destination share the format. Images with
// 16-bit channels must start on an even address and have an even pitch. Every call returns
// non-zero on success and 0, touching nothing, for a null buffer, a size below 1 or above
// 2^31 − 1, a pitch smaller than width × bytes per pixel, an unsupported format or mode.
// Source and destination must not overlap.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Resampling modes of IS3DecimateImage.
inline constexpr uint32_t kDecimateNearest = 0;
inline constexpr uint32_t kDecimateAverage = 1;

// Shrinks src (w × h) into dst (dw × dh). Mode 1 averages the source area under every
// destination pixel (an exact block mean, rounded, for whole-number factors); mode 0 picks
// the nearest source pixel. A destination as large as or larger than the source is
// resampled too (mode 1 then interpolates bilinearly).
uint32_t IS3DecimateImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                          uint32_t dw, uint32_t dh, uint32_t dstPitch, uint32_t bytesPerPixel,
                          uint32_t mode);

// Enlarges src into dst with bilinear interpolation (shrinking works too, without
// averaging).
uint32_t IS3ResizeImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                        uint32_t dw, uint32_t dh, uint32_t dstPitch, uint32_t bytesPerPixel);

// As IS3ResizeImage with bicubic interpolation; results are clamped to the channel range
// (0..255 or 0..65535), so overshoot at edges never wraps.
uint32_t IS3ResizeImageBicubic(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch,
                               void* dst, uint32_t dw, uint32_t dh, uint32_t dstPitch,
                               uint32_t bytesPerPixel);

// Lays src (srcW × srcH) over dst (dstW × dstH) with its top-left pixel at (x, y) of dst;
// x and y may be negative, and only the part that falls inside dst is written. With
// opacity 1 (or more) the overlapping rectangle is copied exactly; below 1 every channel,
// alpha included, becomes src × opacity + dst × (1 − opacity), rounded to the nearest value
// (the opacity is taken in steps of 1/65536); at 0 or below nothing changes. flags is
// reserved: callers pass 0 or 1, and both mean the plain copy or blend above. A src that
// misses dst entirely is not an error: nothing is written and the result is non-zero.
// A NaN opacity is a bad argument.
uint32_t IS3OverlayImage(void* dst, uint32_t dstW, uint32_t dstH, uint32_t bytesPerPixel,
                         uint32_t dstPitch, const void* src, uint32_t srcW, uint32_t srcH,
                         uint32_t srcPitch, int32_t x, int32_t y, double opacity,
                         uint32_t flags);

// ---- The filtered resizer (resample_filtered.cpp) ----
//
// One separable resampler: the weights are computed once per destination column and once
// per destination row, then every row is filtered horizontally and the filtered rows are
// combined vertically. Destination pixel i along an axis of n source and m destination
// pixels is centred on source position c = (i + 0.5) · n / m (source pixel j covers
// [j, j + 1)); source pixel j weighs k((j + 0.5 − c) / s), where s = max(n / m, 1) for the
// filters that widen when they shrink (every one but the four interpolating resamplers at
// the end) and s = 1 otherwise. Taps past the picture's edge count for the edge pixel;
// the weights are divided by their sum. With 4 bytes per pixel (RGBA32) and 8 (RGBA64)
// the fourth channel is alpha: the colours are resampled premultiplied by it and divided
// by the resampled alpha afterwards, so transparent pixels lend no colour, and a pixel
// whose alpha comes out 0 gets colour 0. Results are rounded to the nearest value and held
// to the channel range (kernels with negative lobes overshoot at edges).
//
// The kernels, each by its classical definition (support: the |x| beyond which it is 0):
//   0 Box        1 for −0.5 ≤ x < 0.5 (the block mean when shrinking)            0.5
//   1 Triangle   1 − |x|                                                           1
//   2 Hamming    sinc(x) · (0.54 + 0.46 cos(πx / 3)), Hamming-windowed sinc        3
//   3 Gaussian   exp(−2x²), the Gaussian of σ = 1/2                                2
//   4 Bell       0.75 − x² below 0.5, (|x| − 1.5)² / 2 below 1.5 (quadratic B-spline) 1.5
//   5 B-Spline   the cubic B-spline, Mitchell–Netravali B = 1, C = 0               2
//   6 Cubic 1    Keys cubic convolution with a = −1 (B = 0, C = 1)                 2
//   7 Cubic 2    Keys cubic convolution with a = −0.75 (B = 0, C = 0.75)           2
//   8 Lanczos3   sinc(x) · sinc(x / 3)                                             3
//   9 Mitchell   Mitchell–Netravali with B = C = 1/3                               2
//  10 Sinc       sinc(x) = sin(πx) / (πx), cut off without a window               4
//  11 Hermite    2|x|³ − 3|x|² + 1 (B = 0, C = 0)                                  1
//  12 Hanning    sinc(x) · (0.5 + 0.5 cos(πx / 3)), Hann-windowed sinc             3
//  13 Catrom     Catmull–Rom, Keys with a = −0.5 (B = 0, C = 0.5)                  2
// and the library's resamplers through the same passes (never widened):
//  14 nearest    the source pixel under the centre, floor(c), copied exactly
//  15 bilinear   Triangle: linear interpolation of the two pixels around c
//  16 bicubic    Cubic 2: cubic convolution (a = −0.75) of the four around c
//  17 area       shrinking: every source pixel weighs the length of [j, j + 1) inside
//                the destination pixel's span [i · n / m, (i + 1) · n / m); enlarging:
//                as bilinear (each axis on its own)
inline constexpr uint32_t kFilterBox = 0;
inline constexpr uint32_t kFilterTriangle = 1;
inline constexpr uint32_t kFilterHamming = 2;
inline constexpr uint32_t kFilterGaussian = 3;
inline constexpr uint32_t kFilterBell = 4;
inline constexpr uint32_t kFilterBSpline = 5;
inline constexpr uint32_t kFilterCubic1 = 6;
inline constexpr uint32_t kFilterCubic2 = 7;
inline constexpr uint32_t kFilterLanczos3 = 8;
inline constexpr uint32_t kFilterMitchell = 9;
inline constexpr uint32_t kFilterSinc = 10;
inline constexpr uint32_t kFilterHermite = 11;
inline constexpr uint32_t kFilterHanning = 12;
inline constexpr uint32_t kFilterCatrom = 13;
inline constexpr uint32_t kFilterNearest = 14;
inline constexpr uint32_t kFilterBilinear = 15;
inline constexpr uint32_t kFilterBicubic = 16;
inline constexpr uint32_t kFilterAreaAverage = 17;
inline constexpr uint32_t kFilterCount = 18;

// Resamples src (w × h) into dst (dw × dh) with the filter given by its code (above), any
// of the five geometry formats. Fails with kBadArgument for an unknown filter or a bad
// view, with kOutOfMemory when the working rows cannot be had (dst may then be partly
// written). Rows are made in bands through the band runner (row_bands.h).
uint32_t IS3ResizeImageFiltered(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch,
                                void* dst, uint32_t dw, uint32_t dh, uint32_t dstPitch,
                                uint32_t bytesPerPixel, uint32_t filter);

// The kernel of a filter code 0..17 (as above, before any widening) at x, and its support;
// 0 for an unknown code. For tests and reference implementations.
double resizeKernel(uint32_t filter, double x);
double resizeKernelSupport(uint32_t filter);

// ---- Quarter turns (rotate.cpp) ----

// Rotation codes of IS3QuickRotateImage.
inline constexpr uint32_t kRotateRight = 0;  // a quarter turn clockwise
inline constexpr uint32_t kRotateHalf = 1;   // a half turn
inline constexpr uint32_t kRotateLeft = 2;   // a quarter turn counter-clockwise

// Turns src (w × h, any geometry format) into dst, which is h × w for the quarter turns
// and w × h for the half turn, rows dstPitch bytes apart. Turning right, source pixel
// (x, y) lands on (h − 1 − y, x); turning left on (y, w − 1 − x); the half turn on
// (w − 1 − x, h − 1 − y). Pixels are copied exactly, in square tiles so that reads and
// writes both stay in the cache; the tile rows go through the band runner. A code other
// than 0, 1, 2 or overlapping buffers are bad arguments.
uint32_t IS3QuickRotateImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                             uint32_t dstPitch, uint32_t code, uint32_t bytesPerPixel);

// ---- Crop (crop.cpp) ----

// Copies the rectangle rect = {left, top, right, bottom} (right and bottom exclusive) of
// src (w × h) into dst, (right − left) × (bottom − top) pixels with rows dstPitch bytes
// apart. A rectangle that is empty, reversed or not wholly inside src, a null rect or
// overlapping buffers are bad arguments.
uint32_t IS3CropImage(const void* src, uint32_t w, uint32_t h, uint32_t srcPitch, void* dst,
                      uint32_t dstPitch, const int32_t* rect, uint32_t bytesPerPixel);

// ---- Seam carving (lqr_glue.cpp) ----

// Changes the width of src (w × h; 1, 3 or 4 bytes per pixel, the fourth byte alpha) by
// deltaWidth pixels through liblqr's seam carving (liquid rescaling): the vertical seams
// of least energy (brightness gradient) are taken out, or, for a positive change, doubled.
// dst is (w + deltaWidth) × h with rows dstPitch bytes apart. protect is an optional plane
// of w × h 16-bit values (rows protectPitch bytes apart; null: none): value v adds
// strength × v / 65535 to the energy of its pixel, so seams go round the high values
// (a plane of one value everywhere changes nothing). maxStep is the most a seam moves
// sideways from one row to the next (1 is the usual; 0 gives straight columns). A new
// width outside 1..kMaxSide, maxStep above 16, strength above 2^20, an odd or too short
// protect pitch, or overlapping buffers are bad arguments; liblqr running out of memory
// is kOutOfMemory.
uint32_t IS3SeamCarveImage(const void* src, uint32_t w, uint32_t h, uint32_t bytesPerPixel,
                           uint32_t srcPitch, const uint16_t* protect, uint32_t protectPitch,
                           void* dst, uint32_t dstPitch, int32_t deltaWidth, uint32_t strength,
                           uint32_t maxStep);

}  // namespace rvl::imaging
