/*
 * Turns slider, flag and style values into the arguments of the catalogue's distortion effects, in
 * four families. The transform effects clear the imaging library's transform chain, append one
 * transform and run the chain over the refreshed, premultiplied source. The quadrilateral warps
 * take a region, either the page or the current layer's painted extents, shift its four corners by
 * amounts from the sliders, and warp the region onto the shifted corners. The effect-script
 * effects hand numbered slots to alphaSeparatedStep. The flips reverse the layer in place.
 */
#include "effects/effects_distortion.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "external/fxscript/distortion.h"
#include "external/imaging/transform.h"
#include "external/imaging/warp.h"
#include "page/page.h"
#include "ravelin.h"

namespace rvl::distortion {

using namespace imaging;

namespace {

// A nonzero library result means success. The pipelines receive that as a bool.
bool ok(uint32_t result) { return result != 0; }

// The page's sides and the longer of them, for the recipes' arithmetic.
double w() { return double(W()); }
double h() { return double(H()); }
// The radii of the transform effects scale with the longer side. On an 800 × 600 page with s1 =
// 50, lens gets trunc(0.5 × 800) = 400.
double longer() { return std::max(w(), h()); }

// A centre position from a slider: -side at 0, 0 at 50, +side at 100.
int32_t across(double side, float s) { return trunc32(side * s * 0.01 * 2 - side); }

// The transform step: the refreshed, premultiplied source through the chain with the one
// transform add() appends, uncovered pixels in the colour with alpha 0.
template <class Add>
void transformStep(const EffectArgs& a, Add add) {
  filteredPipeline([&](uint8_t* src, uint8_t* dst) {
    // The chain is library state, so it is cleared before every append. That keeps only this
    // effect's transform in it.
    ISE3ClearAllTransforms();
    // The && stops at a failed append, so the chain is never run and the pipeline gets false.
    return ok(add()) && ok(ISE3TransformProcess(src, W(), H(), W() * 4, dst, W() * 4, 4, kEdgeFill, a.packedColour));
  });
}

// ---- the quadrilateral warps ----

int32_t saturated(int64_t v) {
  // Corners are summed in 64 bits and clamped into int32 before the library sees them. For
  // example, 3,000,000,000 becomes 2,147,483,647.
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// k(f, s) = trunc(f × (50 − s)): positive below the middle of the slider, negative above.
int64_t k(double f, float s) { return trunc32(f * (50 - s)); }

// at[i][0] is corner i's x and at[i][1] is its y.
struct Corners {
  int32_t at[4][2];
};

// The region the warp moves: the page, or the painted extents of the current layer with
// flag1.
struct Region {
  // The coordinates are 64-bit so that edge plus shift cannot overflow before saturated() clamps
  // it.
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  // The extents are inclusive, so a full 800-pixel-wide page gives ew = 799, not 800.
  double ew() const { return double(right - left); }
  double eh() const { return double(bottom - top); }
  // S0..S3 (and the start of every D): bottom-left, top-left, top-right, bottom-right.
  Corners corners() const {
    return {{{saturated(left), saturated(bottom)},
             {saturated(left), saturated(top)},
             {saturated(right), saturated(top)},
             {saturated(right), saturated(bottom)}}};
  }
};

Region regionOf(const EffectArgs& a) {
  // By default the region is the whole page, with inclusive last column and row. Only flag1 == 1
  // replaces it with the extents that RVL_FindDataExtentsLayer writes into these four variables.
  int32_t left = 0, top = 0, right = int32_t(W()) - 1, bottom = int32_t(H()) - 1;
  if (a.flag1 == 1) RVL_FindDataExtentsLayer(page.currentLayerIndex, &left, &top, &right, &bottom);
  return {left, top, right, bottom};
}

void setCorner(Corners& d, int i, int64_t x, int64_t y) {
  d.at[i][0] = saturated(x);
  d.at[i][1] = saturated(y);
}

// The quadrilateral warp step: the refreshed, premultiplied source's region drawn onto the
// destination corners over the colour with alpha 0. A degenerate quadrilateral fails the
// warp and leaves the layer as it is.
void quadWarp(const EffectArgs& a, const Region& r, const Corners& d) {
  // The source quadrilateral is always the region's own corners; only the destination corners
  // differ between effects.
  const Corners s = r.corners();
  filteredPipeline([&](uint8_t* src, uint8_t* dst) {
    // The clear has to come before the warp, since clearing afterwards would erase the warped
    // pixels.
    RVL_ClearRGBA32(dst, int32_t(W()) * 4, a.red, a.green, a.blue, 0);
    return ok(IS3PolygonWarpImage(src, W(), H(), W() * 4, dst, W(), H(), W() * 4, s.at[0], s.at[1], s.at[2], s.at[3],
                                  d.at[0], d.at[1], d.at[2], d.at[3], 32, 0, 0, 2));
  });
}

// The four corners from their coordinates.
Corners quad(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3) {
  Corners d{};
  setCorner(d, 0, x0, y0);
  setCorner(d, 1, x1, y1);
  setCorner(d, 2, x2, y2);
  setCorner(d, 3, x3, y3);
  return d;
}

// ---- the effect-script steps ----

void as(int32_t number, std::initializer_list<FxSlot> slots) { alphaSeparatedStep(number, slots, false); }
// as and asRaw differ only in the bool passed to alphaSeparatedStep. Scratch, Divider, Carpet,
// Glass, Voxel and Seamless use asRaw.
void asRaw(int32_t number, std::initializer_list<FxSlot> slots) { alphaSeparatedStep(number, slots, true); }

}  // namespace

// ---- the transform chain ----

void elliptical(const EffectArgs& a) {
  transformStep(a, [&] {
    // The two sizes are percentages of width and height. On a 640-pixel-wide page, s1 = 25 gives
    // 160.
    return ISE3AddEllipticalTransform(W(), H(), trunc32(a.s1 * 0.01 * w()), trunc32(a.s2 * 0.01 * h()), 0, 0,
                                      uint32_t(a.style1));
  });
}

void lens(const EffectArgs& a) {
  transformStep(a, [&] { return ISE3AddLensTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), 0, 0); });
}

