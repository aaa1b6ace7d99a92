// The compositing across vector lanes, compiled once per x86 vector target (SSE4, AVX2,
// AVX-512 and the rest of Highway's list) and dispatched at run time:
//  - blendLanes: the floating-point blend of a batch of staged pixels;
//  - mergeRowLanes: a whole MergePixels row of a standard mode without a mask;
//  - compositeRowLanes: one render entry of a standard mode over a row of accumulators.
//
// Each line of the blend mirrors one line of blendPixelAs: the same operands in the same
// order, a multiply and an add never fused into one step, the same comparisons feeding the
// same choices (a comparison with a value that is not a number is false in both). Division
// and square root are correctly rounded in the lanes as in scalar code. Where the scalar
// step divides and rounds to float, the lanes may take a cheaper road to the same float:
// a multiplication by the reciprocal away from halfway points (quotient65280), or a float
// division of values that are floats (see FloatQuotient). Every lane ends with the bits
// the per-pixel step gives.
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "compose/blend_lanes.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "compose/blend_lanes.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/cache_control.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace rvl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DoubleTag = hn::ScalableTag<double>;
inline constexpr size_t kStandardModes = 21;
// How far ahead of the pixels being composited the rows are fetched (they stream from
// memory: asking for them early hides the wait).
inline constexpr size_t kPrefetchPixels = 256;
using VD = hn::Vec<DoubleTag>;

// double(float(v)): the rounding of every (f) quantity.
HWY_INLINE VD ToFloat(VD v) {
  const DoubleTag d;
  const hn::Rebind<float, DoubleTag> df;
  return hn::PromoteTo(d, hn::DemoteTo(df, v));
}

// unitClamp: v > 0 ? (v < 1 ? v : 1) : 0, so a value that is not a number becomes 0.
HWY_INLINE VD UnitClamp(VD v) {
  const DoubleTag d;
  const VD zero = hn::Zero(d), one = hn::Set(d, 1.0);
  return hn::IfThenElse(v > zero, hn::IfThenElse(v < one, v, one), zero);
}

// quotient65280 across lanes, three channels at a time: float(x / 65280.0) by a
// multiplication, unless a lane's product lies near a point halfway between two floats,
// when the channels are divided.
HWY_INLINE void Quotients65280(const VD (&x)[3], VD (&out)[3]) {
  const DoubleTag d;
  const hn::RebindToSigned<DoubleTag> di;
  const VD reciprocal = hn::Set(d, 1.0 / 65280.0);
  const auto lowBits = hn::Set(di, int64_t{0x1FFFFFFF});
  const auto below = hn::Set(di, int64_t{0x10000000 - 65}), above = hn::Set(di, int64_t{0x10000000 + 65});
  VD q[3];
  auto nearHalf = hn::Zero(di);
  for (int c = 0; c < 3; ++c) {
    q[c] = x[c] * reciprocal;
    const auto low = hn::And(hn::BitCast(di, q[c]), lowBits);
    nearHalf = hn::Or(nearHalf, hn::And(hn::VecFromMask(di, low > below), hn::VecFromMask(di, above > low)));
  }
  if (!hn::AllFalse(d, hn::RebindMask(d, hn::MaskFromVec(nearHalf)))) {
    for (int c = 0; c < 3; ++c) out[c] = ToFloat(x[c] / hn::Set(d, 65280.0));
    return;
  }
  for (int c = 0; c < 3; ++c) out[c] = ToFloat(q[c]);
}

// double(float(x / y)) for x and y that are floats: the quotient in float lanes. A double
// quotient rounded to float is the float quotient (a double carries more than twice a
// float's precision and two more bits, so the second rounding never lands differently).
HWY_INLINE VD FloatQuotient(VD x, VD y) {
  const DoubleTag d;
  const hn::Rebind<float, DoubleTag> df;
  return hn::PromoteTo(d, hn::DemoteTo(df, x) / hn::DemoteTo(df, y));
}

// std::min(a, b) is (b < a) ? b : a.
HWY_INLINE VD MinAsStd(VD a, VD b) { return hn::IfThenElse(b < a, b, a); }

