// The dab row kernels (dab_rows.h), compiled once per x86 target and chosen at run time.
//
// Every product below is of two values of at most 65535 and fits 32-bit lanes, as in the
// per-pixel rules (dab_pixel.h). The one wide step is the plain kinds' quotient
// q = floor(sum * 65535 / Z) (sum < 2^18, 0 < Z <= 65535, q < 2^31): it is estimated in
// float from one reciprocal per pixel, which is off by at most one, and then corrected by
// its remainder sum * 65535 - q * Z. That remainder lies in [-Z, 2Z), so it is exact in
// 32-bit lanes even though both products wrap there; the corrected q is the integer
// quotient exactly.
#include <algorithm>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "brush/dab_rows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "brush/dab_pixel.h"
#include "brush/dab_rows.h"
#include "brush/image_brush_dab.h"

HWY_BEFORE_NAMESPACE();
namespace rvl {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR

int32_t CoverRowKernel(const CoverageRow& row, uint16_t* coverage, int32_t* runs) {
  int32_t count = 0, start = -1;
  for (int32_t k = 0; k < row.count; ++k) {
    const uint32_t Y = coverColumn(row, k);
    coverage[k] = uint16_t(Y);
    if (Y != 0 && start < 0) start = k;
    if (Y == 0 && start >= 0) runs[2 * count] = start, runs[2 * count + 1] = k, ++count, start = -1;
  }
  if (start >= 0) runs[2 * count] = start, runs[2 * count + 1] = row.count, ++count;
  return count;
}

void WritePlainKernel(const PlainWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                      int32_t /*columns*/, uint16_t* pixels) {
  for (int32_t r = 0; r < runCount; ++r)
    for (int32_t k = runs[2 * r]; k < runs[2 * r + 1]; ++k) writePlainPixel(w, coverage[k], pixels + size_t(k) * 4);
}

void WriteBlendKernel(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                      int32_t /*columns*/, uint16_t* blend, uint16_t* pixels) {
  for (int32_t r = 0; r < runCount; ++r)
    for (int32_t k = runs[2 * r]; k < runs[2 * r + 1]; ++k)
      paintBlendPixel(w, coverage[k], blend + size_t(k) * 4, pixels + size_t(k) * 4);
}

void WriteMaskKernel(uint32_t D, const uint16_t* coverage, const int32_t* runs, int32_t runCount, uint16_t* mask) {
  for (int32_t r = 0; r < runCount; ++r)
    for (int32_t k = runs[2 * r]; k < runs[2 * r + 1]; ++k) mask[k] = maskPixel(D, coverage[k], mask[k]);
}

#else

using D32 = hn::ScalableTag<uint32_t>;
using V32 = hn::Vec<D32>;

// The widest vector's lanes. A row narrower than that is worked with the widest tag it
// holds (eight or four lanes), and a row of one to three columns through a padded copy.
constexpr size_t kLanes = hn::MaxLanes(D32());
using D4 = hn::CappedTag<uint32_t, 4>;

// n / 65535 for n <= 65535^2.
template <class V>
HWY_INLINE V Divide65535(V n) {
  const hn::DFromV<V> d;
  return hn::ShiftRight<16>(hn::Add(hn::Add(n, hn::ShiftRight<16>(n)), hn::Set(d, 1u)));
}

// Calls step(tag, column) over columns [k, end): whole vectors, then halves down to four
// lanes; returns the first column left (fewer than four remain).
template <class Step>
HWY_INLINE int32_t Stride(int32_t k, int32_t end, const Step& step) {
  const D32 d;
  for (; k + int32_t(kLanes) <= end; k += int32_t(kLanes)) step(d, k);
  if constexpr (kLanes >= 16) {
    if (k + 8 <= end) step(hn::CappedTag<uint32_t, 8>(), k), k += 8;
  }
  if constexpr (kLanes >= 8) {
    if (k + 4 <= end) step(D4(), k), k += 4;
  }
  return k;
}

// Calls walk(tag) with the widest tag whose lanes a row of columns columns holds (at least
// four); false when the row is narrower than four columns.
template <class Walk>
HWY_INLINE bool WithRowTag(int32_t columns, const Walk& walk) {
  if (columns >= int32_t(kLanes))
    walk(D32());
  else if (kLanes >= 16 && columns >= 8)
    walk(hn::CappedTag<uint32_t, 8>());
  else if (columns >= 4)
    walk(D4());
  else
    return false;
  return true;
}

// Walks the runs of a row of columns columns with whole vectors of tag d: paint(d, at,
// skip) paints the vector at column at except its first skip lanes and lanes of coverage
// 0. The vectors start at each run and reach past its end into unpainted columns (kept)
// and into the next runs (painted now, skipped later); the last one of a row ends at the
// row's end, its lanes before the first unpainted column skipped. Every painted column is
// painted once.
template <class D, class Paint>
HWY_INLINE void WalkRuns(D d, const int32_t* runs, int32_t runCount, int32_t columns, const Paint& paint) {
  const int32_t lanes = int32_t(hn::Lanes(d));
  int32_t next = 0;  // the first column not yet painted
  for (int32_t r = 0; r < runCount; ++r) {
    const int32_t end = runs[2 * r + 1];
    int32_t k = std::max(runs[2 * r], next);
    for (; k < end && k + lanes <= columns; k += lanes) paint(d, k, size_t(0));
    if (k < end) {
      const int32_t at = columns - lanes;
      paint(d, at, size_t(k - at));
      k = columns;
    }
    next = k;
  }
}

int32_t CoverRowKernel(const CoverageRow& row, uint16_t* coverage, int32_t* runs) {
  const int32_t n = row.count;
  // A threshold below 0 lets no grit byte through.
  const bool gritBlocksAll = row.grit && row.density < 0;
  const uint32_t density = uint32_t(std::max(row.density, 0));

  // Coverage of the tag's columns into out; returns how many are painted.
  auto cover = [&](auto d, const uint16_t* tip, const uint8_t* grit, const uint8_t* texture, const uint16_t* mask,
                   uint16_t* out) {
    using D = decltype(d);
    const hn::RebindToSigned<D> di;
    const hn::Rebind<uint16_t, D> d16;
    const hn::Rebind<uint8_t, D> d8;
    const auto zero = hn::Zero(d), full = hn::Set(d, 65535u);
    auto Y = hn::PromoteTo(d, hn::LoadU(d16, tip));
    if (row.scaleTip) Y = hn::ShiftRight<7>(hn::Mul(Y, hn::Set(d, row.alphaScale)));
    if (grit) {
      const auto g = hn::PromoteTo(d, hn::LoadU(d8, grit));
      Y = gritBlocksAll ? zero : hn::IfThenZeroElse(hn::Gt(g, hn::Set(d, density)), Y);
    }
    if (texture) {
      const auto t = hn::PromoteTo(d, hn::LoadU(d8, texture));
      Y = hn::IfThenElse(hn::Lt(t, hn::Set(d, 255u)), hn::ShiftRight<8>(hn::Mul(t, Y)), Y);
    }
    if (mask) {
      const auto m = hn::PromoteTo(d, hn::LoadU(d16, mask));
      Y = hn::IfThenElse(hn::Lt(m, full), hn::ShiftRight<16>(hn::Mul(m, Y)), Y);
    }
    const auto painted = hn::Ne(Y, zero);
    if (row.solid) Y = hn::IfThenElseZero(painted, full);
    Y = hn::Min(Y, full);
    hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, Y)), d16, out);
    uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, painted, bytes);
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
  };

  // The runs from the painted bits of lanes columns starting at column at.
  int32_t count = 0, start = -1;
  auto scan = [&](uint64_t bits, int32_t at, int32_t lanes) {
    const uint64_t all = lanes >= 64 ? ~uint64_t(0) : (uint64_t(1) << lanes) - 1;
    bits &= all;
    int32_t j = 0;
    while (j < lanes) {
      if (start < 0) {
        const uint64_t rest = bits >> j;
        if (rest == 0) break;
        j += int32_t(__builtin_ctzll(rest));
        start = at + j;
      } else {
        const uint64_t rest = (~bits & all) >> j;
        if (rest == 0) break;
        j += int32_t(__builtin_ctzll(rest));
        runs[2 * count] = start, runs[2 * count + 1] = at + j, ++count, start = -1;
      }
    }
  };
  auto step = [&](auto d, int32_t at) {
    return cover(d, row.tip + at, row.grit ? row.grit + at : nullptr, row.texture ? row.texture + at : nullptr,
                 row.mask ? row.mask + at : nullptr, coverage + at);
  };
  int32_t k = 0;
  if (WithRowTag(n, [&](auto d) {
        const int32_t lanes = int32_t(hn::Lanes(d));
        for (; k + lanes <= n; k += lanes) scan(step(d, k), k, lanes);
        if (k < n) {
          // The last columns as the top lanes of one vector ending at the row's end (the
          // columns before them come out the same again).
          const int32_t at = n - lanes;
          scan(step(d, at) >> (k - at), k, n - k);
          k = n;
        }
      }))
    k = n;
  if (k < n) {
    // The last columns through a padded copy (padding: tip 0, never painted).
    uint16_t tip[4] = {}, mask[4] = {}, out[4];
    uint8_t grit[4] = {}, texture[4] = {};
    std::copy(row.tip + k, row.tip + n, tip);
    if (row.grit) std::copy(row.grit + k, row.grit + n, grit);
    if (row.texture) std::copy(row.texture + k, row.texture + n, texture);
    if (row.mask) std::copy(row.mask + k, row.mask + n, mask);
    const uint64_t bits = cover(D4(), tip, row.grit ? grit : nullptr, row.texture ? texture : nullptr,
                                row.mask ? mask : nullptr, out);
    std::copy(out, out + (n - k), coverage + k);
    scan(bits, k, n - k);
  }
  if (start >= 0) runs[2 * count] = start, runs[2 * count + 1] = n, ++count;
  return count;
}

