// Imaging library: the transform chain and the push warp, which move pixels.
//
// The chain is library state (one chain): ISE3ClearAllTransforms empties it, each
// ISE3...Transform call appends one transform, and ISE3TransformProcess resamples a
// picture through all of them. Every transform is an inverse mapping from a destination
// point to the source point it shows; the chain applies them from the last added to the
// first, so the picture goes through the transforms in the order they were added. The
// chain holds at most kMaxTransforms transforms and at most 1 GiB of their data (copies of
// maps), taken from the library's allocator; an Add call beyond either bound fails with
// kOutOfMemory and leaves the chain as it was.
//
// Sampling: pixel (x, y) has its centre at the point (x, y). A source point is sampled
// bilinearly from its four nearest pixels, each weight exact in double precision, and the
// result rounded to the nearest byte; a point that falls on a pixel centre gives that
// pixel exactly. Pixels a source point needs outside the picture come from the edge mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvl::imaging {

// Edge modes of ISE3TransformProcess.
inline constexpr uint32_t kEdgeClamp = 0;  // the nearest edge pixel
inline constexpr uint32_t kEdgeWrap = 1;   // the picture repeats (tiles) in both directions
inline constexpr uint32_t kEdgeFill = 2;   // the fill colour

inline constexpr size_t kMaxTransforms = 32;

// Empties the chain and releases what it held. Returns non-zero.
uint32_t ISE3ClearAllTransforms() noexcept;

// Appends a displacement by the gradient of an 8-bit map (width × mapHeight, rows
// mapPitch bytes apart; the map is copied). Destination point (x, y) reads the map at
// its nearest pixel, the map tiled over the picture, and shows the source point
// (x, y) + strength × (gx, gy) / 127.5, where (gx, gy) is the map's gradient there in
// grey levels per pixel: central differences, one-sided at the map's edges, 0 across a
// map one pixel wide or high. So content moves downhill, strength is the shift in pixels
// where the map climbs 127.5 levels per pixel, and a flat map (mid-grey 128, or any
// other level) displaces nothing. width and height (at least 1) are the size of the
// picture it is meant for; strength must be finite (negative reverses the direction).
uint32_t ISE3BumpMapDisplacementTransform(uint32_t width, uint32_t height, double strength,
                                          const uint8_t* map, uint32_t mapPitch,
                                          uint32_t mapHeight) noexcept;

// Resamples src through the chain into dst (same size, 1, 3 or 4 bytes per pixel; dst
// must not overlap src). An empty chain copies. edgeMode is kEdgeClamp, kEdgeWrap or
// kEdgeFill; the fill colour is packed with byte n for channel n (red | green << 8 |
// blue << 16 gives alpha 0, a transparent fill). A source point that is not a finite
// number takes the fill colour in every mode.
uint32_t ISE3TransformProcess(const uint8_t* src, uint32_t width, uint32_t height,
                              uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                              uint32_t bytesPerPixel, uint32_t edgeMode,
                              uint32_t fillColour) noexcept;

// Empties the chain (the engine's reset).
void resetTransformChain() noexcept;

// Push warp of src into dst (1, 3 or 4 bytes per pixel, both rows pitch bytes apart; dst
// must not overlap src): the content at from (x, y) moves to to (x, y). With d = to − from
// and R = 2 |d|, destination pixel p closer than R to `to` shows the source point
// p − d × (1 − |p − to|² / R²)², sampled bilinearly with edge pixels repeated; every
// other pixel is copied. The falloff is smooth, 1 at `to` (which shows `from` exactly) and
// 0 with zero slope at distance R, and at R = 2 |d| the mapping never folds over. from
// equal to to copies. mode is reserved (0).
uint32_t ISE3PushImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t pitch, uint8_t* dst, const int32_t* from, const int32_t* to,
                       uint32_t mode) noexcept;

}  // namespace rvl::imaging