// The blend of one vector of pixels: colour (the staged source colour, integers), as, the
// destination's colour x (16-bit channels, or the accumulator's floats) and ad. Gives the
// result colour (un-premultiplied, clamped to [0, 1]) and alpha (clamped).
template <int32_t Formula, bool FromAccumulator>
HWY_INLINE void BlendVectors(const VD (&colour)[3], VD as, const VD (&x)[3], VD ad, VD (&outColour)[3],
                             VD& outAlpha) {
  const DoubleTag d;
  const VD one = hn::Set(d, 1.0), two = hn::Set(d, 2.0);
  // The premultiplied destination channels.
  VD D[3];
  if constexpr (FromAccumulator) {
    for (int c = 0; c < 3; ++c) D[c] = ToFloat(x[c] * ad);
  } else {
    const VD products[3] = {x[0] * ad, x[1] * ad, x[2] * ad};
    Quotients65280(products, D);
  }

  const VD ias = ToFloat(one - as);
  const VD iad = ToFloat(one - ad);
  VD S[3];
  const VD products[3] = {colour[0] * as, colour[1] * as, colour[2] * as};
  Quotients65280(products, S);
  VD ar = ToFloat(iad * as + ad);
  VD rc[3];
  const VD sa = as, da = ad, isa = ias, ida = iad;

  const auto each = [&](auto channel) {
    for (int c = 0; c < 3; ++c) rc[c] = channel(S[c], D[c]);
  };
  if constexpr (Formula == 1) {  // Multiply
    each([&](VD s, VD t) { return s * ida + t * isa + s * t; });
  } else if constexpr (Formula == 2) {  // Screen
    each([&](VD s, VD t) { return s + t - s * t; });
  } else if constexpr (Formula == 3) {  // Darken
    each([&](VD s, VD t) { return hn::IfThenElse(t * sa <= s * da, t + s * ida, s + t * isa); });
  } else if constexpr (Formula == 4) {  // Lighten
    each([&](VD s, VD t) { return hn::IfThenElse(t * sa >= s * da, t + s * ida, s + t * isa); });
  } else if constexpr (Formula == 5) {  // Difference
    each([&](VD s, VD t) { return s + t - two * MinAsStd(s * da, t * sa); });
  } else if constexpr (Formula == 6 || Formula == 7) {  // Negation, Exclusion
    each([&](VD s, VD t) { return s * da + t * sa - two * s * t + s * ida + t * isa; });
  } else if constexpr (Formula == 8 || Formula == 9) {  // Overlay, Hard Light
    each([&](VD s, VD t) {
      const auto low = Formula == 8 ? da > two * t : sa > two * s;
      const VD rest = s * ida + t * isa;
      return hn::IfThenElse(low, two * s * t + rest, sa * da - two * (sa - s) * (da - t) + rest);
    });
  } else if constexpr (Formula == 10) {  // Soft Light
    const VD eight = hn::Set(d, 8.0), three = hn::Set(d, 3.0);
    each([&](VD s, VD t) {
      const VD m = t / da;
      const VD rest = s * ida + t * isa;
      const VD dark = t * (sa + (one - m) * (two * s - sa)) + rest;
      const VD mid = t * (sa + (two * s - sa) * (one - m) * (three - eight * m)) + rest;
      const VD light = t * sa + (two * s - sa) * (hn::Sqrt(m) * da - t) + rest;
      return hn::IfThenElse(two * s < sa, dark, hn::IfThenElse(eight * t <= da, mid, light));
    });
  } else if constexpr (Formula == 11) {  // Dodge
    each([&](VD s, VD t) {
      const VD rest = s * ida + t * isa;
      return hn::IfThenElse(s * da + t * sa >= sa * da, sa * da + rest, t * sa / (one - s / sa) + rest);
    });
  } else if constexpr (Formula == 12) {  // Burn
    each([&](VD s, VD t) {
      const VD rest = s * ida + t * isa;
      return hn::IfThenElse(s * da + t * sa <= sa * da, rest, sa * (s * da + t * sa - sa * da) / s + rest);
    });
  } else if constexpr (Formula == 15) {  // Add
    each([&](VD s, VD t) { return s + t; });
    ar = da + sa;
  } else if constexpr (Formula == 16) {  // Subtract
    each([&](VD s, VD t) { return s + t - sa * da; });
    ar = da + sa;
  } else if constexpr (Formula == 17 || Formula == 18) {  // Texturize, Texturize2
    const VD half = hn::Set(d, 0.5), k175 = hn::Set(d, 1.75);
    const VD lightness = (colour[0] + colour[1] + colour[2]) / hn::Set(d, 3 * 65280.0);
    VD du[3];
    for (int c = 0; c < 3; ++c) du[c] = ToFloat(D[c] / da);
    if constexpr (Formula == 17) {
      VD y[3];
      for (int c = 0; c < 3; ++c) y[c] = du[c] + (lightness - half) * sa;
      const VD average = (y[0] + y[1] + y[2]) * hn::Set(d, 1.0 / 3);
      for (int c = 0; c < 3; ++c) rc[c] = du[c] + k175 * sa * (average - half);
    } else {
      for (int c = 0; c < 3; ++c) rc[c] = du[c] + k175 * sa * (lightness - half);
    }
    ar = da;
  } else if constexpr (Formula == 19) {  // Texturize3: the destination is kept
    for (int c = 0; c < 3; ++c) rc[c] = D[c];
    ar = da;
  } else {  // Normal and the modes that composite like it
    each([&](VD s, VD t) { return s + t * isa; });
  }

  outAlpha = UnitClamp(ar);
  // (Add and Subtract sum their alpha in double; every other result alpha is a float.)
  const VD inverse = Formula == 15 || Formula == 16 ? ToFloat(one / outAlpha) : FloatQuotient(one, outAlpha);
  for (int c = 0; c < 3; ++c) outColour[c] = UnitClamp(rc[c] * inverse);
}

