// The distortion and transform effects of the catalogue: the parametric warps of the
// imaging library's transform chain, the quadrilateral warps whose corners are computed
// here, the geometric effects of the effect-script library (which move alpha with the
// colours) and the flips.
#pragma once

#include <array>

#include "effects/effect.h"

namespace rvl {

// The recipes, one a row (their own namespace keeps the short names apart from the rest
// of the engine).
namespace distortion {

void elliptical(const EffectArgs& a);
void lens(const EffectArgs& a);
void marble(const EffectArgs& a);
void offset(const EffectArgs& a);
void perspective(const EffectArgs& a);
void warp(const EffectArgs& a);
void warpEdge(const EffectArgs& a);
void warp3Point(const EffectArgs& a);
void stretch(const EffectArgs& a);
void stretchEdge(const EffectArgs& a);
void verticalPivot(const EffectArgs& a);
void horizontalPivot(const EffectArgs& a);
void skew(const EffectArgs& a);
void pinch(const EffectArgs& a);
void ripple(const EffectArgs& a);
void spin(const EffectArgs& a);
void spinWave(const EffectArgs& a);
void wave(const EffectArgs& a);
void wow(const EffectArgs& a);
void zigZag(const EffectArgs& a);
void twirl(const EffectArgs& a);
void sineDistortion(const EffectArgs& a);
void kaleidoscope(const EffectArgs& a);
void scratch(const EffectArgs& a);
void waves(const EffectArgs& a);
void divider(const EffectArgs& a);
void carpet(const EffectArgs& a);
void glass(const EffectArgs& a);
void voxel(const EffectArgs& a);
void zoom(const EffectArgs& a);
void rotate(const EffectArgs& a);
void horizontalFlip(const EffectArgs& a);
void verticalFlip(const EffectArgs& a);
void tilt(const EffectArgs& a);
void seamless(const EffectArgs& a);
void frostedGlass(const EffectArgs& a);

}  // namespace distortion

inline constexpr auto kDistortionEffects = std::to_array<Effect>({
    {"Elliptical", distortion::elliptical},
    {"Lens", distortion::lens},
    {"Marble", distortion::marble},
    {"Offset", distortion::offset},
    {"Perspective", distortion::perspective},
    {"Warp", distortion::warp},
    {"Warp Edge", distortion::warpEdge},
    {"Warp 3 Point", distortion::warp3Point},
    {"Stretch", distortion::stretch},
    {"Stretch Edge", distortion::stretchEdge},
    {"Vertical Pivot", distortion::verticalPivot},
    {"Horizontal Pivot", distortion::horizontalPivot},
    {"Skew", distortion::skew},
    {"Pinch", distortion::pinch},
    {"Ripple", distortion::ripple},
    {"Spin", distortion::spin},
    {"Spin Wave", distortion::spinWave},
    {"Wave", distortion::wave},
    {"Wow", distortion::wow},
    {"Zig Zag", distortion::zigZag},
    {"Twirl", distortion::twirl},
    {"Sine Distortion", distortion::sineDistortion},
    {"Kaleidoscope", distortion::kaleidoscope},
    {"Scratch", distortion::scratch},
    {"Waves", distortion::waves},
    {"Divider", distortion::divider},
    {"Carpet", distortion::carpet},
    {"Glass", distortion::glass},
    {"Voxel", distortion::voxel},
    {"Zoom", distortion::zoom},
    {"Rotate", distortion::rotate},
    {"Horizontal Flip", distortion::horizontalFlip},
    {"Vertical Flip", distortion::verticalFlip},
    {"Tilt", distortion::tilt},
    {"Seamless", distortion::seamless},
    {"Frosted Glass", distortion::frostedGlass},
});

}  // namespace rvl
