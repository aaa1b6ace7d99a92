// The dab rows (coverage pass and write functions, vectorised per target) against the
// general per-pixel loop: random dabs of every kind, on every target this machine runs.
#include <hwy/targets.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "brush/brush.h"
#include "brush/dab_rows.h"
#include "brush/image_brush_dab.h"
#include "frame/allocator.h"
#include "frame/random.h"
#include "support/engine_fixture.h"
#include "undo/undo.h"

namespace rvl::test {
namespace {

// Dabs of any size reach past the 150 x 110 page edges. kBuffers is the brush-buffer side given to
// RVL_CreateImage, the largest tip size a trial picks, and the side of the square blend buffer the
// outcome copies (128 x 128 x 4 values).
constexpr int kWidth = 150, kHeight = 110, kBuffers = 128;

// The mix-mode kinds a trial draws from when it does not take 32. There are 39 entries, and
// repeats weight the draw: 32 fills 3 slots, so its overall chance is 1/2 + 1/2 * 3/39.
const int32_t kKinds[] = {32, 32, 32, 33, 33, 1, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                          249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 295, 340, 387, 388};

// Everything a dab can change.
struct Outcome {
  // A vector stays empty when its buffer is absent (pixelsOf gives {} for a slot without pixels,
  // and blend is filled only when the page has a blend buffer), so two absent buffers compare
  // equal.
  std::vector<uint16_t> layer1, layer2, paintLayer, mask, blend;
  // Both rectangles hold minX, minY, maxX, maxY in that order and are compared bytewise.
  int32_t dirty[4], paintRect[4];
  GritPosition grit;
  int32_t lengthLeft;
  int32_t nextDraw;
  // Grit positions are compared by buffer and offset only, and every other field must match
  // exactly.
  bool operator==(const Outcome& o) const {
    return layer1 == o.layer1 && layer2 == o.layer2 && paintLayer == o.paintLayer && mask == o.mask &&
           blend == o.blend && std::memcmp(dirty, o.dirty, sizeof dirty) == 0 &&
           std::memcmp(paintRect, o.paintRect, sizeof paintRect) == 0 && grit.buffer == o.grit.buffer &&
           grit.offset == o.grit.offset && lengthLeft == o.lengthLeft && nextDraw == o.nextDraw;
  }
};

// Which parts of two outcomes differ, for the failure message.
std::string differencesOf(const Outcome& a, const Outcome& b) {
  std::string out;
  // Appends the name and only the first differing index with both values. If the vectors differ
  // only in length (one empty), only the name is appended.
  auto firstDifference = [&](const char* what, const std::vector<uint16_t>& x, const std::vector<uint16_t>& y) {
    if (x == y) return;
    out += std::string(what);
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
      if (x[i] != y[i]) {
        out += " at " + std::to_string(i) + ": " + std::to_string(x[i]) + " vs " + std::to_string(y[i]);
        break;
      }
    out += "; ";
  };
  firstDifference("layer 1", a.layer1, b.layer1);
  firstDifference("layer 2", a.layer2, b.layer2);
  firstDifference("paint layer", a.paintLayer, b.paintLayer);
  firstDifference("mask", a.mask, b.mask);
  firstDifference("blend buffer", a.blend, b.blend);
  // A draw count that differs means the two paths took different numbers of values from the
  // engine's random generator, which the outcome's final draw exposes.
  if (a.nextDraw != b.nextDraw) out += "random draws; ";
  if (a.grit.buffer != b.grit.buffer || a.grit.offset != b.grit.offset) out += "grit position; ";
  return out;
}

// Copies width * height * 4 sixteen-bit values, one RGBA pixel each.
std::vector<uint16_t> pixelsOf(const LayerSlot& s) {
  if (!s.pixels) return {};
  return std::vector<uint16_t>(s.pixels.get(), s.pixels.get() + size_t(s.width) * s.height * 4);
}

// A 16-bit value that often sits on the edges the rules test, from a cheap generator for
// the bulk of the pixels.
uint16_t edgyValue(uint32_t& state) {
  // Values that sit on the boundaries the coverage and write rules test, such as 8191/8192 for the
  // blob lock and 65535 for full alpha.
  static const uint16_t edges[] = {0, 1, 255, 8191, 8192, 9215, 32767, 32768, 65279, 65280, 65534, 65535};
  // One xorshift step. A zero state would stay zero forever, which is why the callers seed with
  // odd or nonzero values.
  state ^= state << 13, state ^= state >> 17, state ^= state << 5;
  // One draw in three takes an edge value indexed by the bits above the eighth. The rest take
  // state bits 12 and up, truncated to 16 bits.
  return (state % 3 == 0) ? edges[(state >> 8) % std::size(edges)] : uint16_t(state >> 12);
}

class DabRowsTest : public EngineTest {
 protected:
  // Restores the fast dab path and drops the Highway target override (0), so the next test runs on
  // the default dispatch.
  void TearDown() override {
    rvl::testing::setDabFastPath(true);
    hwy::SetSupportedTargetsForTest(0);
    EngineTest::TearDown();
  }