template <int32_t Formula, bool FromAccumulator>
void BlendRun(BlendBatch& batch) {
  const DoubleTag d;
  const size_t lanes = hn::Lanes(d);
  const VD k65535 = hn::Set(d, 65535.0), k65280 = hn::Set(d, 65280.0);
  for (size_t i = 0; i < size_t(batch.count); i += lanes) {
    const VD colour[3] = {hn::LoadU(d, batch.source[0] + i), hn::LoadU(d, batch.source[1] + i),
                          hn::LoadU(d, batch.source[2] + i)};
    const VD as = hn::LoadU(d, batch.source[3] + i);
    const VD x[3] = {hn::LoadU(d, batch.destination[0] + i), hn::LoadU(d, batch.destination[1] + i),
                     hn::LoadU(d, batch.destination[2] + i)};
    const VD ad = hn::LoadU(d, batch.destination[3] + i);
    VD outColour[3], outAlpha;
    BlendVectors<Formula, FromAccumulator>(colour, as, x, ad, outColour, outAlpha);
    for (int c = 0; c < 3; ++c) {
      if constexpr (FromAccumulator) hn::StoreU(ToFloat(outColour[c]), d, batch.out[c] + i);
      else hn::StoreU(hn::Trunc(outColour[c] * k65280), d, batch.out[c] + i);
    }
    if constexpr (FromAccumulator) hn::StoreU(ToFloat(outAlpha), d, batch.out[3] + i);
    else hn::StoreU(hn::Trunc(outAlpha * k65535), d, batch.out[3] + i);
  }
}

// ---- Whole rows of a standard mode, pixel for pixel in the lanes ----------------------
// An RGBA64 pixel is one 64-bit lane (red in the low 16 bits, alpha in the high); its
// channels become doubles and results go back through the exponent of 2^52: v + 2^52
// holds the integer v (below 2^32) in its low mantissa bits.

using U64Tag = hn::RebindToUnsigned<DoubleTag>;
using VU = hn::Vec<U64Tag>;

HWY_INLINE VD ChannelOf(VU pixels, int shift) {
  const DoubleTag d;
  const U64Tag du;
  const VU v = hn::And(hn::ShiftRightSame(pixels, shift), hn::Set(du, uint64_t{0xFFFF}));
  return hn::BitCast(d, hn::Or(v, hn::Set(du, uint64_t{0x4330000000000000}))) - hn::Set(d, 4503599627370496.0);
}

