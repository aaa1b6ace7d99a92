// The generators, backgrounds and textures of the catalogue: noise and plasma, shapes
// scattered by the effect-script library, repeating patterns from the layer or from an
// effect script, backgrounds tiled from an effect script, and paper textures applied as
// emboss, bump or displacement relief.
#pragma once

#include <array>
#include <cstdint>

#include "effects/effect.h"

namespace rvl {

namespace generators {

// The blend code the effect-script generators take for the host's blend choice
// (style2): 0 becomes 12, 1..12 become 0..11, anything else stays as it is.
constexpr int32_t blendCode(int32_t style2) {
  if (style2 == 0) return 12;
  if (style2 >= 1 && style2 <= 12) return style2 - 1;
  return style2;
}

void patternizer(const EffectArgs& a);
void colorNoise(const EffectArgs& a);
void hugoNoise(const EffectArgs& a);
void perlinNoise(const EffectArgs& a);
void lines(const EffectArgs& a);
void points(const EffectArgs& a);
void circles(const EffectArgs& a);
void rectangles(const EffectArgs& a);
void splines(const EffectArgs& a);
void worms(const EffectArgs& a);
void fibers(const EffectArgs& a);
void trees(const EffectArgs& a);
void generateNoise(const EffectArgs& a);
void blobs(const EffectArgs& a);
void plasma(const EffectArgs& a);
void sinePlasma(const EffectArgs& a);
void fractalPlasma(const EffectArgs& a);
void generatePerlinNoise(const EffectArgs& a);
void pattern(const EffectArgs& a);
void patternExplorer(const EffectArgs& a);
// One recipe per family; the five names only tell the host which folder the path is from.
void backgrounds(const EffectArgs& a);
void texturizeEmboss(const EffectArgs& a);
void texturizeBump(const EffectArgs& a);
void displacementBumpFamily(const EffectArgs& a);

}  // namespace generators

inline constexpr auto kGeneratorEffects = std::to_array<Effect>({
    {"Patternizer", generators::patternizer},
    {"Color Noise", generators::colorNoise},
    {"Hugo Noise", generators::hugoNoise},
    {"Perlin Noise", generators::perlinNoise},
    {"Lines", generators::lines},
    {"Points", generators::points},
    {"Circles", generators::circles},
    {"Rectangles", generators::rectangles},
    {"Splines", generators::splines},
    {"Worms", generators::worms},
    {"Fibers", generators::fibers},
    {"Trees", generators::trees},
    {"Generate Noise", generators::generateNoise},
    {"Blobs", generators::blobs},
    {"Plasma", generators::plasma},
    {"Sine Plasma", generators::sinePlasma},
    {"Fractal Plasma", generators::fractalPlasma},
    {"Generate Perlin Noise", generators::generatePerlinNoise},
    {"Pattern", generators::pattern},
    {"Pattern Explorer", generators::patternExplorer},
    {"Backgrounds Material", generators::backgrounds},
    {"Backgrounds Nature", generators::backgrounds},
    {"Backgrounds Surface", generators::backgrounds},
    {"Backgrounds Other", generators::backgrounds},
    {"Backgrounds Utility", generators::backgrounds},
    {"Texturize Emboss Material", generators::texturizeEmboss},
    {"Texturize Emboss Nature", generators::texturizeEmboss},
    {"Texturize Emboss Surface", generators::texturizeEmboss},
    {"Texturize Emboss Other", generators::texturizeEmboss},
    {"Texturize Emboss Utility", generators::texturizeEmboss},
    {"Texturize Bump Material", generators::texturizeBump},
    {"Texturize Bump Nature", generators::texturizeBump},
    {"Texturize Bump Surface", generators::texturizeBump},
    {"Texturize Bump Other", generators::texturizeBump},
    {"Texturize Bump Utility", generators::texturizeBump},
    {"Displacement Bump Material", generators::displacementBumpFamily},
    {"Displacement Bump Nature", generators::displacementBumpFamily},
    {"Displacement Bump Surface", generators::displacementBumpFamily},
    {"Displacement Bump Other", generators::displacementBumpFamily},
    {"Displacement Bump Utility", generators::displacementBumpFamily},
});

}  // namespace rvl
