// Imaging library: generated pictures. Coloured noise over an RGB24 picture, and two
// noise planes (8-bit grey): Hugo Elias's smoothed value noise and Perlin's gradient
// noise.
//
// Every call returns non-zero on success and 0, touching nothing, for a null buffer, a
// size below 1, a pitch smaller than width × bytes per pixel, a mode the call does not
// know or a real argument that is NaN. Amounts, zooms and persistences outside their
// documented range are held to it. Nothing is allocated.
//
// Seeds. Every random value is a hash of the seed and the coordinates of its pixel or
// lattice point, so one seed gives one picture, and rows can be made in any order: the
// calls split their rows through the installed band runner (row_bands.h), and the bytes
// do not depend on it.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// Coloured noise over an RGB24 picture in place (colour packed red | green << 8 |
// blue << 16). With p = amount / 100 (amount held to 0..100) and r, r0, r1, r2 values in
// [0, 1) hashed from the seed and the pixel (one per purpose):
//  - mode 0, speckle: the pixel becomes the colour when r < p;
//  - mode 1, tint: every channel v moves towards the colour's c by r × p:
//    v + (c − v) × r × p;
//  - mode 2, grain: every channel on its own, v + (2 rn − 1) × p × c (n the channel), so
//    the colour sets each channel's strength.
// Results are rounded to the nearest byte, halves up, and clamped to 0..255.
uint32_t ISE3GenerateColoredNoise(uint8_t* rgb, uint32_t width, uint32_t height, uint32_t pitch,
                                  uint32_t colour, int32_t amount, int32_t mode, uint32_t seed) noexcept;

// Hugo Elias's noise into an 8-bit plane: octaves (held to 1..16) of smoothed value noise.
// Octave k has its lattice points s_k = (1 + 16 × zoom) / 2^k pixels apart (zoom held to
// 0..1000; octaves with s_k below 1 are left out) and amplitude persistence^k
// (persistence held to 0..1). The lattice value N is hash / 2^31 − 1 (−1..1), smoothed
// over its 3 × 3 neighbours with the weights 1/4, 1/8, 1/16 (centre, sides, corners), and
// the four smoothed values around the pixel's centre ((x + 0.5) / s_k, (y + 0.5) / s_k)
// are blended with the cosine weight (1 − cos(π f)) / 2 (from a table of 1025 steps),
// across first, then down. The octave sum over the sum of the amplitudes, t, gives the
// byte 127.5 + 127.5 × 2.5 × t, rounded halves up and clamped.
uint32_t ISE3GenerateHugoNoise(uint8_t* plane, uint32_t width, uint32_t height, uint32_t pitch,
                               int32_t octaves, double zoom, double persistence, uint32_t seed) noexcept;

// Perlin's gradient noise into an 8-bit plane (noise_rows.h): the first octave's lattice
// points are the power of two nearest to max(width, height) / 2 pixels apart, each next
// octave halves that down to 2 pixels, with amplitude persistence^k (held to 0..1: 0
// keeps the smooth first octave alone, 1 weighs every octave the same). The octave sum
// over the sum of the amplitudes, t, gives the byte 127.5 + 127.5 × 1.75 × t, rounded
// halves up and clamped.
uint32_t ISE3GeneratePerlinNoise(uint8_t* plane, uint32_t width, uint32_t height, uint32_t pitch,
                                 double persistence, uint32_t seed) noexcept;

}  // namespace rvl::imaging