// An integer-valued double from 0 to 65535 back to 16 bits in a 64-bit lane.
HWY_INLINE VU Bits16(VD v) {
  const DoubleTag d;
  const U64Tag du;
  return hn::And(hn::BitCast(du, v + hn::Set(d, 4503599627370496.0)), hn::Set(du, uint64_t{0xFFFF}));
}

// One vector of pixels of a standard mode M without a mask, as mergeRowAs does them one
// by one: a transparent source pixel leaves the destination; over a transparent
// destination the source is copied (a texturize mode clears); a pixel whose alpha the
// opacity took to 0 leaves the destination; an opaque Normal pixel is copied; the rest
// blend. opacityFactor is opacity + 1 (opacity below 255).
template <int32_t M, bool FullOpacity, bool KeepAlpha>
HWY_INLINE VU MergeVector(VU source, VU destination, VD opacityFactor, bool& changed) {
  constexpr int32_t Formula = M >= 1 && M <= 12 ? M : M >= 15 && M <= 19 ? M : 0;
  const DoubleTag d;
  const U64Tag du;
  const VD zero = hn::Zero(d);
  const VD sourceAlpha = ChannelOf(source, 48);
  const VD a = FullOpacity ? sourceAlpha : hn::Floor(sourceAlpha * opacityFactor * hn::Set(d, 1.0 / 256));
  const VD destinationAlpha = ChannelOf(destination, 48);
  const auto shown = sourceAlpha != zero;
  const auto overTransparent = destinationAlpha == zero;
  const auto opaqueNormal = M == 0 ? a >= hn::Set(d, 65280.0) : hn::Lt(a, zero);  // (never, for M > 0)
  const auto copy = hn::And(shown, hn::Or(overTransparent, opaqueNormal));
  const auto blend = hn::AndNot(hn::Or(hn::Or(overTransparent, opaqueNormal), a == zero), shown);
  changed = !hn::AllFalse(d, shown);
  if (!changed) return destination;

  const VU aBits = Bits16(a);
  const VU colourMask = hn::Set(du, uint64_t{0x0000FFFFFFFFFFFF});
  VU copied = hn::Or(hn::And(source, colourMask), hn::ShiftLeft<48>(aBits));
  if constexpr (M >= 17 && M <= 19) copied = hn::IfThenZeroElse(hn::RebindMask(du, overTransparent), copied);
  VU result = hn::IfThenElse(hn::RebindMask(du, copy), copied, destination);
  if (!hn::AllFalse(d, blend)) {
    const VD colour[3] = {ChannelOf(source, 0), ChannelOf(source, 16), ChannelOf(source, 32)};
    const VD x[3] = {ChannelOf(destination, 0), ChannelOf(destination, 16), ChannelOf(destination, 32)};
    const VD k65535 = hn::Set(d, 65535.0), k65280 = hn::Set(d, 65280.0);
    const VD as = FloatQuotient(a, k65535), ad = FloatQuotient(destinationAlpha, k65535);
    VD outColour[3], outAlpha;
    BlendVectors<Formula, false>(colour, as, x, ad, outColour, outAlpha);
    const VU blended = hn::Or(hn::Or(Bits16(hn::Trunc(outColour[0] * k65280)),
                                     hn::ShiftLeft<16>(Bits16(hn::Trunc(outColour[1] * k65280)))),
                              hn::Or(hn::ShiftLeft<32>(Bits16(hn::Trunc(outColour[2] * k65280))),
                                     hn::ShiftLeft<48>(Bits16(hn::Trunc(outAlpha * k65535)))));
    result = hn::IfThenElse(hn::RebindMask(du, blend), blended, result);
  }
  if constexpr (KeepAlpha) {
    const VU alphaMask = hn::Set(du, uint64_t{0xFFFF000000000000});
    result = hn::Or(hn::AndNot(alphaMask, result), hn::And(destination, alphaMask));
  }
  return result;
}