  // Builds the page and brush of trial seed, paints a few dabs and returns what changed.
  static Outcome paintTrial(uint32_t seed, bool fast, bool rowsFailFirst = false) {
    // Every choice of the trial comes from this generator. The fast and general runs of one seed
    // make the same picks, because nothing picked depends on the fast flag.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int32_t(rng() % uint32_t(n)); };
    // Forced odd so the xorshift state is never zero.
    uint32_t bulk = seed | 1u;
    // One engine seed for every trial: the random arrays, cached from trial to trial, are
    // made here (or found) before the tool seeds the generator, so no run draws for them.
    resetBrushState();  // no setting of the trial before carries over
    RVL_SetRandomSeed(7);
    RVL_CreateImage(nullptr, kWidth, kHeight, kBuffers, 0);
    // Without this release, a texture from an earlier trial would stay; only trials that allocate
    // one below have a texture.
    release(page.textureBuffer);
    // Turning both variations on and straight off leaves them off for the trial unless a pick
    // below sets them.
    RVL_SetPixColorVary(1);
    RVL_SetPixLumVary(1);
    RVL_SetPixColorVary(0);
    RVL_SetPixLumVary(0);
    // Layers 0 to 2 are created, but only layers 1 and 2 are filled and compared.
    for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kWidth, kHeight);
    RVL_SetLayerOptions(2, 1, pick(6) == 0, 100, "Normal");
    // The current layer is 1 a quarter of the time, otherwise 2.
    RVL_SetLayer(pick(4) == 0 ? 1 : 2);
    for (int index = 1; index <= 2; ++index) {
      LayerSlot& s = page.layerTable[index];
      const int mode = pick(3);  // random, opaque or transparent alpha
      // Index 3 of each pixel is alpha: opaque in mode 1, transparent in mode 2, edgy values in
      // mode 0 and for the colour channels.
      for (size_t i = 0; i < size_t(s.width) * s.height * 4; ++i)
        s.pixels[i] = (i % 4 == 3 && mode == 1) ? 65535 : (i % 4 == 3 && mode == 2) ? 0 : edgyValue(bulk);
    }

