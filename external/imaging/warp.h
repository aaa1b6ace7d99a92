// Imaging library: the perspective warp of a quadrilateral onto another, and the flips.
//
// Every call returns non-zero on success and 0, touching nothing, for a null buffer or
// corner, a size below 1 or above 2^31 − 1, a pitch smaller than the row, an unsupported
// format or mode, or overlapping source and destination.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Sampling of IS3PolygonWarpImage.
inline constexpr uint32_t kWarpNearest = 0;   // the nearest source pixel
inline constexpr uint32_t kWarpBilinear = 1;  // bilinear (2 is bilinear too)

// Maps the source quadrilateral s0, s1, s2, s3 onto the destination quadrilateral d0, d1,
// d2, d3 (each an x, y pair of whole pixel positions; corner i goes to corner i) by the
// one projective transform (homography) that does so, and draws the result into dst.
// src is width × height, dst dstWidth × dstHeight, both of bitsPerPixel 8, 24 or 32 (one,
// three or four bytes), rows srcPitch and dstPitch bytes apart.
//
// Destination pixel (x, y) is drawn when the source point the inverse transform gives
// for it lies inside the source quadrilateral (edges included, within a millionth of a
// pixel); it then takes that point, sampled as `mode` says: kWarpNearest, or bilinear for
// 1 and 2 as the transform chain samples (transform.h), source pixels past the source's
// edges repeating the edge pixel. Every other destination pixel keeps its value, so the
// caller fills dst first with what uncovered pixels should show. The quadrilaterals need
// not be convex: a destination corner order that folds the picture over draws its
// projective image (which may reach the picture's edges). Corners are pixel centres, so
// the same corners on both sides copy the quadrilateral exactly.
//
// A degenerate quadrilateral (three corners of either on one line, which includes all
// four on one line and two corners in one place) has no such transform: the call fails
// with kBadArgument and touches nothing. reserved1 and reserved2 are accepted and ignored;
// mode above 2 is a bad argument. The rows are drawn in bands through the band runner
// (row_bands.h).
uint32_t IS3PolygonWarpImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch, uint8_t* dst,
                             uint32_t dstWidth, uint32_t dstHeight, uint32_t dstPitch, const int32_t* s0,
                             const int32_t* s1, const int32_t* s2, const int32_t* s3, const int32_t* d0,
                             const int32_t* d1, const int32_t* d2, const int32_t* d3, uint32_t bitsPerPixel,
                             uint32_t reserved1, uint32_t reserved2, uint32_t mode) noexcept;

// Mirrors the picture left to right in place (1, 2, 3, 4 or 8 bytes per pixel, each
// pixel's bytes kept together).
uint32_t IS3HorizontalFlipImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                uint32_t pitch) noexcept;

// Mirrors the picture top to bottom in place: height rows of rowBytes bytes, packed.
uint32_t IS3VerticalFlipImage(uint8_t* image, uint32_t rowBytes, uint32_t height) noexcept;

}  // namespace rvl::imaging