template <int32_t M, bool FullOpacity, bool KeepAlpha>
void MergeRun(const uint16_t* s, uint16_t* d, int32_t width, int32_t opacity) {
  const DoubleTag dd;
  const U64Tag du;
  const size_t lanes = hn::Lanes(du);
  const VD opacityFactor = hn::Set(dd, double((opacity < 0 ? 0 : opacity) + 1));
  size_t i = 0;
  const size_t count = size_t(width);
  for (; i + lanes <= count; i += lanes) {
    hwy::Prefetch(s + (i + kPrefetchPixels) * 4);
    hwy::Prefetch(d + (i + kPrefetchPixels) * 4);
    const VU source = hn::LoadU(du, reinterpret_cast<const uint64_t*>(s) + i);
    const VU destination = hn::LoadU(du, reinterpret_cast<const uint64_t*>(d) + i);
    bool changed;
    const VU result = MergeVector<M, FullOpacity, KeepAlpha>(source, destination, opacityFactor, changed);
    if (changed) hn::StoreU(result, du, reinterpret_cast<uint64_t*>(d) + i);
  }
  if (i < count) {
    // The last pixels through a vector's worth of room.
    HWY_ALIGN uint64_t sourceTail[HWY_LANES(uint64_t)] = {};
    HWY_ALIGN uint64_t destinationTail[HWY_LANES(uint64_t)] = {};
    const size_t rest = count - i;
    std::memcpy(sourceTail, s + i * 4, rest * 8);
    std::memcpy(destinationTail, d + i * 4, rest * 8);
    bool changed;
    const VU result =
        MergeVector<M, FullOpacity, KeepAlpha>(hn::Load(du, sourceTail), hn::Load(du, destinationTail), opacityFactor,
                                               changed);
    if (changed) {
      hn::Store(result, du, destinationTail);
      std::memcpy(d + i * 4, destinationTail, rest * 8);
    }
  }
}

// ---- One render entry of a standard mode over a row of view accumulators ------------
// The accumulators are held channel by channel (AccumulatorRow); each vector of pixels
// goes through the renderer's per-pixel steps: a transparent source pixel leaves the
// composite (except for the background entry, whose pixels count as opaque); the opacity
// scales the alpha; over a transparent composite the pixel is copied (a texturize mode
// clears); an opaque Normal pixel replaces the composite with alpha 1; the rest blend,
// an alpha the opacity took to 0 included.

using FloatTag = hn::Rebind<float, DoubleTag>;