    // A third of the time the size is 1..128 (up to the buffers), otherwise 1..70.
    const int size = 1 + pick(pick(3) == 0 ? kBuffers : 70);
    RVL_SetSize(size);
    const bool grit = pick(3) == 0, blend = pick(2) == 0;
    // Only the arguments shaped by grit and blend are tied to the flags above. The others are
    // random within their ranges, with a zero case made frequent where it matters.
    RVL_SetTool(pick(4) == 0 ? float(rng() % 1000) / 1000.0f : 1.0f, grit ? 1 + pick(30) : 0, pick(257), pick(257),
                pick(3) == 0 ? 0 : pick(256), pick(4) == 0 ? pick(40) : 0, pick(5), blend ? 1 + pick(256) : 0,
                pick(3) == 0 ? pick(257) : 0, pick(2), 0, pick(8) == 0, 0, "", "", 0);
    // The scale is kept to 1..min(128, 2 * size + 8); for size 10 that is 1..28.
    if (pick(4) == 0) RVL_SetScaleSize(1 + pick(std::min(kBuffers, 2 * size + 8)));
    if (pick(4) == 0) RVL_SetRotateBrushMode(1, pick(360));
    RVL_SetAlpha(pick(3) == 0 ? pick(101) : 100);
    RVL_SetDensity(pick(3) == 0 ? 256 : 1 + pick(256));
    RVL_SetMixMode(pick(2) == 0 ? 32 : kKinds[pick(int(std::size(kKinds)))], pick(257));
    RVL_SetColorBanks(pick(65536), pick(65536), pick(65536), pick(65536), pick(65536), pick(65536), pick(65536),
                      pick(65536), pick(65536), pick(65536), pick(65536), pick(65536));
    if (pick(5) == 0) RVL_SetPixColorVary(1 + pick(30));
    if (pick(5) == 0) RVL_SetPixLumVary(1 + pick(80));
    RVL_SetColorLocked(pick(6) == 0);
    RVL_SetAlphaLocked(pick(6) == 0);
    RVL_SetBlobLocked(pick(5) == 0);
    RVL_SetAlphaLevel(pick(6) == 0 ? pick(70000) : 0);
    RVL_SetImageBrushMode(pick(2));
    RVL_SetSolidBrushMode(pick(8) == 0);
    if (pick(5) == 0) RVL_CreatePaintLayer(80, "Normal");
    // Edgy load values only where a blend buffer exists.
    if (page.blendBuffer)
      for (size_t i = 0; i < size_t(kBuffers) * kBuffers * 4; ++i) page.blendBuffer[i] = edgyValue(bulk);
    if (pick(2) == 0) {
      // One byte per page pixel: about half are 255 and the rest are edgy bytes.
      page.textureBuffer.allocate(size_t(kWidth) * kHeight);
      for (int i = 0; i < kWidth * kHeight; ++i) page.textureBuffer[i] = (edgyValue(bulk) & 1) ? 255 : uint8_t(edgyValue(bulk));
    }
    // The mask is filled whether or not it is enabled, so a disabled mask with arbitrary contents
    // must have no effect on either path.
    const bool maskOn = pick(2) == 0;
    RVL_EnableMask(maskOn);
    for (int i = 0; i < kWidth * kHeight; ++i) page.mask[i] = (edgyValue(bulk) & 1) ? 65535 : edgyValue(bulk);
    const bool maskMaker = pick(6) == 0;

    // Only the dabs switch paths; setup is identical for the fast and general runs.
    rvl::testing::setDabFastPath(fast);
    // The rows are released and the next allocation fails, so the first dab cannot reserve its
    // rows.
    if (rowsFailFirst) {
      brush.dabRows.release();
      rvl::testing::failNextAllocations(1);
    }
    const int dabs = 1 + pick(5);
    for (int i = 0; i < dabs; ++i) {
      // The mask-maker is switched on before each dab, not once.
      if (maskMaker) RVL_SetMaskMakerOn();
      if (pick(8) == 0) RVL_SetEraseModeOn();
      if (pick(8) == 0) RVL_TempDisableBlend();
      // Centres run from -size/2 to kWidth + size - 1 - size/2. For size 20 that is -10..159
      // across a 150-wide page, so clipping at both edges is exercised.
      const int32_t x = pick(kWidth + size) - size / 2, y = pick(kHeight + size) - size / 2;
      RVL_DrawDabGrit(x, y, pick(65536), pick(65536), pick(65536));
      // Counts each dab against the drawing length, which the outcome records as lengthLeft.
      RVL_DecDrawingLength();
    }
    // Restores the fast path so the next trial's setup and other tests start from the default.
    rvl::testing::setDabFastPath(true);