// The plain kinds over the painted runs; Multiply selects the multiply rule.
template <bool Multiply>
void WritePlainRuns(const PlainWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                    int32_t columns, uint16_t* pixels) {
  const uint32_t alphaLevel = uint32_t(std::min(w.alphaLevel, 65535));

  // The tag's pixels at dp under the coverage at cover; the first skip lanes, and lanes of
  // coverage 0, keep their pixel.
  auto paint = [&](auto d, const uint16_t* cover, uint16_t* dp, size_t skip) {
    using D = decltype(d);
    const hn::RebindToSigned<D> di;
    const hn::Rebind<uint16_t, D> d16;
    const hn::Rebind<float, D> df;
    using V = hn::Vec<D>;
    using VI = hn::Vec<decltype(di)>;
    using VF = hn::Vec<decltype(df)>;
    using V16 = hn::Vec<decltype(d16)>;
    const V zero = hn::Zero(d), one = hn::Set(d, 1u), full = hn::Set(d, 65535u);
    const V colour[3] = {hn::Set(d, w.R), hn::Set(d, w.G), hn::Set(d, w.B)};
    const VI zeroI = hn::Zero(di), oneI = hn::Set(di, 1), fullI = hn::Set(di, 65535);

    // floor(sum * 65535 / z) held to 65535, from r = 65535 / z (see the top of the file).
    auto quotient = [&](V sum, VI z, VF r) {
      const VI s = hn::BitCast(di, sum);
      VI q = hn::ConvertTo(di, hn::Mul(hn::ConvertTo(df, s), r));
      const VI rest = hn::Sub(hn::Sub(hn::ShiftLeft<16>(s), s), hn::Mul(q, z));  // s * 65535 - q * z
      q = hn::Add(q, hn::IfThenElseZero(hn::Gt(rest, hn::Sub(z, oneI)), oneI));  // rest >= z
      q = hn::Sub(q, hn::IfThenElseZero(hn::Lt(rest, zeroI), oneI));
      return hn::BitCast(d, hn::Min(q, fullI));
    };

    const V16 y16 = hn::LoadU(d16, cover);
    const auto painted = hn::AndNot(hn::FirstN(d16, skip), hn::Ne(y16, hn::Zero(d16)));
    const V Y = hn::PromoteTo(d, y16);
    V16 c16[3], a16;
    hn::LoadInterleaved4(d16, dp, c16[0], c16[1], c16[2], a16);
    const V f = hn::PromoteTo(d, a16);
    const auto transparent = hn::Eq(f, zero);
    const V YA = hn::Mul(Y, hn::Set(d, w.A));
    const V weight = Divide65535(YA), iw = hn::Sub(full, weight), fInverse = hn::Sub(full, f);
    const V Z = hn::IfThenElse(transparent, hn::ShiftRight<16>(YA), hn::Add(f, Divide65535(hn::Mul(fInverse, weight))));
    const VI zi = hn::BitCast(di, hn::Max(Z, one));
    const VF r = hn::Div(hn::Set(df, 65535.0f), hn::ConvertTo(df, zi));
    V16 out[3];
    for (int ch = 0; ch < 3; ++ch) {
      if (w.colourLocked) {
        out[ch] = c16[ch];
        continue;
      }
      const V pd = hn::ShiftRight<16>(hn::Mul(hn::PromoteTo(d, c16[ch]), f));
      V sum;
      if (!Multiply) {
        sum = hn::Add(Divide65535(hn::Mul(pd, iw)), hn::ShiftRight<16>(hn::Mul(weight, colour[ch])));
      } else {
        const V h = hn::ShiftRight<16>(hn::Mul(weight, colour[ch]));
        sum = hn::Add(hn::Add(Divide65535(hn::Mul(pd, iw)), Divide65535(hn::Mul(fInverse, h))),
                      Divide65535(hn::Mul(pd, h)));
      }
      const V o = hn::IfThenElse(transparent, colour[ch], quotient(sum, zi, r));
      out[ch] = hn::IfThenElse(painted, hn::DemoteTo(d16, hn::BitCast(di, o)), c16[ch]);
    }
    V16 alpha = a16;
    if (w.writeAlpha) {
      V z = w.alphaLevel > 0 ? hn::Set(d, alphaLevel) : hn::Min(Z, full);
      if (w.blobLocked) {
        const V blob = hn::Set(d, 8192u);  // at most 8191
        z = hn::IfThenElse(hn::Or(hn::Lt(f, blob), hn::Lt(Z, blob)), f, z);
      }
      alpha = hn::IfThenElse(painted, hn::DemoteTo(d16, hn::BitCast(di, z)), a16);
    }
    hn::StoreInterleaved4(out[0], out[1], out[2], alpha, d16, dp);
  };

  // Whole vectors from the start of each run, reaching past its end into the row's
  // unpainted columns (kept as they are) and into the next runs (painted now, skipped
  // later), so every painted column is painted once; narrower steps only at the row's end.
  if (runCount == 0) return;
  if (!WithRowTag(columns, [&](auto d) {
        WalkRuns(d, runs, runCount, columns,
                 [&](auto t, int32_t at, size_t skip) { paint(t, coverage + at, pixels + size_t(at) * 4, skip); });
      })) {
    // A row of fewer than four columns through a padded copy (padding: coverage 0).
    uint16_t cover[4] = {}, dp[16] = {};
    std::copy(coverage, coverage + columns, cover);
    std::copy(pixels, pixels + size_t(columns) * 4, dp);
    paint(D4(), cover, dp, 0);
    std::copy(dp, dp + size_t(columns) * 4, pixels);
  }
}