void marble(const EffectArgs& a) {
  transformStep(a, [&] {
    // s1 maps 0..100 onto 0.5..5.5, and s2 and s3 map onto 3..83.
    return ISE3AddMarbleTransform(W(), H(), a.s1 * 0.01 * 5 + 0.5, a.s2 * 0.01 * 80 + 3, a.s3 * 0.01 * 80 + 3);
  });
}

void offset(const EffectArgs& a) {
  // With W = 400 and s1 = 75, across gives trunc(400 × 75 × 0.02 − 400) = 200.
  transformStep(a, [&] { return ISE3AddOffsetTransform(W(), H(), across(w(), a.s1), across(h(), a.s2), uint32_t(a.style1)); });
}

void pinch(const EffectArgs& a) {
  transformStep(a, [&] {
    return ISE3AddPinchTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), trunc32(a.s2), across(w(), a.s3),
                                 across(h(), a.s4));
  });
}

void ripple(const EffectArgs& a) {
  transformStep(a, [&] {
    return ISE3AddRippleTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), trunc32(a.s2), trunc32(a.s3),
                                  across(w(), a.s4), across(h(), a.s5), uint32_t(a.style1));
  });
}

void spin(const EffectArgs& a) {
  transformStep(a, [&] {
    // s2 maps 0..100 onto an angle from −180 to 180, so s2 = 75 gives 90.
    return ISE3AddSpinTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), trunc32(a.s2 * 0.01 * 360 - 180),
                                across(w(), a.s3), across(h(), a.s4));
  });
}

void spinWave(const EffectArgs& a) {
  transformStep(a, [&] {
    return ISE3AddSpinWaveTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), trunc32(a.s2 * 0.01 * 360 - 180),
                                    trunc32(a.s3), across(w(), a.s4), across(h(), a.s5));
  });
}

void wave(const EffectArgs& a) {
  // s1 maps onto 0..20, and s2 passes truncated.
  transformStep(a, [&] { return ISE3AddWaveTransform(W(), H(), a.s1 * 0.01 * 20, trunc32(a.s2), uint32_t(a.style1)); });
}

void wow(const EffectArgs& a) {
  transformStep(a, [&] { return ISE3AddWowTransform(W(), H(), trunc32(a.s1 * 0.01 * longer()), uint32_t(a.style1)); });
}

void zigZag(const EffectArgs& a) {
  transformStep(a, [&] { return ISE3AddZigZagTransform(W(), H(), a.s1 * 0.01 * 20, trunc32(a.s2), uint32_t(a.style1)); });
}