    Outcome o;
    o.layer1 = pixelsOf(page.layerTable[1]);
    o.layer2 = pixelsOf(page.layerTable[2]);
    o.paintLayer = pixelsOf(brush.paintLayer.slot);
    o.mask.assign(page.mask.get(), page.mask.get() + size_t(kWidth) * kHeight);
    if (page.blendBuffer) o.blend.assign(page.blendBuffer.get(), page.blendBuffer.get() + size_t(kBuffers) * kBuffers * 4);
    const DirtyRect& d = undo.dirtyRect;
    const int32_t dirty[4] = {d.minX, d.minY, d.maxX, d.maxY};
    std::memcpy(o.dirty, dirty, sizeof dirty);
    const PaintLayer& p = brush.paintLayer;
    const int32_t rect[4] = {p.minX, p.minY, p.maxX, p.maxY};
    std::memcpy(o.paintRect, rect, sizeof rect);
    o.grit = brush.currentGrit;
    o.lengthLeft = brush.drawingLengthLeft;
    // One extra engine draw shows where the generator stands after the dabs.
    o.nextDraw = nextRandom();
    return o;
  }
};

// Random dabs through the rows and through the general loop give the same bits on every
// target: sizes up to the buffers, soft and inverted tips, scaled and rotated tables,
// edges of the page, grit, dab opacity, texture, mask, every paint kind, the blend buffer
// and the image-brush mode, variations, locks, erasing, the paint layer, the mask-maker.
TEST_F(DabRowsTest, EveryTargetPaintsWhatTheGeneralLoopPaints) {
  // Seeds are trial * 7919 + 17, the same formula as in the target loop, so general[trial] matches
  // each fast run.
  constexpr uint32_t kTrials = 200;
  std::vector<Outcome> general;
  // The general-loop outcomes are computed once, before any target override, and reused for every
  // target.
  for (uint32_t trial = 0; trial < kTrials; ++trial) general.push_back(paintTrial(trial * 7919u + 17u, false));
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    // Confirms the row functions really dispatch to the forced target, so a pass is not just the
    // default target run repeatedly.
    ASSERT_EQ(rvl::testing::dabRowTarget(), target) << hwy::TargetName(target);
    int differences = 0;
    // Stops a target after four differing trials to keep the failure output short.
    for (uint32_t trial = 0; trial < kTrials && differences < 4; ++trial) {
      const uint32_t seed = trial * 7919u + 17u;
      const Outcome fast = paintTrial(seed, true);
      const bool same = fast == general[trial];
      differences += !same;
      EXPECT_TRUE(same) << hwy::TargetName(target) << " trial seed " << seed << ": " << differencesOf(fast, general[trial]);
    }
  }
}

// The plain round dab over wide rows: every column of whole vectors and tails, hard and
// soft, over partial alpha, on every target.
TEST_F(DabRowsTest, WideSoftDabsMatchOnEveryTarget) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    // The two plain round kinds, compared at sizes that give short rows, rows of whole vectors,
    // and long rows with tails.
    for (const int kind : {32, 33}) {
      for (const int size : {17, 64, 127}) {
        auto run = [&](bool fast) {
          // Each run rebuilds the page with the same seed, so the order in which the two runs are
          // evaluated does not matter.
          RVL_SetRandomSeed(3);
          RVL_CreateImage(nullptr, kWidth, kHeight, kBuffers, 0);
          for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kWidth, kHeight);
          RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
          RVL_SetLayer(2);
          RVL_SetSize(size);
          RVL_SetTool(1.0f, 0, 0, 0, 255, 0, 10, 0, 0, 0, 0, 0, 0, "", "", 0);
          RVL_SetMixMode(kind, 256);
          rvl::testing::setDabFastPath(fast);
          // Centres wrap over the page. For i = 5 the centre is (185 % 150, 115 % 110) = (35, 5),
          // and successive dabs overlap to build up partial alpha.
          for (int i = 0; i < 30; ++i) RVL_DrawDabGrit((i * 37) % kWidth, (i * 23) % kHeight, i * 2111, 0x6000, 0xC000);
          rvl::testing::setDabFastPath(true);
          return pixelsOf(page.layerTable[2]);
        };
        EXPECT_EQ(run(true), run(false)) << hwy::TargetName(target) << " kind " << kind << " size " << size;
      }
    }
  }
}

