// The vector paths of the compositing against the per-pixel step, bit for bit: a seeded
// sample of random pixel pairs per merge mode on the machine's best vector target and a
// smaller one on every other target, through MergePixels and through the renderer's entry
// rows; the blend itself on hand-picked pixels where the formulas change branch; and the
// view of many layers drawn with the vector rows against the plain path.
#include <gtest/gtest.h>

#include <string>

#include "compose/blend_lanes.h"
#include "compose/identity_sample.h"
#include "compose/view_support.h"

namespace rvl::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kBestTargetPairs = 100000;  // (the sanitizer build runs ten times slower)
#else
constexpr uint64_t kBestTargetPairs = 1000000;
#endif
constexpr uint64_t kOtherTargetPairs = 20000;

struct TargetReset {
  TargetReset() = default;
  TargetReset(const TargetReset&) = delete;
  TargetReset& operator=(const TargetReset&) = delete;
  ~TargetReset() { identity::forceTarget(0); }
};

class BlendLanesTest : public EngineTest {};

TEST_F(BlendLanesTest, ForcedTargetsAreTheOnesThatRun) {
  const TargetReset reset;
  const std::vector<int64_t> targets = identity::machineTargets();
  ASSERT_FALSE(targets.empty());
  for (int64_t target : targets) {
    identity::forceTarget(target);
    EXPECT_EQ(std::string(blendLanesTarget()), hwy::TargetName(target));
  }
}

TEST_F(BlendLanesTest, EveryModeMatchesThePerPixelStepOnEveryTarget) {
  const TargetReset reset;
  const std::vector<int64_t> targets = identity::machineTargets();
  for (int32_t mode = -1; mode <= kMergeModeCodes; ++mode) {
    std::vector<identity::Differences> best, others;
    identity::compareMode(mode, kBestTargetPairs, 1, {targets.front()}, best);
    EXPECT_EQ(best[0].mergeDifferences, 0u) << "mode " << mode << " on " << hwy::TargetName(targets.front());
    EXPECT_EQ(best[0].viewDifferences, 0u) << "mode " << mode << " on " << hwy::TargetName(targets.front());
    const std::vector<int64_t> rest(targets.begin() + 1, targets.end());
    if (rest.empty()) continue;
    identity::compareMode(mode, kOtherTargetPairs, 2, rest, others);
    for (size_t t = 0; t < rest.size(); ++t) {
      EXPECT_EQ(others[t].mergeDifferences, 0u) << "mode " << mode << " on " << hwy::TargetName(rest[t]);
      EXPECT_EQ(others[t].viewDifferences, 0u) << "mode " << mode << " on " << hwy::TargetName(rest[t]);
    }
  }
}

// One staged pixel over one destination through blendLanes (as the 16-bit result and as
// the accumulator) against blendPixel.
void expectLanesMatch(const StagedPixel& p, const uint16_t d[4], const ViewAccumulator& acc) {
  const int32_t formula = blendFormulaOf(p.mode);
  BlendBatch batch;
  batch.addPixel(0, p, d);
  blendLanes(formula, BlendBackdrop::Pixel, batch);
  const Blended out = blendPixel(p, backdropFromPixel(d));
  const int32_t want[4] = {int32_t(out.c[0] * 65280), int32_t(out.c[1] * 65280), int32_t(out.c[2] * 65280),
                           int32_t(out.a * 65535)};
  for (int c = 0; c < 4; ++c)
    ASSERT_EQ(int32_t(batch.out[c][0]), want[c]) << "mode " << p.mode << " channel " << c << " source " << p.r
                                                 << "," << p.g << "," << p.b << "," << p.a << " destination "
                                                 << d[0] << "," << d[1] << "," << d[2] << "," << d[3];
  BlendBatch view;
  view.addAccumulator(0, p, acc.c, acc.a);
  blendLanes(formula, BlendBackdrop::Accumulator, view);
  const ViewAccumulator wantAcc = accumulatorFromBlend(blendPixel(p, backdropFromAccumulator(acc)));
  for (int c = 0; c < 3; ++c) ASSERT_EQ(float(view.out[c][0]), wantAcc.c[c]) << "mode " << p.mode;
  ASSERT_EQ(float(view.out[3][0]), wantAcc.a) << "mode " << p.mode;
}

TEST_F(BlendLanesTest, BranchPointsOfTheFormulasOnEveryTarget) {
  // Colours and alphas at the points where Darken, Lighten, Overlay, Hard Light, Soft
  // Light, Dodge and Burn change formula (S = as / 2, 8 D = ad, S ad + D as = as ad), zero
  // colours (Burn divides by S) and a zero source alpha (the view blends it).
  const TargetReset reset;
  const int32_t colours[] = {0, 1, 8160, 16320, 32640, 32767, 65280, 65535};
  const int32_t alphas[] = {0, 1, 32767, 32768, 65279, 65535};
  for (int64_t target : identity::machineTargets()) {
    identity::forceTarget(target);
    for (int32_t mode = 0; mode <= 19; ++mode)
      for (int32_t sc : colours)
        for (int32_t sa : alphas)
          for (int32_t dc : colours)
            for (int32_t da : alphas) {
              if (da == 0) continue;  // (a transparent destination is copied, never blended)
              const StagedPixel p{sc, 65535 - sc, sc / 2, sa, mode, false};
              const uint16_t d[4] = {uint16_t(dc), uint16_t(65535 - dc), uint16_t(dc / 3), uint16_t(da)};
              expectLanesMatch(p, d, accumulatorFromPixel(d[0], d[1], d[2], d[3]));
            }
  }
}

// A tall page of many layers with every standard mode at partial and full opacity, drawn
// through RVL_Render with the vector rows and with the plain path, on every target.
TEST_F(BlendLanesTest, RenderedViewsMatchThePlainPathOnEveryTarget) {
  const TargetReset reset;
  constexpr int32_t W = 173, H = 41;
  RVL_CreateImage(nullptr, W, H, 64, 0);
  identity::Rng g(5);
  for (int32_t index = 1; index < 24; ++index) {
    ASSERT_EQ(RVL_CreateLayer(index, W, H), 1);
    LayerSlot& slot = page.layerTable[index];
    identity::randomPixels(g, slot.pixels, size_t(W) * H);
    slot.mergeMode = index == 1 ? 0 : (index * 7) % 42;
    slot.opacity = index % 3 == 0 ? 256 : int32_t(g.below(257));
    slot.visible = 1;
  }
  RVL_SetLayer(3);
  RVL_SetViewSize(4 * W, 4 * H);
  for (int64_t target : identity::machineTargets()) {
    identity::forceTarget(target);
    for (float scale : {1.0f, 2.0f}) {
      RVL_SetScale(1, scale);
      ViewBitmap plain(W, H), fast(W, H);
      testing::setPlainMergeOnly(true);
      RVL_Render(plain.data(), plain.pitch, 0, 0, W, H);
      testing::setPlainMergeOnly(false);
      RVL_Render(fast.data(), fast.pitch, 0, 0, W, H);
      EXPECT_TRUE(plain.bytes == fast.bytes) << hwy::TargetName(target) << " scale " << scale;
    }
  }
}

}  // namespace
}  // namespace rvl::test
