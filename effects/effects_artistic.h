// The artistic and edge effects of the catalogue: sketch recipes that merge a grey,
// inverted, smeared copy back, pencil and relief recipes, the painterly library calls,
// the effect-script edges and reliefs, the grey-plane effects and the blurred-copy
// recipes (glows and the drop shadow).
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

// The recipes, one function each (in their own namespace: names such as "emboss" or
// "maximum" are too plain to share with the other families).
namespace artistic {

// Sketch recipes.
void charcoal(const EffectArgs& a);
void edge3(const EffectArgs& a);
void glow(const EffectArgs& a);
void outliner1(const EffectArgs& a);
void outliner2(const EffectArgs& a);
void colorPencil2(const EffectArgs& a);
void emboss3(const EffectArgs& a);
void watercolorAndInk(const EffectArgs& a);
// Relief and pencil recipes.
void colorPencil(const EffectArgs& a);
void crayon(const EffectArgs& a);
void pointillism(const EffectArgs& a);
// Library and effect-script effects.
void oilPaint(const EffectArgs& a);
void stipple(const EffectArgs& a);
void scribble(const EffectArgs& a);
void crackle(const EffectArgs& a);
void gauzy(const EffectArgs& a);
void halftone(const EffectArgs& a);
void bevel(const EffectArgs& a);
void mosaic(const EffectArgs& a);
void edge(const EffectArgs& a);
void bump(const EffectArgs& a);
void emboss2(const EffectArgs& a);
void maximum(const EffectArgs& a);
void minimum(const EffectArgs& a);
// Grey-plane effects.
void emboss(const EffectArgs& a);
void fingerprint(const EffectArgs& a);
void edge2(const EffectArgs& a);
// Blurred-copy recipes.
void radiant(const EffectArgs& a);
void radiant2(const EffectArgs& a);
void dropShadow(const EffectArgs& a);

// A built-in filter of the effect's own name on the whole layer, written back masked.
template <const char* Name>
void wholeLayerFilter(const EffectArgs& a);

inline constexpr char kBasRelief[] = "Bas Relief";
inline constexpr char kVignette[] = "Vignette";
inline constexpr char kBorderize[] = "Borderize";
inline constexpr char kReflection[] = "Reflection";

}  // namespace artistic

inline constexpr auto kArtisticEffects = std::to_array<Effect>({
    {"Charcoal", artistic::charcoal},
    {"Edge3", artistic::edge3},
    {"Glow", artistic::glow},
    {"Outliner 1", artistic::outliner1},
    {"Outliner 2", artistic::outliner2},
    {"Color Pencil 2", artistic::colorPencil2},
    {"Emboss3", artistic::emboss3},
    {"Watercolor and Ink", artistic::watercolorAndInk},
    {"Color Pencil", artistic::colorPencil},
    {"Crayon", artistic::crayon},
    {"Pointillism", artistic::pointillism},
    {artistic::kBasRelief, artistic::wholeLayerFilter<artistic::kBasRelief>},
    {artistic::kVignette, artistic::wholeLayerFilter<artistic::kVignette>},
    {artistic::kBorderize, artistic::wholeLayerFilter<artistic::kBorderize>},
    {artistic::kReflection, artistic::wholeLayerFilter<artistic::kReflection>},
    {"Oil Paint", artistic::oilPaint},
    {"Stipple", artistic::stipple},
    {"Scribble", artistic::scribble},
    {"Crackle", artistic::crackle},
    {"Gausy", artistic::gauzy},
    {"Halftone", artistic::halftone},
    {"Bevel", artistic::bevel},
    {"Mosaic", artistic::mosaic},
    {"Edge", artistic::edge},
    {"Bump", artistic::bump},
    {"Emboss2", artistic::emboss2},
    {"Maximum", artistic::maximum},
    {"Minimum", artistic::minimum},
    {"Emboss", artistic::emboss},
    {"Fingerprint", artistic::fingerprint},
    {"Edge2", artistic::edge2},
    {"Radiant", artistic::radiant},
    {"Radiant 2", artistic::radiant2},
    {"Drop Shadow", artistic::dropShadow},
});

}  // namespace rvl