void WritePlainKernel(const PlainWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                      int32_t columns, uint16_t* pixels) {
  if (w.multiply)
    WritePlainRuns<true>(w, coverage, runs, runCount, columns, pixels);
  else
    WritePlainRuns<false>(w, coverage, runs, runCount, columns, pixels);
}

// The blend-buffer dab over the painted runs: the load's pixel at blend, the
// destination's at pixels, column by column.
void WriteBlendKernel(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                      int32_t columns, uint16_t* blend, uint16_t* pixels) {
  const uint32_t alphaLevel = uint32_t(std::min(w.alphaLevel, 65535));
  const uint32_t P = uint32_t(w.P), Pinv = uint32_t(w.Pinv), S = uint32_t(w.S), Sinv = uint32_t(w.Sinv);

  auto paint = [&](auto d, const uint16_t* cover, uint16_t* bp, uint16_t* dp, size_t skip) {
    using D = decltype(d);
    const hn::RebindToSigned<D> di;
    const hn::Rebind<uint16_t, D> d16;
    using V = hn::Vec<D>;
    using V16 = hn::Vec<decltype(d16)>;
    const V zero = hn::Zero(d), one = hn::Set(d, 1u), full = hn::Set(d, 65535u), whole = hn::Set(d, 65536u);
    auto narrow = [&](V v) { return hn::DemoteTo(d16, hn::BitCast(di, v)); };

    const V16 y16 = hn::LoadU(d16, cover);
    // The first skip lanes, and lanes of coverage 0, keep both pixels.
    const auto painted = hn::AndNot(hn::FirstN(d16, skip), hn::Ne(y16, hn::Zero(d16)));
    V Y = hn::PromoteTo(d, y16);
    V16 b16[4], d16v[4];
    hn::LoadInterleaved4(d16, bp, b16[0], b16[1], b16[2], b16[3]);
    hn::LoadInterleaved4(d16, dp, d16v[0], d16v[1], d16v[2], d16v[3]);
    V c[3] = {hn::PromoteTo(d, b16[0]), hn::PromoteTo(d, b16[1]), hn::PromoteTo(d, b16[2])};
    V A = hn::PromoteTo(d, b16[3]);
    // The picked-up colour; its alpha becomes coverage in the image-brush mode.
    if (w.imageMode) {
      const auto partial = hn::Lt(A, full);
      Y = hn::IfThenElse(partial, hn::Max(hn::ShiftRight<16>(hn::Mul(Y, A)), one), Y);
      A = hn::IfThenElse(partial, full, A);
    }
    if (P != 0) {
      const V p = hn::Set(d, P), pInverse = hn::Set(d, Pinv);
      for (int ch = 0; ch < 3; ++ch)
        c[ch] = hn::Min(hn::ShiftRight<8>(hn::Add(hn::Mul(c[ch], pInverse), hn::Mul(p, hn::Set(d, w.dab[ch])))), full);
      A = hn::Min(hn::ShiftRight<8>(hn::Add(hn::Mul(A, pInverse), hn::Mul(p, hn::Set(d, w.dab[3])))), full);
    }

    // The blend rule of the normal kind.
    const V f = hn::PromoteTo(d, d16v[3]);
    const auto transparent = hn::Eq(f, zero);
    const auto clear = hn::Eq(A, zero);
    const V iY = hn::Sub(whole, Y);
    const V YA = hn::Mul(Y, A);
    const V Z = hn::IfThenElse(transparent, hn::ShiftRight<16>(YA),
                               hn::ShiftRight<8>(hn::Add(hn::ShiftRight<8>(hn::Mul(iY, f)), hn::ShiftRight<8>(YA))));
    V dest[3], o[3];
    for (int ch = 0; ch < 3; ++ch) {
      dest[ch] = hn::IfThenZeroElse(transparent, hn::PromoteTo(d, d16v[ch]));
      const V mixed = hn::ShiftRight<8>(
          hn::Add(hn::ShiftRight<8>(hn::Mul(iY, dest[ch])), hn::ShiftRight<8>(hn::Mul(Y, c[ch]))));
      o[ch] = hn::IfThenElse(transparent, c[ch], hn::IfThenElse(clear, dest[ch], mixed));
    }

    // The painted pixel back into the load.
    if (w.remix) {
      const V s = hn::Set(d, S), sInverse = hn::Set(d, Sinv);
      V16 back[4];
      for (int ch = 0; ch < 3; ++ch) {
        const V both = hn::Min(
            hn::Add(hn::ShiftRight<8>(hn::Add(hn::Mul(sInverse, dest[ch]), hn::Mul(s, c[ch]))), one), full);
        back[ch] = narrow(hn::IfThenElse(clear, dest[ch], hn::IfThenElse(transparent, c[ch], both)));
      }
      const V alphaClear = hn::Min(hn::ShiftRight<8>(hn::Mul(sInverse, f)), full);
      const V alphaOver = hn::Min(hn::ShiftRight<8>(hn::Mul(s, A)), full);
      const V alphaBoth = hn::Min(hn::ShiftRight<8>(hn::Add(hn::Mul(sInverse, f), hn::Mul(s, A))), full);
      back[3] = narrow(hn::IfThenElse(clear, alphaClear, hn::IfThenElse(transparent, alphaOver, alphaBoth)));
      for (int ch = 0; ch < 4; ++ch) back[ch] = hn::IfThenElse(painted, back[ch], b16[ch]);
      hn::StoreInterleaved4(back[0], back[1], back[2], back[3], d16, bp);
    }

    // The destination under the locks.
    V16 out[4];
    for (int ch = 0; ch < 3; ++ch)
      out[ch] = w.colourLocked ? d16v[ch] : hn::IfThenElse(painted, narrow(o[ch]), d16v[ch]);
    out[3] = d16v[3];
    if (w.writeAlpha) {
      V z = w.alphaLevel > 0 ? hn::Set(d, alphaLevel) : hn::Min(Z, full);
      if (w.blobLocked) {
        const V blob = hn::Set(d, 8192u);  // at most 8191
        z = hn::IfThenElse(hn::Or(hn::Lt(f, blob), hn::Lt(Z, blob)), f, z);
      }
      out[3] = hn::IfThenElse(painted, narrow(z), d16v[3]);
    }
    hn::StoreInterleaved4(out[0], out[1], out[2], out[3], d16, dp);
  };

  if (runCount == 0) return;
  if (!WithRowTag(columns, [&](auto d) {
        WalkRuns(d, runs, runCount, columns, [&](auto t, int32_t at, size_t skip) {
          paint(t, coverage + at, blend + size_t(at) * 4, pixels + size_t(at) * 4, skip);
        });
      })) {
    for (int32_t r = 0; r < runCount; ++r)
      for (int32_t k = runs[2 * r]; k < runs[2 * r + 1]; ++k)
        paintBlendPixel(w, coverage[k], blend + size_t(k) * 4, pixels + size_t(k) * 4);
  }
}

