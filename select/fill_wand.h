// The pieces the bucket fill, the magic wand and the shape selections share: how the
// host's tolerance and level become the values the imaging library and the mask builders
// take, and the kernels that turn a flood mask (one byte per pixel, 1 where the region
// is) into colour or transparency.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvl {

// The tolerance t runs from 0 (the exact colour) to kMaxTolerance (everything); values
// outside are held to that range.
inline constexpr int32_t kMaxTolerance = 50000;

// The imaging library's tolerance, a squared RGB distance: trunc(t × 0.00002 × 195075),
// 0 .. 3 × 255².
uint32_t libraryTolerance(int32_t t) noexcept;
// The mask builders' percentage: t / 500, 0 .. 100.
int32_t rangeTolerance(int32_t t) noexcept;
// The HSL builder's real tolerances: t × 0.00002, 0 .. 1.
double hslTolerance(int32_t t) noexcept;
// The strength of a selection level (a percentage, held to 0 .. 100): trunc(level × 2.559),
// 0 (selects) .. 255 (protects).
int32_t levelStrength(int32_t level) noexcept;

// Every RGBA32 pixel whose flood byte is 1 becomes colour (four bytes).
void colourFromFloodMask(uint8_t* rgba, const uint8_t* flood, size_t count, const uint8_t colour[4]) noexcept;
// Every RGBA32 pixel whose flood byte is 1 becomes transparent; its colour is kept.
void clearAlphaByFloodMask(uint8_t* rgba, const uint8_t* flood, size_t count) noexcept;

}  // namespace rvl
