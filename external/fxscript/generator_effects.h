// The generators among the numbered effects: scattered shapes, strokes, noise and plasma
// fields, and geometric patterns drawn over a picture by a blend code (paint.h). Each
// effect's slots are described in its source file; the registry rows (defaults included)
// are in effects_generators.cpp.
//
// Every generator refuses (the picture untouched) an unknown blend code or an unknown
// pattern kind; counts, sizes and widths outside their range are held to it. Scattered
// shapes are placed by the seeded generator of random.h in a fixed order, and the noise
// fields hash each pixel's own coordinates, so one seed always gives one picture.
#pragma once

#include <cstdint>

#include "external/fxscript/effects.h"

namespace rvl::fxscript {

inline constexpr int32_t kLinesEffect = 1;
inline constexpr int32_t kCirclesEffect = 2;
inline constexpr int32_t kRectanglesEffect = 3;
inline constexpr int32_t kSplinesEffect = 4;
inline constexpr int32_t kPlasmaEffect = 5;
inline constexpr int32_t kPerlinNoiseEffect = 11;
inline constexpr int32_t kBlobsEffect = 20;
inline constexpr int32_t kCellNoiseEffect = 21;
inline constexpr int32_t kSinePlasmaEffect = 24;
inline constexpr int32_t kWormsEffect = 37;
inline constexpr int32_t kPatternEffect = 42;
inline constexpr int32_t kPointsEffect = 43;
inline constexpr int32_t kFractalPlasmaEffect = 55;
inline constexpr int32_t kTreesEffect = 58;
inline constexpr int32_t kFibersEffect = 59;

// effect_scatter.cpp
bool drawLines(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawCircles(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawRectangles(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawPoints(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawBlobs(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// effect_strokes.cpp
bool drawSplines(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawWorms(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawFibers(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawTrees(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// effect_fields.cpp
bool drawCellNoise(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawPlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawSinePlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawFractalPlasma(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;
bool drawPerlinNoise(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

// effect_pattern.cpp
bool drawPattern(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept;

}  // namespace rvl::fxscript