void WriteMaskKernel(uint32_t D, const uint16_t* coverage, const int32_t* runs, int32_t runCount, uint16_t* mask) {
  auto lay = [&](auto d, const uint16_t* cover, uint16_t* m16) {
    using Tag = decltype(d);
    const hn::RebindToSigned<Tag> di;
    const hn::Rebind<uint16_t, Tag> d16;
    const auto Y = hn::PromoteTo(d, hn::LoadU(d16, cover));
    const auto m = hn::PromoteTo(d, hn::LoadU(d16, m16));
    const auto kept = hn::ShiftRight<8>(hn::Mul(hn::Sub(hn::Set(d, 65536u), Y), m));
    const auto added = hn::ShiftRight<8>(hn::Mul(Y, hn::Set(d, D)));
    hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, hn::ShiftRight<8>(hn::Add(kept, added)))), d16, m16);
  };
  for (int32_t r = 0; r < runCount; ++r) {
    const int32_t end = runs[2 * r + 1];
    const int32_t k = Stride(runs[2 * r], end, [&](auto d, int32_t at) { lay(d, coverage + at, mask + at); });
    if (k < end) {
      uint16_t cover[4] = {}, m[4] = {};
      std::copy(coverage + k, coverage + end, cover);
      std::copy(mask + k, mask + end, m);
      lay(D4(), cover, m);
      std::copy(m, m + (end - k), mask + k);
    }
  }
}