// Without memory for its rows a dab paints through the general loop, the same pixels; the
// rows are not left half made, and the next dab has them again.
TEST_F(DabRowsTest, RowsThatCannotBeHadFallBackToTheGeneralLoop) {
  // Each seed paints once through the general loop and once with the rows' first allocation
  // failing; both must give identical outcomes.
  for (const uint32_t seed : {12345u, 777u, 4242u}) {
    const Outcome expected = paintTrial(seed, false);
    const Outcome failed = paintTrial(seed, true, true);
    // Cleared before the comparison so an injected fault that was never consumed cannot reach
    // later allocations.
    rvl::testing::clearAllocationFaults();
    EXPECT_TRUE(failed == expected) << seed << ": " << differencesOf(failed, expected);
  }
  brush.dabRows.release();
  rvl::testing::failNthAllocation(3);  // the third of the five rows
  // reserve reports failure, and the check below requires every row it had already made to be
  // released again.
  EXPECT_FALSE(brush.dabRows.reserve());
  EXPECT_FALSE(brush.dabRows.coverage || brush.dabRows.runs || brush.dabRows.tipIndex) << "nothing half made";
  rvl::testing::clearAllocationFaults();
  // With faults cleared the same rows can be reserved, so a failure leaves nothing that blocks the
  // next dab.
  EXPECT_TRUE(brush.dabRows.reserve());
}

}  // namespace
}  // namespace rvl::test

