// Random pixel pairs through the vector paths of the compositing and through the per-pixel
// step, for every merge mode and every vector target of the machine: MergePixels (fast
// rows against plainMergeOnly) and the renderer's entry rows (against the per-pixel step on
// the same accumulators). Shared by the CI test and the compose-identity tool.
#pragma once

#include <hwy/targets.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compose/compose.h"
#include "compose/view_accumulator.h"
#include "page/merge_mode.h"

namespace rvl::identity {

// xorshift64*: fast, and the same sample on every machine for a seed.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
  }
  uint32_t below(uint32_t n) { return uint32_t((next() >> 32) * n >> 32); }
};

// A 16-bit channel: mostly any value, often one of the values the arithmetic treats apart.
inline uint16_t randomChannel(Rng& g) {
  static constexpr uint16_t kEdges[] = {0, 1, 2, 255, 256, 32511, 32512, 32767, 32768, 65279, 65280, 65281, 65534, 65535};
  const uint64_t v = g.next();
  if ((v & 7) == 0) return kEdges[(v >> 8) % (sizeof kEdges / sizeof kEdges[0])];
  return uint16_t(v >> 40);
}

// An alpha of every kind: transparent, opaque, almost opaque, the alpha modes' thresholds,
// partial.
inline uint16_t randomAlpha(Rng& g) {
  static constexpr uint16_t kEdges[] = {1, 2, 8190, 8191, 8192, 9214, 9215, 12286, 12287, 32511, 32512, 32513,
                                        32766, 32767, 32768, 36862, 36863, 65279, 65280, 65281, 65534};
  const uint64_t v = g.next();
  switch (v & 15) {
    case 0: case 1: return 0;
    case 2: return 65535;
    case 3: return uint16_t(65280 + ((v >> 8) & 255));
    case 4: return kEdges[(v >> 8) % (sizeof kEdges / sizeof kEdges[0])];
    case 5: return uint16_t((v >> 8) & 255);
    default: return uint16_t(v >> 40);
  }
}

inline void randomPixels(Rng& g, uint16_t* p, size_t count) {
  for (size_t i = 0; i < count; ++i, p += 4) {
    for (int c = 0; c < 3; ++c) p[c] = randomChannel(g);
    p[3] = randomAlpha(g);
  }
}

// A running composite as the renderer holds it: transparent, opaque, or any floats in
// [0, 1] (what the clamped, float-rounded results can be).
inline ViewAccumulator randomAccumulator(Rng& g) {
  const uint64_t v = g.next();
  const auto unit = [&g] { return float(double(g.next() >> 11) * 0x1.0p-53); };
  switch (v & 7) {
    case 0: return ViewAccumulator{{0, 0, 0}, 0};
    case 1: return ViewAccumulator{{unit(), unit(), unit()}, 1.0f};
    case 2: {
      uint16_t p[4];
      randomPixels(g, p, 1);
      return accumulatorFromPixel(p[0], p[1], p[2], p[3]);
    }
    default: return ViewAccumulator{{unit(), unit(), unit()}, unit()};
  }
}

inline int32_t randomOpacity(Rng& g) {
  const uint32_t v = g.below(8);
  if (v < 3) return 256;
  if (v == 3) return 255;
  return int32_t(g.below(258)) - 1;  // -1 to 256
}

// Differences found for one mode on one target.
struct Differences {
  uint64_t mergedPixels = 0, mergeDifferences = 0;
  uint64_t viewPixels = 0, viewDifferences = 0;
};

// Sets the vector target blendLanes runs on (0: back to the machine's best).
inline void forceTarget(int64_t target) { hwy::SetSupportedTargetsForTest(target); }

// Runs `pairs` random pixel pairs of merge mode `mode` through both paths on each target of
// `targets`; adds what differs to out[t]. Rows of random widths (1 to 512), each row its own
// MergePixels call with random opacity, keep-alpha flag, Layer Mask (or none) and same-mode
// flag, then the same pixels as one layer row over random accumulators.
inline void compareMode(int32_t mode, uint64_t pairs, uint64_t seed, const std::vector<int64_t>& targets,
                        std::vector<Differences>& out) {
  Rng g(seed * 131 + uint64_t(mode + 1));
  constexpr int32_t kMaxWidth = 512;
  std::vector<uint16_t> source(kMaxWidth * 4), mask(kMaxWidth * 4), start(kMaxWidth * 4), plain(kMaxWidth * 4),
      fast(kMaxWidth * 4);
  std::vector<ViewAccumulator> accStart(kMaxWidth), accPlain(kMaxWidth), accFast(kMaxWidth);
  out.resize(targets.size());
  testing::setComposeThreads(false);
  for (uint64_t done = 0; done < pairs;) {
    const int32_t width = int32_t(std::min<uint64_t>(1 + g.below(kMaxWidth), pairs - done));
    done += uint64_t(width);
    randomPixels(g, source.data(), size_t(width));
    randomPixels(g, mask.data(), size_t(width));
    randomPixels(g, start.data(), size_t(width));
    const int32_t opacity = randomOpacity(g);
    const bool keep = g.below(4) == 0, useMask = g.below(3) == 0, same = g.below(2) == 0;
    const bool opaqueBase = g.below(16) == 0;
    const int32_t k = g.below(4) == 0 ? int32_t(g.below(65536)) : 65535;
    for (int32_t i = 0; i < width; ++i) accStart[size_t(i)] = randomAccumulator(g);
    const uint16_t* m = useMask ? mask.data() : nullptr;
    const uint16_t savedK = compose.alphaLayerOpacity;
    compose.alphaLayerOpacity = uint16_t(k);

    const auto merge = [&](std::vector<uint16_t>& d) {
      std::memcpy(d.data(), start.data(), size_t(width) * 8);
      MergePixels(source.data(), 0, 0, width, 1, width * 4, m, d.data(), 0, 0, width * 4, mode, kLayerMaskMode,
                  opacity, keep, same);
    };
    const auto view = [&](std::vector<ViewAccumulator>& a, bool isPlain) {
      std::memcpy(a.data(), accStart.data(), size_t(width) * sizeof(ViewAccumulator));
      testing::compositeViewRow(source.data(), m, width, mode, opacity, opaqueBase, k, a.data(), isPlain);
    };
    testing::setPlainMergeOnly(true);
    merge(plain);
    testing::setPlainMergeOnly(false);
    view(accPlain, true);
    for (size_t t = 0; t < targets.size(); ++t) {
      forceTarget(targets[t]);
      merge(fast);
      view(accFast, false);
      Differences& d = out[t];
      d.mergedPixels += uint64_t(width);
      d.viewPixels += uint64_t(width);
      for (int32_t i = 0; i < width; ++i) {
        if (std::memcmp(plain.data() + i * 4, fast.data() + i * 4, 8) != 0) ++d.mergeDifferences;
        if (std::memcmp(&accPlain[size_t(i)], &accFast[size_t(i)], sizeof(ViewAccumulator)) != 0)
          ++d.viewDifferences;
      }
    }
    compose.alphaLayerOpacity = savedK;
  }
  forceTarget(0);
  testing::setComposeThreads(true);
}

// The vector targets this machine offers, best first (a lower bit is a better target).
inline std::vector<int64_t> machineTargets() { return hwy::SupportedAndGeneratedTargets(); }

}  // namespace rvl::identity