#endif

int64_t TargetKernel() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace rvl
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rvl {

HWY_EXPORT(CoverRowKernel);
HWY_EXPORT(WritePlainKernel);
HWY_EXPORT(WriteMaskKernel);
HWY_EXPORT(WriteBlendKernel);
HWY_EXPORT(TargetKernel);

int32_t coverRow(const CoverageRow& row, uint16_t* coverage, int32_t* runs) {
  return HWY_DYNAMIC_DISPATCH(CoverRowKernel)(row, coverage, runs);
}

void writePlainRuns(const PlainWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                    int32_t columns, uint16_t* pixels) {
  HWY_DYNAMIC_DISPATCH(WritePlainKernel)(w, coverage, runs, runCount, columns, pixels);
}

void writeBlendRuns(const BlendWrite& w, const uint16_t* coverage, const int32_t* runs, int32_t runCount,
                    int32_t columns, uint16_t* blend, uint16_t* pixels) {
  HWY_DYNAMIC_DISPATCH(WriteBlendKernel)(w, coverage, runs, runCount, columns, blend, pixels);
}

void writeMaskRuns(uint32_t D, const uint16_t* coverage, const int32_t* runs, int32_t runCount, uint16_t* mask) {
  HWY_DYNAMIC_DISPATCH(WriteMaskKernel)(D, coverage, runs, runCount, mask);
}

namespace testing {
int64_t dabRowTarget() { return HWY_DYNAMIC_DISPATCH(TargetKernel)(); }
}  // namespace testing

bool DabRowScratch::reserve() noexcept {
  if (ready()) return true;
  const size_t n = size_t(kDabRowCapacity);
  if ((coverage || coverage.allocate(n)) && (runs || runs.allocate(n + 2)) && (tipIndex || tipIndex.allocate(n)) &&
      (tip || tip.allocate(n)) && (grit || grit.allocate(n)))
    return true;
  release();
  return false;
}

void DabRowScratch::release() noexcept {
  coverage.reset();
  runs.reset();
  tipIndex.reset();
  tip.reset();
  grit.reset();
}

}  // namespace rvl
#endif