namespace rvl::test {
namespace {

// The row kernels alone, on every target, against the per-pixel rules written out here:
// rows of every length with coverage 0 between runs, destinations with edge values, every
// lock and option of the plain kinds.
class DabRowKernelsTest : public ::testing::Test {
 protected:
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

// The coverage rule. A grit byte above density culls the pixel; density may be negative, culling
// every grit pixel. alphaScale/128 scales the tip (40000 at 64 gives 20000). Texture 255 and mask
// 65535 mean full and skip their scaling. Solid only lifts coverage that is already nonzero to
// 65535.
uint32_t coverageRule(const CoverageRow& r, int k) {
  if (r.grit && int32_t(r.grit[k]) > r.density) return 0;
  uint32_t Y = r.tip[k];
  if (r.scaleTip) Y = (Y * r.alphaScale) >> 7;
  if (r.texture && r.texture[k] < 255) Y = (r.texture[k] * Y) >> 8;
  if (r.mask && r.mask[k] < 65535) Y = (r.mask[k] * Y) >> 16;
  if (Y == 0) return 0;
  if (r.solid) Y = 65535;
  return std::min<uint32_t>(Y, 65535);
}

// f is the destination alpha. Over a transparent pixel the paint colour is taken and alpha is Y *
// A >> 16. Otherwise wt = Y * A / 65535 and alpha Z is f plus the uncovered share of wt. Channels
// mix premultiplied colours (multiply adds a product term) and divide by Z, which is at least f
// and so nonzero. For f = Y = A = 65535 and colour 65535: wt = Z = 65535, h = 65534, output 65534.
void plainRule(const PlainWrite& w, uint32_t Y, uint16_t* dp) {
  const uint64_t f = dp[3], c[3] = {w.R, w.G, w.B};
  uint64_t o[3], Z;
  if (f == 0) {
    o[0] = c[0], o[1] = c[1], o[2] = c[2];
    Z = (uint64_t(Y) * w.A) >> 16;
  } else {
    const uint64_t wt = (uint64_t(Y) * w.A) / 65535;
    Z = f + ((65535 - f) * wt) / 65535;
    for (int ch = 0; ch < 3; ++ch) {
      const uint64_t pd = (uint64_t(dp[ch]) * f) >> 16;
      const uint64_t h = (wt * c[ch]) >> 16;
      const uint64_t sum = w.multiply ? (pd * (65535 - wt)) / 65535 + ((65535 - f) * h) / 65535 + (pd * h) / 65535
                                      : (pd * (65535 - wt)) / 65535 + h;
      o[ch] = std::min<uint64_t>(sum * 65535 / Z, 65535);
    }
  }
  if (!w.colourLocked)
    for (int ch = 0; ch < 3; ++ch) dp[ch] = uint16_t(o[ch]);
  // With the blob lock, alpha is kept when either the old alpha or the new Z is at most 8191. A
  // positive alphaLevel replaces Z, clamped to 65535; zero or negative uses Z.
  if (w.writeAlpha && !(w.blobLocked && (f <= 8191 || Z <= 8191)))
    dp[3] = uint16_t(w.alphaLevel > 0 ? std::min(w.alphaLevel, 65535) : int32_t(std::min<uint64_t>(Z, 65535)));
}

// The runs of a coverage row, written out.
std::vector<int32_t> runsOf(const uint16_t* coverage, int n) {
  std::vector<int32_t> runs;
  for (int k = 0; k < n; ++k)
    if (coverage[k] != 0 && (k == 0 || coverage[k - 1] == 0)) runs.push_back(k);
    else if (coverage[k] == 0 && k > 0 && coverage[k - 1] != 0) runs.push_back(k);
  if (n > 0 && coverage[n - 1] != 0) runs.push_back(n);
  return runs;
}

TEST_F(DabRowKernelsTest, CoverageAndRunsFollowTheRule) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    uint32_t state = 99;
    // The runs buffer holds two more entries than a row has columns.
    std::vector<uint16_t> tip(kDabRowCapacity), mask(kDabRowCapacity), coverage(kDabRowCapacity);
    std::vector<uint8_t> grit(kDabRowCapacity), texture(kDabRowCapacity);
    std::vector<int32_t> runs(kDabRowCapacity + 2);
    for (int trial = 0; trial < 3000; ++trial) {
      // Every tenth trial uses a row up to the full column count; the rest stay under 70 for
      // speed.
      const int n = 1 + int(edgyValue(state) % (trial % 10 == 0 ? kDabRowColumns : 70));
      for (int k = 0; k < n; ++k) {
        // A quarter of tip values are zero so rows break into several runs.
        tip[size_t(k)] = (edgyValue(state) % 4 == 0) ? 0 : edgyValue(state);
        mask[size_t(k)] = edgyValue(state);
        grit[size_t(k)] = uint8_t(edgyValue(state));
        texture[size_t(k)] = (edgyValue(state) & 1) ? 255 : uint8_t(edgyValue(state));
      }
      CoverageRow row{};
      row.tip = tip.data();
      // The low three trial bits turn grit, texture and mask on, so each run of eight trials
      // covers every combination.
      row.grit = (trial & 1) ? grit.data() : nullptr;
      row.texture = (trial & 2) ? texture.data() : nullptr;
      row.mask = (trial & 4) ? mask.data() : nullptr;
      row.count = n;
      // Density is -20..279: below every grit byte, between them, and above all of them.
      row.density = int32_t(edgyValue(state) % 300) - 20;
      row.scaleTip = (trial & 8) != 0;
      row.alphaScale = uint32_t(edgyValue(state) % 129);
      row.solid = trial % 7 == 0;
      // Returns the run count and writes two entries per run, compared against runsOf.
      const int32_t runCount = coverRow(row, coverage.data(), runs.data());
      int wrong = 0;
      for (int k = 0; k < n; ++k) wrong += coverage[size_t(k)] != coverageRule(row, k);
      ASSERT_EQ(wrong, 0) << hwy::TargetName(target) << " trial " << trial;
      ASSERT_EQ(std::vector<int32_t>(runs.begin(), runs.begin() + 2 * runCount), runsOf(coverage.data(), n))
          << hwy::TargetName(target) << " trial " << trial;
    }
  }
}

TEST_F(DabRowKernelsTest, PlainAndMaskWritesFollowTheRule) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    uint32_t state = 7;
    for (int trial = 0; trial < 4000; ++trial) {
      const int n = 1 + int(edgyValue(state) % (trial % 10 == 0 ? kDabRowColumns : 90));
      std::vector<uint16_t> coverage(static_cast<size_t>(n)), pixels(static_cast<size_t>(n) * 4), mask(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) {
        // A third of pixels get coverage 0; the rest at least 1, so zero marks exactly the gaps
        // between runs.
        coverage[size_t(k)] = (edgyValue(state) % 3 == 0) ? 0 : std::max<uint16_t>(edgyValue(state), 1);
        for (int c = 0; c < 4; ++c) pixels[size_t(k) * 4 + c] = edgyValue(state);
        mask[size_t(k)] = edgyValue(state);
      }
      const std::vector<int32_t> runs = runsOf(coverage.data(), n);
      const int32_t runCount = int32_t(runs.size() / 2);
      // The last field, alphaLevel, is nonzero one trial in six and then spans -40000..91070,
      // covering both the negative case and the clamp at 65535.
      PlainWrite w{edgyValue(state), edgyValue(state), edgyValue(state), edgyValue(state), (trial & 1) != 0,
                   trial % 5 == 0, (trial & 2) != 0, (trial & 4) != 0, trial % 6 == 0 ? int32_t(edgyValue(state)) * 2 - 40000 : 0};
      std::vector<uint16_t> expected = pixels;
      // Pixels with zero coverage keep their values in the expectation, so the kernel must not
      // touch the gaps between runs.
      for (int k = 0; k < n; ++k)
        if (coverage[size_t(k)] != 0) plainRule(w, coverage[size_t(k)], &expected[size_t(k) * 4]);
      writePlainRuns(w, coverage.data(), runs.data(), runCount, n, pixels.data());
      ASSERT_EQ(pixels, expected) << hwy::TargetName(target) << " trial " << trial;

      const uint32_t D = edgyValue(state);
      std::vector<uint16_t> expectedMask = mask;
      for (int k = 0; k < n; ++k) {
        const uint64_t Y = coverage[size_t(k)], m = mask[size_t(k)];
        // Moves the mask toward D by Y/65536. For Y = 65535, m = 0 and D = 65535: (65535 * 65535
        // >> 8) >> 8 = 65534.
        if (Y != 0) expectedMask[size_t(k)] = uint16_t(((((65536 - Y) * m) >> 8) + ((Y * D) >> 8)) >> 8);
      }
      writeMaskRuns(D, coverage.data(), runs.data(), runCount, mask.data());
      ASSERT_EQ(mask, expectedMask) << hwy::TargetName(target) << " trial " << trial;
    }
  }
}

