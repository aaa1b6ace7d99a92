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
// Sampling (warp_sampling.h): pixel (x, y) has its centre at the point (x, y). A source
// point is sampled bilinearly from its four nearest pixels (along the rows, then between
// them, in single precision) and the result rounded to the nearest byte (halves up); a
// point that falls on a pixel centre gives that pixel exactly, one halfway between two
// pixels their mean. Pixels a source point needs outside the picture come from the edge
// mode.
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

// ---- the parametric transforms ----
//
// Each takes the size of the picture it is meant for (width and height in 1..2^31 - 1)
// and numbers that must be finite; a style it does not know is a bad argument. Below,
// (x, y) is a destination point and the formula gives the source point it shows. Angles
// are in degrees; a positive angle turns content counter-clockwise as it is seen (top
// row at the top), so the source of a point is found by turning it the other way:
// turn(d, θ) = (dx cos θ − dy sin θ, dx sin θ + dy cos θ). The centred transforms turn
// about c = ((width − 1 + offsetX) / 2, (height − 1 + offsetY) / 2): offsets 0 give the
// picture's centre and ±width, ±height its edges. d = (x, y) − c and r = |d|. A radius
// of 0 or less, a zero strength or a zero angle gives the identity: the picture comes
// through unchanged.

// Elliptical sphere inside the ellipse of radii (radiusX, radiusY) about c: with
// ρ = |(dx / radiusX, dy / radiusY)| < 1 the point shows c + d × ρ' / ρ, where style 0
// bulges (ρ' = 2 asin(ρ) / π, the centre magnified π / 2 times) and style 1 hollows
// (ρ' = sin(π ρ / 2)). Both meet the identity on the ellipse.
uint32_t ISE3AddEllipticalTransform(uint32_t width, uint32_t height, double radiusX, double radiusY,
                                    double offsetX, double offsetY, uint32_t style) noexcept;

// Magnifying lens of the radius about c: inside it the point shows
// c + d × (1 + (r / radius)²) / 2, twice as large at the centre, squeezed towards the rim.
uint32_t ISE3AddLensTransform(uint32_t width, uint32_t height, double radius, double offsetX,
                              double offsetY) noexcept;

// Marble veins: two fixed fields of smooth noise n1, n2 (value noise on a lattice of
// `scale` pixels plus half of it at twice the frequency, about −1.5..1.5; scale below 1
// counts as 1) swing each point by s(x, y) = amount × (sin(π turbulence n1),
// sin(π turbulence n2)), the sine taken as two corrected parabolas (within 0.0011). The
// swing is worked out at the columns x0 that are whole multiples of the step
// k = floor(scale / 8) held to 1..8 and taken linearly in between: (x, y) shows
// (x, y) + s(x0, y) + (s(x0 + k, y) − s(x0, y)) (x − x0) / k.
uint32_t ISE3AddMarbleTransform(uint32_t width, uint32_t height, double turbulence, double scale,
                                double amount) noexcept;

// Shift of the content by (offsetX, offsetY): style 0 shows (x − offsetX, y − offsetY),
// uncovered pixels from the edge mode; style 1 wraps that point into the picture, so the
// content leaving one edge comes back at the other.
uint32_t ISE3AddOffsetTransform(uint32_t width, uint32_t height, double offsetX, double offsetY,
                                uint32_t style) noexcept;

// Pinch inside the radius about c: with a = amount / 100 held to −1..1 and
// t = 1 − r / radius, the point shows c + d / (1 − a t²) (c itself at r = 0). Positive
// amounts pull content towards the centre (at a = 1 the centre shows the ring at half the
// radius), negative ones push it out (at a = −1 the centre is magnified twice); the
// identity at the rim, which the pinch meets smoothly.
uint32_t ISE3AddPinchTransform(uint32_t width, uint32_t height, double radius, double amount,
                               double offsetX, double offsetY) noexcept;