// The source as the host last filled it (no refresh, no premultiply); the layer's own
// pixels repeat past the edges. The effect's seed picks the scatter.
void frostedGlass(const EffectArgs& a) {
  asIsPipeline([&](uint8_t* src, uint8_t* dst) {
    ISE3ClearAllTransforms();
    // The seed is set after the clear and before the append, so the same seed gives the same
    // scatter.
    ISE3SetTransformSeed(a.seed);
    // The scatter amount is trunc(s1 × 0.5), 0 to 50.
    return ok(ISE3AddRandomTransform(W(), H(), trunc32(a.s1 * 0.5))) &&
           ok(ISE3TransformProcess(src, W(), H(), W() * 4, dst, W() * 4, 4, kEdgeClamp, a.packedColour));
  });
}

// ---- the quadrilateral warps ----

void stretch(const EffectArgs& a) {
  const Region r = regionOf(a);
  // k is positive below 50, pulling the edges inward, and negative above 50, pushing them out.
  // With ew = 799 and s1 = 30, k(7.99, 30) = trunc(7.99 × 20) = 159, so left moves +159 and right
  // moves −159.
  const int64_t dx = k(r.ew() * 0.01, a.s1), dy = k(r.eh() * 0.01, a.s2);
  quadWarp(a, r,
           quad(r.left + dx, r.bottom - dy, r.left + dx, r.top + dy, r.right - dx, r.top + dy, r.right - dx,
                r.bottom - dy));
}

void stretchEdge(const EffectArgs& a) {
  const Region r = regionOf(a);
  // Each edge moves on its own: s1 the top, s2 the bottom, s3 the left and s4 the right.
  const int64_t t = k(r.eh() * 0.01, a.s1), b = k(r.eh() * 0.01, a.s2);
  const int64_t l = k(r.ew() * 0.01, a.s3), rt = k(r.ew() * 0.01, a.s4);
  quadWarp(a, r, quad(r.left + l, r.bottom - b, r.left + l, r.top + t, r.right - rt, r.top + t, r.right - rt, r.bottom - b));
}

void perspective(const EffectArgs& a) {
  const Region r = regionOf(a);
  // s1 squeezes the left side vertically and s3 the right side, while s2 narrows the top edge and
  // s4 the bottom edge.
  const int64_t pa = k(r.eh() * 0.01, a.s1), pb = k(r.ew() * 0.01, a.s2);
  const int64_t pc = k(r.eh() * 0.01, a.s3), pd = k(r.ew() * 0.01, a.s4);
  quadWarp(a, r,
           quad(r.left + pd, r.bottom - pa, r.left + pb, r.top + pa, r.right - pb, r.top + pc, r.right - pd,
                r.bottom - pc));
}

// Corner i moves diagonally by (k(ew × 0.01, s_i), k(eh × 0.01, s_i)).
void warp(const EffectArgs& a) {
  const Region r = regionOf(a);
  const float s[4] = {a.s1, a.s2, a.s3, a.s4};
  int64_t x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = k(r.ew() * 0.01, s[i]);
    y[i] = k(r.eh() * 0.01, s[i]);
  }
  // The signs make a positive shift move every corner toward the region's centre.
  quadWarp(a, r,
           quad(r.left + x[0], r.bottom - y[0], r.left + x[1], r.top + y[1], r.right - x[2], r.top + y[2],
                r.right - x[3], r.bottom - y[3]));
}

void verticalPivot(const EffectArgs& a) {
  const Region r = regionOf(a);
  const int64_t pa = k(r.eh() * 0.01, a.s1), pb = k(r.eh() * 0.01, a.s3);
  // pc and pd do not use k. pc moves the left edge in by s2 percent of ew, and pd moves the right
  // edge in by (100 − s4) percent. s2 = 0 with s4 = 100 keeps both edges where they are.
  const int64_t pc = trunc32(r.ew() * a.s2 * 0.01), pd = trunc32(r.ew() * (100 - a.s4) * 0.01);
  quadWarp(a, r,
           quad(r.left + pc, r.bottom - pa, r.left + pc, r.top + pa, r.right - pd, r.top + pb, r.right - pd,
                r.bottom - pb));
}

