// compose-identity: random pixel pairs through every vector path of the compositing and
// through the per-pixel step, per merge mode and per vector target of this machine (each
// forced in turn), printing the count of pixels that differ. Run by hand:
//
//   compose-identity [pairs per mode, default 100000000] [seed, default 1]
//
// Each pair is merged with MergePixels (vector rows against plainMergeOnly) and composited
// as one layer over a running view composite (the renderer's entry rows against its
// per-pixel step), in rows of random width with random opacity, keep-alpha flag, Layer
// Mask, same-mode flag and alpha-layer opacity. Every difference counts; 0 everywhere is
// the only good result.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compose/blend_lanes.h"
#include "compose/identity_sample.h"
#include "page/merge_mode.h"

namespace {

const char* modeName(int32_t mode) {
  const char* name = rvl::mergeModeName(mode);
  return name ? name : "(no name)";
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t pairs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ull;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const std::vector<int64_t> targets = rvl::identity::machineTargets();
  std::printf("compose-identity: %" PRIu64 " pairs per mode, seed %" PRIu64 ", targets:", pairs, seed);
  for (int64_t t : targets) std::printf(" %s", hwy::TargetName(t));
  std::printf("\n");
  std::printf("vector rows: standard modes 0-20 with and without a Layer Mask, alpha modes 21-41\n"
              "(the staged pixels their alpha stage sends to the run's formulas); all in lanes\n");
  std::printf("%-4s %-24s", "mode", "name");
  for (int64_t t : targets) std::printf(" %9s-merge %9s-view", hwy::TargetName(t), hwy::TargetName(t));
  std::printf("\n");
  uint64_t total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t mode = 0; mode < rvl::kMergeModeCodes; ++mode) {
    std::vector<rvl::identity::Differences> found;
    rvl::identity::compareMode(mode, pairs, seed, targets, found);
    std::printf("%-4d %-24s", mode, modeName(mode));
    for (const rvl::identity::Differences& d : found) {
      std::printf(" %15" PRIu64 " %14" PRIu64, d.mergeDifferences, d.viewDifferences);
      total += d.mergeDifferences + d.viewDifferences;
    }
    std::printf("   (%.0f s)\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
  }
  std::printf("differences in all: %" PRIu64 "\n", total);
  return total == 0 ? 0 : 1;
}