// Ripples inside the radius about c, rings `wavelength` pixels apart (below 1 counts as
// 1), fading to nothing at the rim: the shift s = amplitude × (1 − r / radius) ×
// sin(2π r / wavelength) pixels moves the point along the radius (style 0: c + d × (r + s)
// / r, c itself at r = 0) or along the ring (style 1: turn(d, s / max(r, 1)) radians).
uint32_t ISE3AddRippleTransform(uint32_t width, uint32_t height, double radius, double amplitude,
                                double wavelength, double offsetX, double offsetY,
                                uint32_t style) noexcept;

// Spin inside the radius about c: the point shows c + turn(d, angle × (1 − r / radius)²),
// the whole angle at the centre, smoothly none at the rim.
uint32_t ISE3AddSpinTransform(uint32_t width, uint32_t height, double radius, double angle,
                              double offsetX, double offsetY) noexcept;

// Spin whose angle swings with the distance: c + turn(d, angle × sin(2π r / wavelength) ×
// (1 − r / radius)) inside the radius (wavelength below 1 counts as 1).
uint32_t ISE3AddSpinWaveTransform(uint32_t width, uint32_t height, double radius, double angle,
                                  double wavelength, double offsetX, double offsetY) noexcept;

// Sine waves `wavelength` pixels long (below 1 counts as 1): style 0 shifts rows,
// (x + amplitude × sin(2π y / wavelength), y); style 1 shifts columns,
// (x, y + amplitude × sin(2π x / wavelength)); style 2 both.
uint32_t ISE3AddWaveTransform(uint32_t width, uint32_t height, double amplitude, double wavelength,
                              uint32_t style) noexcept;

// Barrel and pincushion about the picture's centre: with R half the picture's diagonal
// and k = amount / R³, style 0 shows c + d × (1 + k r²) (the corners reach amount pixels
// further out: barrel) and style 1 shows c + d / (1 + k r²) (pincushion; a point where
// 1 + k r² ≤ 0 has no source and takes the fill). A picture of one pixel is unchanged.
uint32_t ISE3AddWowTransform(uint32_t width, uint32_t height, double amount, uint32_t style) noexcept;

// Zig-zag ridges about the picture's centre: with R half its diagonal and the triangle
// wave z (0 at 0, ±1 at a quarter and three quarters of each period), the shift
// s = amplitude × z(ridges × r / R) pixels moves the point along the radius (style 0) or
// along the ring (style 1, turn(d, s / max(r, 1)) radians), as in the ripple.
uint32_t ISE3AddZigZagTransform(uint32_t width, uint32_t height, double amplitude, double ridges,
                                uint32_t style) noexcept;

// Frosted glass: the point, rounded to its pixel (X, Y), shows (X + i, Y + j) with whole
// numbers i and j drawn uniformly from −n..n (n = the amount truncated, its magnitude,
// at most 2^30) by one 64-bit hash of the transform seed, X and Y (the splitmix64
// finaliser; its low half gives i, its high half j): the same seed gives the same picture,
// and every pixel shows one source pixel exactly. Amount 0 is the identity.
uint32_t ISE3AddRandomTransform(uint32_t width, uint32_t height, double amount) noexcept;

// The seed later ISE3AddRandomTransform calls take (0 after load and after the reset;
// clearing the chain keeps it). Returns non-zero.
uint32_t ISE3SetTransformSeed(int32_t seed) noexcept;

// Resamples src through the chain into dst (same size, 1, 3 or 4 bytes per pixel; dst
// must not overlap src). An empty chain, or one of identities only, copies. edgeMode is
// kEdgeClamp, kEdgeWrap or kEdgeFill; the fill colour is packed with byte n for channel n
// (red | green << 8 | blue << 16 gives alpha 0, a transparent fill). A source point that
// is not a finite number takes the fill colour in every mode. The rows go in bands
// through the band runner (row_bands.h); a band is drawn in tiles of 16 rows by 128
// columns, the source points of one tile row computed transform by transform, then
// sampled.
uint32_t ISE3TransformProcess(const uint8_t* src, uint32_t width, uint32_t height,
                              uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                              uint32_t bytesPerPixel, uint32_t edgeMode,
                              uint32_t fillColour) noexcept;

// Empties the chain and returns the transform seed to 0 (the engine's reset).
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