void horizontalPivot(const EffectArgs& a) {
  const Region r = regionOf(a);
  const int64_t pa = k(r.ew() * 0.01, a.s1), pb = k(r.ew() * 0.01, a.s3);
  // This mirrors verticalPivot: s2 and s4 move the top and bottom edges, while s1 and s3 squeeze
  // the top and bottom edges horizontally.
  const int64_t pc = trunc32(r.eh() * a.s2 * 0.01), pd = trunc32(r.eh() * (100 - a.s4) * 0.01);
  quadWarp(a, r,
           quad(r.left + pb, r.bottom - pd, r.left + pa, r.top + pc, r.right - pa, r.top + pc, r.right - pb,
                r.bottom - pd));
}

void skew(const EffectArgs& a) {
  const Region r = regionOf(a);
  // The factor is 0.02, so the shifts are twice as large. pa and pc slide whole left and right
  // edges along y, while pb and pd slide the top and bottom edges along x. With eh = 599 and s1 =
  // 25, pa = trunc(11.98 × 25) = 299.
  const int64_t pa = k(r.eh() * 0.02, a.s1), pb = k(r.ew() * 0.02, a.s2);
  const int64_t pc = k(r.eh() * 0.02, a.s3), pd = k(r.ew() * 0.02, a.s4);
  quadWarp(a, r,
           quad(r.left - pd, r.bottom + pa, r.left - pb, r.top + pa, r.right - pb, r.top + pc, r.right - pd,
                r.bottom + pc));
}

// One edge moves, chosen by style1 (0 left, 1 top, 2 right, 3 bottom); any other style
// keeps every corner.
void warpEdge(const EffectArgs& a) {
  const Region r = regionOf(a);
  const double kx = r.ew() * 0.04, ky = r.eh() * 0.04;
  const int64_t a1 = k(kx, a.s1), b1 = k(ky, a.s1), a2 = k(kx, a.s2), b2 = k(ky, a.s2);
  const int64_t a3 = k(kx, a.s3), b3 = k(ky, a.s3);
  Corners d = r.corners();
  // In every case s2 moves the chosen edge along its normal, s1 stretches or squeezes it about its
  // middle, and s3 slides it along itself.
  switch (a.style1) {
    case 0:
      setCorner(d, 0, r.left - a2, r.bottom - b3 - b1);
      setCorner(d, 1, r.left - a2, r.top + b1 - b3);
      break;
    case 1:
      setCorner(d, 1, r.left + a1 - a3, r.top + b2);
      setCorner(d, 2, r.right - a3 - a1, r.top + b2);
      break;
    case 2:
      setCorner(d, 2, r.right - a2, r.top + b1 - b3);
      setCorner(d, 3, r.right - a2, r.bottom - b3 - b1);
      break;
    case 3:
      setCorner(d, 3, r.right - a3 - a1, r.bottom - b2);
      setCorner(d, 0, r.left + a1 - a3, r.bottom - b2);
      break;
    default:
      break;
  }
  quadWarp(a, r, d);
}

// The corners whose flag (2 to 5) is set take the next of three shift pairs; the fourth
// corner only while a pair is left.
void warp3Point(const EffectArgs& a) {
  const Region r = regionOf(a);
  const double kx = r.ew() * 0.04, ky = r.eh() * 0.04;
  // The shift pairs are (s1, s2), (s3, s4) and (s5, s6), at 4% of the extents per slider step from
  // 50.
  const int64_t pairs[3][2] = {{k(kx, a.s1), k(ky, a.s2)}, {k(kx, a.s3), k(ky, a.s4)}, {k(kx, a.s5), k(ky, a.s6)}};
  Corners d = r.corners();
  int used = 0;
  const uint8_t flags[4] = {a.flag2, a.flag3, a.flag4, a.flag5};
  const int64_t cornerX[4] = {r.left, r.left, r.right, r.right}, cornerY[4] = {r.bottom, r.top, r.top, r.bottom};
  // With all four flags set, corners 0 to 2 take the three pairs and corner 3 stays. Both shifts
  // are subtracted, unlike in the other warps.
  for (int i = 0; i < 4 && used < 3; ++i) {
    if (flags[i] != 1) continue;
    setCorner(d, i, cornerX[i] - pairs[used][0], cornerY[i] - pairs[used][1]);
    ++used;
  }
  quadWarp(a, r, d);
}

// ---- the effect-script effects (alpha moved with the colours) ----