template <int32_t M, bool FullOpacity, bool OpaqueBase>
HWY_INLINE void CompositeVector(VU pixels, VD opacityFactor, const AccumulatorRow& acc, size_t i) {
  constexpr int32_t Formula = M >= 1 && M <= 12 ? M : M >= 15 && M <= 19 ? M : 0;
  const DoubleTag d;
  const FloatTag df;
  const VD zero = hn::Zero(d), one = hn::Set(d, 1.0);
  const VD sourceAlpha = OpaqueBase ? hn::Set(d, 65535.0) : ChannelOf(pixels, 48);
  const auto shown = sourceAlpha != zero;
  if (hn::AllFalse(d, shown)) return;
  const VD a = FullOpacity ? sourceAlpha : hn::Floor(sourceAlpha * opacityFactor * hn::Set(d, 1.0 / 256));
  const VD x[3] = {hn::PromoteTo(d, hn::LoadU(df, acc.c[0] + i)), hn::PromoteTo(d, hn::LoadU(df, acc.c[1] + i)),
                   hn::PromoteTo(d, hn::LoadU(df, acc.c[2] + i))};
  const VD ad = hn::PromoteTo(d, hn::LoadU(df, acc.a + i));
  const auto overTransparent = ad == zero;
  const auto opaqueNormal = M == 0 ? a >= hn::Set(d, 65280.0) : hn::Lt(a, zero);  // (never, for M > 0)
  const auto copy = hn::And(shown, hn::Or(overTransparent, opaqueNormal));
  const auto blend = hn::AndNot(hn::Or(overTransparent, opaqueNormal), shown);
  const VD colour[3] = {ChannelOf(pixels, 0), ChannelOf(pixels, 16), ChannelOf(pixels, 32)};
  const VD k65535 = hn::Set(d, 65535.0);

  // Copies: the colour over 65280 and the alpha over 65535, clamped, as floats; alpha 1
  // for an opaque Normal pixel over a composite; transparent black for a texturize mode
  // over a transparent composite.
  VD result[4] = {x[0], x[1], x[2], ad};
  if (!hn::AllFalse(d, copy)) {
    VD quotients[3], copied[4];
    Quotients65280(colour, quotients);
    for (int c = 0; c < 3; ++c) copied[c] = UnitClamp(quotients[c]);
    copied[3] = hn::IfThenElse(hn::AndNot(overTransparent, opaqueNormal), one, UnitClamp(FloatQuotient(a, k65535)));
    if constexpr (M >= 17 && M <= 19) {
      for (int c = 0; c < 4; ++c) copied[c] = hn::IfThenZeroElse(overTransparent, copied[c]);
    }
    for (int c = 0; c < 4; ++c) result[c] = hn::IfThenElse(copy, copied[c], result[c]);
  }
  if (!hn::AllFalse(d, blend)) {
    VD outColour[3], outAlpha;
    BlendVectors<Formula, true>(colour, FloatQuotient(a, k65535), x, ad, outColour, outAlpha);
    for (int c = 0; c < 3; ++c) result[c] = hn::IfThenElse(blend, outColour[c], result[c]);
    result[3] = hn::IfThenElse(blend, outAlpha, result[3]);
  }
  for (int c = 0; c < 3; ++c) hn::StoreU(hn::DemoteTo(df, result[c]), df, acc.c[c] + i);
  hn::StoreU(hn::DemoteTo(df, result[3]), df, acc.a + i);
}

template <int32_t M, bool FullOpacity, bool OpaqueBase>
void CompositeRun(const uint64_t* pixels, int32_t count, int32_t opacity, AccumulatorRow acc) {
  const DoubleTag dd;
  const U64Tag du;
  const size_t lanes = hn::Lanes(du);
  const VD opacityFactor = hn::Set(dd, double((opacity < 0 ? 0 : opacity) + 1));
  size_t i = 0;
  const size_t total = size_t(count);
  for (; i + lanes <= total; i += lanes) {
    hwy::Prefetch(pixels + i + kPrefetchPixels);
    CompositeVector<M, FullOpacity, OpaqueBase>(hn::LoadU(du, pixels + i), opacityFactor, acc, i);
  }
  if (i < total) {
    // The last columns through a vector's worth of room.
    HWY_ALIGN uint64_t pixelTail[HWY_LANES(uint64_t)] = {};
    HWY_ALIGN float tail[4][HWY_LANES(uint64_t)] = {};
    const size_t rest = total - i;
    std::memcpy(pixelTail, pixels + i, rest * 8);
    for (int c = 0; c < 3; ++c) std::memcpy(tail[c], acc.c[c] + i, rest * sizeof(float));
    std::memcpy(tail[3], acc.a + i, rest * sizeof(float));
    const AccumulatorRow local{{tail[0], tail[1], tail[2]}, tail[3]};
    CompositeVector<M, FullOpacity, OpaqueBase>(hn::Load(du, pixelTail), opacityFactor, local, 0);
    for (int c = 0; c < 3; ++c) std::memcpy(acc.c[c] + i, tail[c], rest * sizeof(float));
    std::memcpy(acc.a + i, tail[3], rest * sizeof(float));
  }
}

using CompositeRunFunction = void (*)(const uint64_t*, int32_t, int32_t, AccumulatorRow);

template <size_t... I>
constexpr std::array<CompositeRunFunction, 4 * kStandardModes> CompositeRunTable(std::index_sequence<I...>) {
  return {{&CompositeRun<int32_t(I / 4), (I & 2) != 0, (I & 1) != 0>...}};
}