// The blend-buffer write on every target against its per-pixel rule, load and destination
// both: image mode, primary colour, remix, locks, alpha level.
TEST_F(DabRowKernelsTest, BlendWritesFollowThePixelRule) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    uint32_t state = 31;
    for (int trial = 0; trial < 3000; ++trial) {
      const int n = 1 + int(edgyValue(state) % (trial % 10 == 0 ? kDabRowColumns : 90));
      std::vector<uint16_t> coverage(static_cast<size_t>(n)), pixels(static_cast<size_t>(n) * 4),
          load(static_cast<size_t>(n) * 4);
      for (int k = 0; k < n; ++k) {
        coverage[size_t(k)] = (edgyValue(state) % 3 == 0) ? 0 : std::max<uint16_t>(edgyValue(state), 1);
        for (int c = 0; c < 4; ++c) pixels[size_t(k) * 4 + c] = edgyValue(state), load[size_t(k) * 4 + c] = edgyValue(state);
      }
      const std::vector<int32_t> runs = runsOf(coverage.data(), n);
      BlendWrite w{};
      for (uint32_t& c : w.dab) c = edgyValue(state);
      w.writeAlpha = trial & 1, w.colourLocked = trial % 5 == 0, w.blobLocked = trial & 2, w.imageMode = trial & 4;
      w.remix = trial & 8, w.alphaLevel = trial % 6 == 0 ? int32_t(edgyValue(state)) * 2 - 40000 : 0;
      // P is 0..256 only when bit 16 of the trial is set, else 0; Pinv = 256 - P. S is kept at
      // 1..256.
      w.P = (trial & 16) ? edgyValue(state) % 257 : 0, w.Pinv = 256 - w.P;
      w.S = 1 + edgyValue(state) % 256, w.Sinv = 256 - w.S;
      std::vector<uint16_t> expectedPixels = pixels, expectedLoad = load;
      // The per-pixel rule updates both the load and the destination, and both are compared.
      for (int k = 0; k < n; ++k)
        if (coverage[size_t(k)] != 0)
          paintBlendPixel(w, coverage[size_t(k)], &expectedLoad[size_t(k) * 4], &expectedPixels[size_t(k) * 4]);
      writeBlendRuns(w, coverage.data(), runs.data(), int32_t(runs.size() / 2), n, load.data(), pixels.data());
      ASSERT_EQ(pixels, expectedPixels) << hwy::TargetName(target) << " trial " << trial;
      ASSERT_EQ(load, expectedLoad) << hwy::TargetName(target) << " trial " << trial;
    }
  }
}

}  // namespace
}  // namespace rvl::test
