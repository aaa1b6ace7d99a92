// Flood fill on a 4096 x 4096 RGBA32 picture that is one region (argument 0) and on a maze
// of one-pixel corridors (argument 1, many short runs), in pixels per second (items):
// the imaging library's fill and connected match mask beside OpenCV's floodFill on the
// same buffer (read as one 32-bit value a pixel; without and with its mask), and the
// whole exports (take the layer out, fill or select, write it back).
//
// The fills alternate between two colours, so every round fills the same region again
// without a fresh copy of the picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "external/imaging/fill.h"
#include "frame/frame.h"
#include "frame/parallel_rows.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int64_t kPixels = int64_t(kSide) * kSide;
constexpr uint32_t kOpen = 0xFF6699CC, kWall = 0xFF202020;
constexpr uint32_t kColours[2] = {0xFF112233, 0xFF445566};  // alpha opaque, as the picture

// Argument 0: every pixel kOpen. Argument 1: a binary-tree maze, cells on odd rows and
// columns joined to the cell above or to the right at random; (1, 1) lies in it.
std::vector<uint32_t> picture(int64_t kind) {
  std::vector<uint32_t> p(size_t(kPixels), kind == 0 ? kOpen : kWall);
  if (kind == 0) return p;
  uint32_t random = 12345;
  for (int32_t y = 1; y < kSide - 1; y += 2)
    for (int32_t x = 1; x < kSide - 1; x += 2) {
      p[size_t(y) * kSide + x] = kOpen;
      random = random * 1664525u + 1013904223u;
      const bool top = y == 1, right = x + 2 >= kSide - 1;
      if (top && right) continue;
      const bool north = right || (!top && (random >> 31));
      if (north)
        p[size_t(y - 1) * kSide + x] = kOpen;
      else
        p[size_t(y) * kSide + x + 1] = kOpen;
    }
  return p;
}

void done(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * kPixels); }

void BM_FloodFill(benchmark::State& state) {
  std::vector<uint32_t> p = picture(state.range(0));
  int round = 0;
  for (auto _ : state) {
    const uint32_t ok = rvl::imaging::IS3FloodFillImage(reinterpret_cast<uint8_t*>(p.data()), kSide, kSide, 4,
                                                        kSide * 4, 1, 1, kColours[round++ & 1], 0, 1);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  done(state);
}
BENCHMARK(BM_FloodFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVFloodFill(benchmark::State& state) {
  std::vector<uint32_t> p = picture(state.range(0));
  cv::Mat image(kSide, kSide, CV_32SC1, p.data());
  int round = 0;
  for (auto _ : state) {
    const int area = cv::floodFill(image, cv::Point(1, 1), cv::Scalar(double(int32_t(kColours[round++ & 1]))),
                                   nullptr, cv::Scalar(), cv::Scalar(), 4);
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  }
  done(state);
}
BENCHMARK(BM_OpenCVFloodFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The connected match mask (cleared and written by the call) against OpenCV's mask-only
// fill with its (w + 2) x (h + 2) mask cleared every round.
void BM_MatchMask(benchmark::State& state) {
  const std::vector<uint32_t> p = picture(state.range(0));
  std::vector<uint8_t> mask(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    const uint32_t ok =
        rvl::imaging::IS3GetColorMatchMaskFromImage(reinterpret_cast<const uint8_t*>(p.data()), kSide, kSide, 4,
                                                    kSide * 4, mask.data(), kSide, 1, 1, 0, 0x00ffffff, 1);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  done(state);
}
BENCHMARK(BM_MatchMask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVFloodFillMask(benchmark::State& state) {
  std::vector<uint32_t> p = picture(state.range(0));
  cv::Mat image(kSide, kSide, CV_32SC1, p.data());
  cv::Mat mask(kSide + 2, kSide + 2, CV_8UC1);
  for (auto _ : state) {
    mask.setTo(0);
    const int area = cv::floodFill(image, mask, cv::Point(1, 1), cv::Scalar(), nullptr, cv::Scalar(), cv::Scalar(),
                                   4 | cv::FLOODFILL_MASK_ONLY | (1 << 8));
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  }
  done(state);
}
BENCHMARK(BM_OpenCVFloodFillMask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exports on a page whose layer 2 holds the picture; the second argument is the
// number of row workers of the take-out and write-back (1, or 0 for the machine's).
void loadPage(benchmark::State& state) {
  rvl::testing::setParallelRowWorkers(int32_t(state.range(1)));
  RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kSide, kSide);
  RVL_SetLayer(2);
  const std::vector<uint32_t> p = picture(state.range(0));
  RVL_LoadRGBA32(reinterpret_cast<const uint8_t*>(p.data()), kSide * 4, 0);
}

void BM_FloodFillExport(benchmark::State& state) {
  loadPage(state);
  int round = 0;
  for (auto _ : state) {
    const uint32_t c = kColours[round++ & 1];
    const int32_t ok = RVL_IPLFloodFill(int32_t(c & 0xFF), int32_t(c >> 8 & 0xFF), int32_t(c >> 16 & 0xFF), 1, 1, 0,
                                        "Paint Connected");
    benchmark::DoNotOptimize(ok);
  }
  done(state);
  rvl::testing::setParallelRowWorkers(0);
  rvl::resetEngine();
}
BENCHMARK(BM_FloodFillExport)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WandExport(benchmark::State& state) {
  loadPage(state);
  for (auto _ : state) {
    const int32_t ok = RVL_IPLMaskWand(1, 1, 0, 0, "Connected");
    benchmark::DoNotOptimize(ok);
  }
  done(state);
  rvl::testing::setParallelRowWorkers(0);
  rvl::resetEngine();
}
BENCHMARK(BM_WandExport)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
