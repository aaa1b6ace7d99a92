// The generators: scattered shapes, strokes, noise and plasma fields and patterns
// (generator_effects.h). Defaults draw something plain: white, the normal blend (12),
// a moderate count and size.
#include "external/fxscript/effect_families.h"
#include "external/fxscript/generator_effects.h"

namespace rvl::fxscript {

namespace {

// The value 12 in each list is the normal blend code. Its slot differs from effect to effect: 14
// here and for circles, rectangles and worms; 15 for splines and trees; 16 for fibers; 12 for
// points; 13 for blobs, cell noise and sine plasma; 11 for plasma; 10 for fractal plasma and
// pattern. Moving one effect's slots therefore needs its own list checked against its source.
constexpr SlotDefault kLinesDefaults[] = {{4, 100}, {5, 100}, {7, 1},    {15, 1},   {8, 255},
                                          {9, 255}, {10, 255}, {14, 12}};
// Each list sets three neighbouring slots to 255 (here 8, 9 and 10). That gives white whichever of
// the three is red.
constexpr SlotDefault kCirclesDefaults[] = {{4, 50}, {5, 20}, {7, 1}, {8, 255}, {9, 255}, {10, 255}, {14, 12}};
constexpr SlotDefault kRectanglesDefaults[] = {{4, 50},   {5, 40},   {6, 20},   {7, 1},
                                               {8, 255}, {9, 255}, {10, 255}, {14, 12}};
constexpr SlotDefault kSplinesDefaults[] = {{4, 20},   {5, 4},     {7, 100},  {8, 2},
                                            {9, 255}, {10, 255}, {11, 255}, {15, 12}};
constexpr SlotDefault kWormsDefaults[] = {{4, 20}, {5, 200}, {6, 200}, {7, 3}, {8, 255}, {9, 255}, {10, 255}, {14, 12}};
constexpr SlotDefault kFibersDefaults[] = {{4, 20},  {5, 100},  {6, 1},   {7, 10},
                                           {8, 255}, {9, 255}, {10, 255}, {16, 12}};
constexpr SlotDefault kTreesDefaults[] = {{4, 5},   {19, 30},  {5, 60},   {6, 6},
                                          {8, 4},   {9, 255}, {10, 255}, {11, 255}, {15, 12}};
// Points take their colour one slot lower than lines, at 6 to 8, with the blend at 12 right after
// a gap.
constexpr SlotDefault kPointsDefaults[] = {{4, 500}, {6, 255}, {7, 255}, {8, 255}, {12, 12}};
constexpr SlotDefault kBlobsDefaults[] = {{4, 20}, {5, 20}, {7, 255}, {8, 255}, {9, 255}, {13, 12}};
constexpr SlotDefault kCellNoiseDefaults[] = {{4, 1}, {5, 1}, {6, 100}, {7, 255}, {8, 255}, {9, 255}, {13, 12}};
constexpr SlotDefault kPlasmaDefaults[] = {{4, 250}, {5, 255}, {6, 255}, {7, 255}, {11, 12}};
constexpr SlotDefault kSinePlasmaDefaults[] = {{3, 3},   {4, 2},   {5, 20},  {6, 0},
                                               {7, 255}, {8, 255}, {9, 255}, {13, 12}};
constexpr SlotDefault kFractalPlasmaDefaults[] = {{4, 255}, {5, 255}, {6, 255}, {10, 12}};
constexpr SlotDefault kPerlinNoiseDefaults[] = {{4, 25}, {5, 50}, {6, 255}, {7, 255}, {8, 255}, {12, 12}};
// Pattern has no three 255s, so its colour slots start at 0.
constexpr SlotDefault kPatternDefaults[] = {{3, 16}, {4, 50}, {11, 100}, {10, 12}};

// Each row ties an effect number to its drawing function, display name and starting slots. The
// rows are not in effect-number order.
constexpr EffectEntry kEffects[] = {
    {kLinesEffect, "Lines", drawLines, kLinesDefaults},
    {kCirclesEffect, "Circles", drawCircles, kCirclesDefaults},
    {kRectanglesEffect, "Rectangles", drawRectangles, kRectanglesDefaults},
    {kSplinesEffect, "Splines", drawSplines, kSplinesDefaults},
    {kPlasmaEffect, "Plasma", drawPlasma, kPlasmaDefaults},
    {kPerlinNoiseEffect, "Perlin Noise", drawPerlinNoise, kPerlinNoiseDefaults},
    {kBlobsEffect, "Blobs", drawBlobs, kBlobsDefaults},
    {kCellNoiseEffect, "Cell Noise", drawCellNoise, kCellNoiseDefaults},
    {kSinePlasmaEffect, "Sine Plasma", drawSinePlasma, kSinePlasmaDefaults},
    {kWormsEffect, "Worms", drawWorms, kWormsDefaults},
    {kPatternEffect, "Pattern", drawPattern, kPatternDefaults},
    {kPointsEffect, "Points", drawPoints, kPointsDefaults},
    {kFractalPlasmaEffect, "Fractal Plasma", drawFractalPlasma, kFractalPlasmaDefaults},
    {kTreesEffect, "Trees", drawTrees, kTreesDefaults},
    {kFibersEffect, "Fibers", drawFibers, kFibersDefaults},
};

}  // namespace

// The table is exposed as a span over this constant array, without copying the rows.
const std::span<const EffectEntry> kGeneratorScriptEffects{kEffects};

}  // namespace rvl::fxscript
