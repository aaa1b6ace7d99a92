// The artistic and edge effects on a 4000 × 3000 page through RVL_IPLImageProcess
// (sliders 500, no flags: the whole recipe, working buffers to masked write-back or
// merge), the imaging calls alone on the same pixels, and beside them OpenCV's raw calls
// of the nearest operation on the same buffer: Canny (after a Gaussian of the same sigma,
// which our detector includes) for "Edge2", filter2D with a 3 × 3 emboss kernel for the
// embosses, resize by area and back for "Mosaic", dilate and erode for "Maximum" and
// "Minimum". The colour write-back is measured alone, since the goal for an effect is its
// raw call plus the write-back. Last, oil paint and stipple at their largest sliders on a
// 1000 × 1000 page (the bad-input bound). Times in ms: real time, and the CPU time of the
// whole process (every thread), which says more than real time on a busy machine.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/effects_artistic.h"
#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "external/imaging/artistic.h"
#include "external/imaging/conversion.h"
#include "ravelin.h"

namespace {

constexpr int kW = 4000, kH = 3000;
constexpr size_t kPixels = size_t(kW) * kH;

// A photo-like picture: smooth gradients, a few hard edges and noise of ±16 levels, opaque.
std::vector<uint8_t> makePicture(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  uint32_t v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* o = &p[(size_t(y) * w + x) * 4];
      const int edge = ((x / 500) + (y / 400)) % 2 ? 60 : 0;
      for (int c = 0; c < 3; ++c) {
        v = v * 1664525u + 1013904223u;
        o[c] = uint8_t(std::min(255, (x * 150 / w + y * 60 / h + c * 20 + edge + int(v >> 27))));
      }
      o[3] = 255;
    }
  return p;
}

const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> rgba = makePicture(kW, kH);
  return rgba;
}

const std::vector<uint8_t>& picture24() {
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> p(kPixels * 3);
    for (size_t i = 0; i < kPixels; ++i) std::copy_n(&picture()[i * 4], 3, &p[i * 3]);
    return p;
  }();
  return rgb;
}

const std::vector<uint8_t>& grey() {
  static const std::vector<uint8_t> plane = [] {
    std::vector<uint8_t> p(kPixels);
    rvl::imaging::IS3ImageToGrayScale8Bit(picture().data(), kW, kH, 4, kW * 4, p.data(), kW, 0);
    return p;
  }();
  return plane;
}