void CompositeRowLanesImpl(int32_t mode, int32_t opacity, int32_t opaqueBase, const uint64_t* pixels, int32_t count,
                           const AccumulatorRow* acc) {
  static constexpr std::array<CompositeRunFunction, 4 * kStandardModes> kRuns =
      CompositeRunTable(std::make_index_sequence<4 * kStandardModes>{});
  kRuns[size_t(mode) * 4 + (opacity >= 255 ? 2 : 0) + (opaqueBase ? 1 : 0)](pixels, count, opacity, *acc);
}

using MergeRunFunction = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t);

template <size_t... I>
constexpr std::array<MergeRunFunction, 4 * kStandardModes> MergeRunTable(std::index_sequence<I...>) {
  return {{&MergeRun<int32_t(I / 4), (I & 2) != 0, (I & 1) != 0>...}};
}

void MergeRowLanesImpl(int32_t mode, int32_t fullOpacity, int32_t keepAlpha, const uint16_t* s, uint16_t* d,
                       int32_t width, int32_t opacity) {
  static constexpr std::array<MergeRunFunction, 4 * kStandardModes> kRuns =
      MergeRunTable(std::make_index_sequence<4 * kStandardModes>{});
  kRuns[size_t(mode) * 4 + (fullOpacity ? 2 : 0) + (keepAlpha ? 1 : 0)](s, d, width, opacity);
}

using RunFunction = void (*)(BlendBatch&);
inline constexpr size_t kFormulas = 20;

template <size_t... I>
constexpr std::array<RunFunction, 2 * kFormulas> RunTable(std::index_sequence<I...>) {
  return {{&BlendRun<int32_t(I % kFormulas), (I >= kFormulas)>...}};
}

void BlendLanesImpl(int32_t formula, int32_t fromAccumulator, BlendBatch* batch) {
  static constexpr std::array<RunFunction, 2 * kFormulas> kRuns =
      RunTable(std::make_index_sequence<2 * kFormulas>{});
  if (formula < 0 || formula >= int32_t(kFormulas)) formula = 0;
  kRuns[size_t(formula) + (fromAccumulator ? kFormulas : 0)](*batch);
}

const char* BlendLanesTargetImpl() { return hwy::TargetName(HWY_TARGET); }

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace rvl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rvl {

HWY_EXPORT(BlendLanesImpl);
HWY_EXPORT(BlendLanesTargetImpl);
HWY_EXPORT(MergeRowLanesImpl);
HWY_EXPORT(CompositeRowLanesImpl);

void compositeRowLanes(int32_t mode, int32_t opacity, bool opaqueBase, const uint64_t* pixels, int32_t count,
                       const AccumulatorRow& accumulators) {
  if (count <= 0 || mode < 0 || mode > kLastStandardMode) return;
  HWY_DYNAMIC_DISPATCH(CompositeRowLanesImpl)(mode, opacity, opaqueBase, pixels, count, &accumulators);
}

void mergeRowLanes(int32_t mode, bool fullOpacity, bool keepAlpha, const uint16_t* source, uint16_t* destination,
                   int32_t width, int32_t opacity) {
  if (width <= 0 || mode < 0 || mode > kLastStandardMode) return;
  HWY_DYNAMIC_DISPATCH(MergeRowLanesImpl)(mode, fullOpacity, keepAlpha, source, destination, width, opacity);
}

void blendLanes(int32_t formula, BlendBackdrop backdrop, BlendBatch& batch) {
  if (batch.count <= 0) return;
  // The lanes past the last pixel repeat it, so that every lane holds a real pixel.
  const int32_t end = (batch.count + kBlendBatchSlack - 1) / kBlendBatchSlack * kBlendBatchSlack;
  for (int q = 0; q < 4; ++q)
    for (int32_t i = batch.count; i < end; ++i) {
      batch.source[q][i] = batch.source[q][batch.count - 1];
      batch.destination[q][i] = batch.destination[q][batch.count - 1];
    }
  HWY_DYNAMIC_DISPATCH(BlendLanesImpl)(formula, backdrop == BlendBackdrop::Accumulator ? 1 : 0, &batch);
}

const char* blendLanesTarget() { return HWY_DYNAMIC_DISPATCH(BlendLanesTargetImpl)(); }

}  // namespace rvl
#endif
