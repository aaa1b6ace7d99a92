// The built-in filters and the fixed cost of each image-processing pipeline on a 4096 x
// 4096 page, in pixels per second (items), beside OpenCV's 3 x 3 box blur and a memcpy of
// the same RGBA32 buffer measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "effects/filters.h"
#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int64_t kPixels = int64_t(kSide) * kSide;

std::vector<uint8_t> testPicture() {
  std::vector<uint8_t> p(size_t(kPixels) * 4);
  uint32_t v = 12345;
  for (size_t i = 0; i < p.size(); ++i) {
    v = v * 1664525u + 1013904223u;
    // Smooth colour with a little noise, alpha mostly opaque.
    const size_t pixel = i / 4, x = pixel % kSide, y = pixel / kSide;
    p[i] = i % 4 == 3 ? uint8_t(v >> 31 ? 255 : 200) : uint8_t((x + y + (v >> 28)) & 255);
  }
  return p;
}

// A page with the picture in layer 1 and both 32-bit working buffers, a mask of ramps
// and the mask enabled (so every write-back goes through it).
void setUpPage(const std::vector<uint8_t>& picture) {
  RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
  RVL_CreateLayer(0, kSide, kSide);
  RVL_CreateLayer(1, kSide, kSide);
  RVL_SetLayer(1);
  RVL_LoadRGBA32(picture.data(), kSide * 4, 0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  for (int64_t i = 0; i < kPixels; ++i) rvl::page.mask[size_t(i)] = uint16_t(i * 7);
  RVL_EnableMask(1);
}

void finish(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  rvl::resetEngine();
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> picture = testPicture();
  std::vector<uint8_t> copy(picture.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.data(), picture.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVBoxBlur3x3(benchmark::State& state) {
  std::vector<uint8_t> picture = testPicture();
  std::vector<uint8_t> out(picture.size());
  const cv::Mat in(kSide, kSide, CV_8UC4, picture.data()), result(kSide, kSide, CV_8UC4, out.data());
  for (auto _ : state) {
    cv::Mat target = result;
    cv::blur(in, target, cv::Size(3, 3));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_OpenCVBoxBlur3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each filter on the page's buffers (the source copied into the destination first).
void BM_BuiltInFilter(benchmark::State& state) {
  const char* name = rvl::kBuiltInFilters[state.range(0)].name;
  state.SetLabel(name);
  const std::vector<uint8_t> picture = testPicture();
  setUpPage(picture);
  rvl::FilterArgs args;
  for (int i = 0; i < 6; ++i) args.slider[i] = 300 + 50 * i;
  args.flag[0] = args.flag[1] = args.flag[2] = 1;
  for (auto _ : state) {
    rvl::runFilterOnPage(name, 0, args);
    benchmark::ClobberMemory();
  }
  finish(state);
}
BENCHMARK(BM_BuiltInFilter)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each pipeline with a middle step that does nothing: take out, write back through the
// mask.
void BM_PipelineFixedCost(benchmark::State& state) {
  const char* names[] = {"filtered", "in place", "colour", "merge"};
  state.SetLabel(names[state.range(0)]);
  const std::vector<uint8_t> picture = testPicture();
  setUpPage(picture);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: rvl::filteredPipeline([](uint8_t* src, uint8_t* dst) { return std::memcpy(dst, src, size_t(kPixels) * 4) != nullptr; }); break;
      case 1: rvl::inPlacePipeline([](uint8_t*) { return true; }); break;
      case 2: rvl::colourPipeline(false, [](uint8_t*, uint8_t*) { return true; }); break;
      default: rvl::mergePipeline(0, 255, [](uint8_t*) { return true; }); break;
    }
    benchmark::ClobberMemory();
  }
  finish(state);
}
BENCHMARK(BM_PipelineFixedCost)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