// A page of w × h with the picture in layer 2 and both 32-bit buffers (made again when
// another benchmark left a page of another size).
void preparePage(int w, int h, const std::vector<uint8_t>& rgba) {
  RVL_CreateImage(nullptr, w, h, 8, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, w, h);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  RVL_IPLInit(0);
  RVL_LoadRGBA32(rgba.data(), w * 4, 0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
}

void setRate(benchmark::State& state, size_t pixels = kPixels) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void run(const std::string& name, int32_t slider, int32_t style1 = 0, int32_t style2 = 0) {
  RVL_IPLImageProcess(0, name.c_str(), 7, slider, slider, slider, slider, slider, slider, style1, style2, 0, 0, 0, 0, 0,
                      0, 200, 120, 40, "");
}

// One effect of the family, its layer restored before each run (not timed).
void effectBenchmark(benchmark::State& state, std::string name) {
  preparePage(kW, kH, picture());
  for (auto _ : state) {
    state.PauseTiming();
    RVL_LoadRGBA32(picture().data(), kW * 4, 0);
    RVL_IPLUpdateSrcBuffer32();
    state.ResumeTiming();
    run(name, 500);
  }
  setRate(state);
}

const bool registered = [] {
  for (const rvl::Effect& effect : rvl::kArtisticEffects)
    benchmark::RegisterBenchmark(("Artistic/" + std::string(effect.name)).c_str(), effectBenchmark,
                                 std::string(effect.name))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()->MeasureProcessCPUTime();
  return true;
}();

// --- the write-back of a colour step, alone ---

void BM_ArtisticWriteBackRGB24(benchmark::State& state) {
  preparePage(kW, kH, picture());
  for (auto _ : state) rvl::writeBackRGB24Masked(picture24().data());
  setRate(state);
}
BENCHMARK(BM_ArtisticWriteBackRGB24)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// --- the imaging calls alone, and OpenCV's nearest raw calls ---

void BM_OilPaintRadius5(benchmark::State& state) {
  std::vector<uint8_t> dst(kPixels * 3);
  for (auto _ : state)
    rvl::imaging::ISE3OilPaintRGB(picture24().data(), kW, kH, kW * 3, dst.data(), kW * 3, 5, 127, 0);
  setRate(state);
}
BENCHMARK(BM_OilPaintRadius5)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_CannyOurs(benchmark::State& state) {
  std::vector<uint8_t> dst(kPixels);
  for (auto _ : state) rvl::imaging::ISE3CannyEdgeDetector(grey().data(), kW, kH, dst.data(), 1.5, 0.35, 0.09);
  setRate(state);
}
BENCHMARK(BM_CannyOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_CannyOpenCV(benchmark::State& state) {
  const cv::Mat in(kH, kW, CV_8UC1, const_cast<uint8_t*>(grey().data()));
  cv::Mat smooth, edges;
  for (auto _ : state) {
    cv::GaussianBlur(in, smooth, cv::Size(0, 0), 1.5, 1.5, cv::BORDER_REPLICATE);
    cv::Canny(smooth, edges, 40, 150, 3, true);
  }
  setRate(state);
}
BENCHMARK(BM_CannyOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EmbossOurs(benchmark::State& state) {
  std::vector<uint8_t> dst(kPixels * 3);
  for (auto _ : state)
    rvl::imaging::IS3EmbossRGB(grey().data(), kW, kH, kW, 3.14, 1.0, 25, picture24().data(), kW * 3, dst.data(),
                               kW * 3);
  setRate(state);
}
BENCHMARK(BM_EmbossOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EmbossFilter2D(benchmark::State& state) {
  const cv::Mat in(kH, kW, CV_8UC3, const_cast<uint8_t*>(picture24().data()));
  const float k[9] = {-2, -1, 0, -1, 1, 1, 0, 1, 2};
  const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(k));
  cv::Mat out;
  for (auto _ : state) cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  setRate(state);
}
BENCHMARK(BM_EmbossFilter2D)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_MosaicOurs(benchmark::State& state) {
  std::vector<uint8_t> image = picture();
  for (auto _ : state) rvl::imaging::ISE3MosaicImage(image.data(), kW, kH, 4, kW * 4, 25);
  setRate(state);
}
BENCHMARK(BM_MosaicOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_MosaicOpenCVAreaAndBack(benchmark::State& state) {
  const cv::Mat in(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data()));
  cv::Mat small, out;
  for (auto _ : state) {
    cv::resize(in, small, cv::Size(kW / 25, kH / 25), 0, 0, cv::INTER_AREA);
    cv::resize(small, out, cv::Size(kW, kH), 0, 0, cv::INTER_NEAREST);
  }
  setRate(state);
}
BENCHMARK(BM_MosaicOpenCVAreaAndBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_DilateOpenCV(benchmark::State& state) {
  const cv::Mat in(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data()));
  cv::Mat out;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(27, 27));
  for (auto _ : state) cv::dilate(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  setRate(state);
}
BENCHMARK(BM_DilateOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// --- the largest sliders on a 1000 × 1000 page ---

void largestSliders(benchmark::State& state, std::string name) {
  const std::vector<uint8_t> small = makePicture(1000, 1000);
  preparePage(1000, 1000, small);
  for (auto _ : state) {
    state.PauseTiming();
    RVL_LoadRGBA32(small.data(), 1000 * 4, 0);
    state.ResumeTiming();
    run(name, 2147483647, 7, 1);  // (stipple: the largest dot, coloured ink)
  }
  setRate(state, 1000000);
}
BENCHMARK_CAPTURE(largestSliders, OilPaint, std::string("Oil Paint"))->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(largestSliders, Stipple, std::string("Stipple"))->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