void twirl(const EffectArgs& a) {
  // Slot 3 maps s1 onto −360..360. Slots 4 and 5 take s2 and s3 raised to at least 1 before
  // truncation.
  as(fxscript::kTwirlEffect, {{3, trunc32(a.s1 * 7.2 - 360)},
                              {4, trunc32(std::max(a.s2, 1.0f))},
                              {5, trunc32(std::max(a.s3, 1.0f))},
                              {7, a.flag1}});
}

void sineDistortion(const EffectArgs& a) {
  // Slots 7 and 8 subtract 1, so s5 = 100 gives W − 1, the last column.
  as(fxscript::kSineDistortionEffect, {{3, trunc32(w() * 0.01 * a.s1)},
                                       {4, trunc32(h() * 0.01 * a.s2)},
                                       {5, trunc32(a.s3 * 0.33333334f)},
                                       {6, trunc32(a.s4 * 0.33333334f)},
                                       {7, trunc32(w() * 0.01 * a.s5 - 1)},
                                       {8, trunc32(h() * 0.01 * a.s6 - 1)},
                                       {9, a.flag1}});
}

void kaleidoscope(const EffectArgs& a) {
  as(fxscript::kKaleidoscopeEffect, {{3, trunc32(w() * 0.01 * a.s1)},
                                     {4, trunc32(h() * 0.01 * a.s2)},
                                     {5, trunc32(a.s3 * 0.33333334f)},
                                     {6, a.style1}});
}

void waves(const EffectArgs& a) {
  as(fxscript::kWavesEffect,
     {{3, trunc32(a.s1 * 10)}, {4, trunc32(a.s2 * 5)}, {6, trunc32(a.s3 * 3.6)}, {5, a.flag1}});
}

void zoom(const EffectArgs& a) {
  // s1 = 0 still gives 1. s2 and s3 map 0..100 onto −1000..1000.
  as(fxscript::kZoomEffect,
     {{3, trunc32(a.s1 * 10 + 1)}, {4, trunc32(a.s2 * 20 - 1000)}, {5, trunc32(a.s3 * 20 - 1000)}, {7, a.flag1}});
}

void rotate(const EffectArgs& a) {
  as(fxscript::kRotateEffect, {{3, trunc32(a.s1 * 7.2 - 360)}, {4, trunc32(a.s2 * 10)}});
}

void tilt(const EffectArgs& a) {
  as(fxscript::kTiltEffect, {{3, trunc32(a.s1 * 20 - 1000)}, {4, trunc32(a.s2 * 20 - 1000)}});
}

void scratch(const EffectArgs& a) {
  // Slot 3 carries the effect's seed, as it does for Glass.
  asRaw(fxscript::kScratchEffect, {{3, a.seed},
                                   {4, trunc32(a.s1)},
                                   {5, trunc32(a.s2 * 4)},
                                   {6, trunc32(a.s3 * 3.6)},
                                   {7, a.flag1},
                                   {9, a.flag2}});
}

void divider(const EffectArgs& a) { asRaw(fxscript::kDividerEffect, {{3, trunc32(a.s1)}, {4, trunc32(a.s2)}}); }

void carpet(const EffectArgs& a) { asRaw(fxscript::kCarpetEffect, {{3, trunc32(a.s1 * 5)}, {4, trunc32(a.s2 * 5)}}); }

void glass(const EffectArgs& a) {
  asRaw(fxscript::kGlassEffect, {{3, a.seed}, {4, trunc32(a.s1 * 10)}, {5, trunc32(a.s2 * 0.25)}});
}

// Slot 3 is s1 + 4, so the slot never drops below 4 while s1 ≥ 0.
void voxel(const EffectArgs& a) { asRaw(fxscript::kVoxelEffect, {{3, trunc32(a.s1 + 4)}}); }

void seamless(const EffectArgs& a) { asRaw(fxscript::kSeamlessEffect, {{3, trunc32(a.s1 * 3)}}); }

// ---- the flips ----

void horizontalFlip(const EffectArgs&) {
  inPlacePipeline([](uint8_t* src) { return ok(IS3HorizontalFlipImage(src, W(), H(), 4, W() * 4)); });
}

void verticalFlip(const EffectArgs&) {
  // This flip takes the row length in bytes and the height, without a pixel size.
  inPlacePipeline([](uint8_t* src) { return ok(IS3VerticalFlipImage(src, W() * 4, H())); });
}

}  // namespace rvl::distortion
