// Drawn shapes, gradients and text on a 4000 x 3000 page, in milliseconds, each beside the
// common merge step alone (the working destination limited by mask and texture and merged
// over the current layer) and a plain fill of the page-sized buffer: a full-page linear
// and radial gradient (pixels per second as items), a 2000 x 2000 ellipse and rectangle,
// and a line of 100 characters (smooth and plain), as exports and as the library calls
// alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "external/imaging/drawing_fill.h"
#include "external/imaging/text.h"
#include "frame/frame.h"
#include "page/page.h"
#include "platform/font_dialog.h"
#include "ravelin.h"

namespace {

// The page size every benchmark uses: the engine benchmarks build a page of this size, and the
// library benchmarks draw into local buffers of it.
constexpr int32_t kW = 4000, kH = 3000;
// 4000 x 3000 = 12,000,000 pixels, the item count of one iteration in the benchmarks that report
// pixels per second.
constexpr int64_t kPixels = int64_t(kW) * kH;

// Resets the engine, then builds the page the engine benchmarks draw on: the image, three layers
// with their options, layer 2 selected and cleared to one colour. Each benchmark that calls it
// resets the engine again after its loop.
void setUpPage() {
  rvl::resetEngine();
  RVL_CreateImage(nullptr, kW, kH, 64, 0);
  for (int32_t i = 0; i < 3; ++i) RVL_CreateLayer(i, kW, kH);
  for (int32_t i = 0; i < 3; ++i) RVL_SetLayerOptions(i, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  RVL_Clear(90, 120, 150, 255);
}

// An RGBA buffer of one colour whose alpha is 255 in the left half of each row and 0 in the right,
// so the merge meets both covered and uncovered pixels. Index 1999 is column 1999 (alpha 255),
// index 2000 is column 2000 (alpha 0), and index 4000 is column 0 of the next row (alpha 255).
std::vector<uint8_t> halfCovered() {
  std::vector<uint8_t> p(size_t(kPixels) * 4);
  for (int64_t i = 0; i < kPixels; ++i) {
    p[size_t(i) * 4 + 0] = 200;
    p[size_t(i) * 4 + 1] = 40;
    p[size_t(i) * 4 + 2] = 90;
    p[size_t(i) * 4 + 3] = uint8_t(i % kW < kW / 2 ? 255 : 0);
  }
  return p;
}

// Counts every iteration as all 12,000,000 page pixels, so the reported rate is pixels per second.
void pixelsDone(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kPixels); }

// ---- the peers ----

void BM_CommonMergeStep(benchmark::State& state) {
  setUpPage();
  std::vector<uint8_t> dst = halfCovered();
  for (auto _ : state) {
    // Each iteration repeats both halves of the merge step on the same buffer: the restriction
    // first, then the merge over the current layer.
    rvl::restrictBuffer(dst.data());
    rvl::mergeIntoCurrentLayer(dst.data(), 0, 255);
    benchmark::ClobberMemory();
  }
  pixelsDone(state);
  rvl::resetEngine();
}
BENCHMARK(BM_CommonMergeStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainFill(benchmark::State& state) {
  std::vector<uint32_t> dst(static_cast<size_t>(kPixels));
  uint32_t colour = 0xFF336699;
  for (auto _ : state) {
    // The fill value changes every iteration, so no two passes write the same contents.
    std::fill(dst.begin(), dst.end(), colour++);
    benchmark::ClobberMemory();
  }
  pixelsDone(state);
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- gradients ----

const uint32_t kStops[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080};
// Stop positions paired index by index with kStops; both gradient library benchmarks pass a stop
// count of 4.
const double kPositions[4] = {0, 33, 66, 99};

void BM_LinearGradientLibrary(benchmark::State& state) {
  setUpPage();
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * 4);
  for (auto _ : state) {
    // A 4-byte-per-pixel destination with a row pitch of kW * 4 bytes; the result goes through
    // DoNotOptimize so the call is kept.
    benchmark::DoNotOptimize(rvl::imaging::IS40_FillLinearGradient(dst.data(), kW, kH, 4, kW * 4, 100, 200, 3700,
                                                                    2600, kStops, kPositions, 4, 1, 1.0, 0));
    benchmark::ClobberMemory();
  }
  pixelsDone(state);
  rvl::resetEngine();
}
BENCHMARK(BM_LinearGradientLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RadialGradientLibrary(benchmark::State& state) {
  setUpPage();
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(rvl::imaging::IS40_FillRadialGradient(dst.data(), kW, kH, 4, kW * 4, 1800.0, 2000,
                                                                    1500, kStops, kPositions, 4, 0, 1.0, 0));
    benchmark::ClobberMemory();
  }
  pixelsDone(state);
  rvl::resetEngine();
}
BENCHMARK(BM_RadialGradientLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradientExport(benchmark::State& state) {
  setUpPage();
  // Arg 0 measures the linear export and Arg 1 the radial one; the kind also becomes the label.
  const char* kind = state.range(0) == 0 ? "Linear" : "Radial";
  for (auto _ : state)
    RVL_IPLGradient(255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128, 4, 100, 200, 1900, 1500, kind);
  pixelsDone(state);
  state.SetLabel(kind);
  rvl::resetEngine();
}
BENCHMARK(BM_GradientExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- shapes ----

void BM_EllipseLibrary(benchmark::State& state) {
  // No page is set up here, because the library call draws only into this local buffer; the shape
  // benchmarks report time alone, with no item count.
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rvl::imaging::IS40_FillSmoothEllipse(dst.data(), kW, kH, 4, kW * 4, 0xFF336699, 2000, 1500, 1000, 1000, 100.0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EllipseLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EllipseExport(benchmark::State& state) {
  setUpPage();
  for (auto _ : state) RVL_IPLEllipse(30, 60, 90, 1000, 500, 3000, 2500, 100);
  rvl::resetEngine();
}
BENCHMARK(BM_EllipseExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RectangleExport(benchmark::State& state) {
  setUpPage();
  for (auto _ : state) RVL_IPLRectangle(30, 60, 90, 1000, 500, 3000, 2500, 100);
  rvl::resetEngine();
}
BENCHMARK(BM_RectangleExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- text ----

const std::string kLine = [] {
  std::string s;
  const char* words = "The quick brown fox jumps over the lazy dog, AVATAR fi fl 0123456789 ";
  while (s.size() < 100) s += words;
  return s.substr(0, 100);
}();

void BM_TextLibrary(benchmark::State& state) {
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * 4);
  const rvl::platform::LogFont font = rvl::platform::configuredFont();
  const int32_t rect[4] = {20, 100, kW, kH};
  // Arg 1 selects smoothing 4 (labelled smooth), and Arg 0 selects smoothing 1 (plain).
  const uint32_t smoothing = state.range(0) ? 4 : 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(rvl::imaging::IS40_DrawTextOnRGBA(dst.data(), kW, kH, kW * 4, kLine.c_str(), &font,
                                                               smoothing, rect, 0, 0, 0xFF000000));
  state.SetLabel(smoothing == 4 ? "smooth" : "plain");
}
BENCHMARK(BM_TextLibrary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextExport(benchmark::State& state) {
  setUpPage();
  // The source buffer is allocated once, outside the timed loop.
  RVL_IPLAllocSrcBuffer32();
  const int32_t smooth = int32_t(state.range(0));
  for (auto _ : state) RVL_IPLText(0, 0, 0, 20, 100, 0, 0, 0, 0, kLine.c_str(), smooth);
  state.SetLabel(smooth ? "smooth" : "plain");
  rvl::resetEngine();
}
BENCHMARK(BM_TextExport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
