// The blur, noise and sharpening effects on a 4000 × 3000 page through
// RVL_IPLImageProcess (sliders 500, no flags: the whole pipeline, working buffers to
// masked write-back), the imaging calls alone on the same pixels, and beside them the raw
// OpenCV call of the same operation on the same buffer where there is one. The masked
// write-back and the premultiply / unpremultiply pair are measured alone, since the goal
// for an effect is its raw call plus one write-back. Times in ms (real time: the calls run
// on several threads).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/effects_blur.h"
#include "effects/ipl.h"
#include "effects/pipelines.h"
#include "external/imaging/effects.h"
#include "external/imaging/noise.h"
#include "external/imaging/statistics.h"
#include "ravelin.h"

namespace {

// The page size for every benchmark in this file: 4000 × 3000 gives 12,000,000 pixels, and
// 48,000,000 bytes at four bytes per pixel.
constexpr int kW = 4000, kH = 3000;
constexpr size_t kPixels = size_t(kW) * kH;

// A photo-like picture: smooth gradients, a few hard edges and noise of ±16 levels, opaque.
const std::vector<uint8_t>& picture() {
  // Built once on first use by a static lambda. Every caller then shares this one read-only RGBA
  // buffer instead of regenerating it.
  static const std::vector<uint8_t> rgba = [] {
    std::vector<uint8_t> p(kPixels * 4);
    // A fixed seed, so the noise and every timing input are identical from run to run.
    uint32_t v = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Row-major RGBA offset. For example, x=1, y=1 gives (4000 + 1) × 4 = 16004.
        uint8_t* o = &p[(size_t(y) * kW + x) * 4];
        // Tiles of 500 × 400 in a checkerboard: odd tile sums get +60. For example, x=600, y=100
        // gives 1 + 0 = 1, so the edge is 60.
        const int edge = ((x / 500) + (y / 400)) % 2 ? 60 : 0;
        for (int c = 0; c < 3; ++c) {
          // A linear congruential step. Its top five bits (v >> 27, 0 to 31) are the per-channel
          // noise.
          v = v * 1664525u + 1013904223u;
          // The sum can exceed 255, so it is clamped. For example, 149 + 59 + 40 + 60 + 31 = 339
          // becomes 255.
          o[c] = uint8_t(std::min(255, (x * 150 / kW + y * 60 / kH + c * 20 + edge + int(v >> 27))));
        }
        o[3] = 255;
      }
    return p;
  }();
  return rgba;
}

// The page, made once: 4000 × 3000 with the picture in layer 2 and both 32-bit buffers.
void preparePage() {
  // One-time guard. It is set before the work, so a second call returns at once and the page and
  // buffers are reused by every benchmark.
  static bool made = false;
  if (made) return;
  made = true;
  // The image must exist before its layers are created and the picture is loaded into the selected
  // layer.
  RVL_CreateImage(nullptr, kW, kH, 8, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kW, kH);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  // The imaging state is initialised before the picture is loaded and the two 32-bit buffers are
  // allocated from it.
  RVL_IPLInit(0);
  RVL_LoadRGBA32(picture().data(), kW * 4, 0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
}

void setRate(benchmark::State& state) {
  // kIsRate divides the count by the measured time, which is wall time under UseRealTime. For
  // example, 10 iterations in 1 s gives 10 × 12 = 120 Mpixel/s.
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * double(kPixels) / 1e6, benchmark::Counter::kIsRate);
}

// One effect of the family, its layer restored before each run (not timed).
void effectBenchmark(benchmark::State& state, std::string name) {
  preparePage();
  for (auto _ : state) {
    // The effect writes back into the layer, so without this reload each run would work on the
    // previous run's output. Refreshing the source buffer keeps it equal to the fresh layer.
    state.PauseTiming();
    RVL_LoadRGBA32(picture().data(), kW * 4, 0);
    RVL_IPLUpdateSrcBuffer32();
    state.ResumeTiming();
    // The name string is owned by this benchmark's bound argument, so its c_str stays valid for
    // the call.
    RVL_IPLImageProcess(0, name.c_str(), 7, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 200, 120, 40, "");
  }
  setRate(state);
}

// Runs at static initialisation, registering one benchmark per entry of the family before the
// benchmark runner starts.
const bool registered = [] {
  for (const rvl::Effect& effect : rvl::kBlurEffects)
    benchmark::RegisterBenchmark(("Effect/" + std::string(effect.name)).c_str(), effectBenchmark, std::string(effect.name))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

// --- the fixed steps of the pipelines ---

void BM_WriteBackMasked(benchmark::State& state) {
  preparePage();
  // A private copy, because the write-back takes a writable pointer. The same buffer is written
  // back on every iteration.
  std::vector<uint8_t> buffer = picture();
  for (auto _ : state) rvl::writeBackMasked(buffer.data());
  setRate(state);
}
BENCHMARK(BM_WriteBackMasked)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pair runs in place on one buffer, so each iteration starts from the previous iteration's
// result.
void BM_PremultiplyAndBack(benchmark::State& state) {
  preparePage();
  std::vector<uint8_t> buffer = picture();
  for (auto _ : state) {
    rvl::premultiplyBuffer(buffer.data());
    rvl::unpremultiplyBuffer(buffer.data());
  }
  setRate(state);
}
BENCHMARK(BM_PremultiplyAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the imaging calls alone, and OpenCV's raw calls, on the RGBA32 picture ---

template <class Call>
void imagingBenchmark(benchmark::State& state, Call call) {
  // The source is only read; results go to a separate buffer of the same size, so runs never feed
  // into each other.
  const std::vector<uint8_t>& src = picture();
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    call(src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  setRate(state);
}

template <class Operation>
void openCvBenchmark(benchmark::State& state, int type, Operation operation) {
  // The header wraps the shared picture without copying it. const_cast only satisfies the
  // constructor, and the data is only read.
  cv::Mat in(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data()));
  cv::Mat source;
  // OpenCV's bilateral filter takes 8-bit images of one or three channels, so a 3-channel copy is
  // made once, outside the timing.
  if (type == CV_8UC3)
    cv::cvtColor(in, source, cv::COLOR_RGBA2RGB);
  else
    source = in;
  // Allocated ahead with the matching size and type, so the operation reuses it instead of
  // allocating inside the loop.
  cv::Mat out(kH, kW, type);
  for (auto _ : state) {
    operation(source, out);
    benchmark::DoNotOptimize(out.data);
  }
  setRate(state);
}

using namespace rvl::imaging;
// Bytes per row, 16000, used as both source and destination pitch.
constexpr uint32_t kPitch = kW * 4;

// Defines and registers one benchmark. The call is variadic so that bodies containing commas or
// braces pass through intact.
#define IMAGING(name, ...)                                                                    \
  void BM_Imaging_##name(benchmark::State& state) {                                           \
    imagingBenchmark(state, [](const uint8_t* src, uint8_t* dst) { __VA_ARGS__; });           \
  }                                                                                           \
  BENCHMARK(BM_Imaging_##name)->Unit(benchmark::kMillisecond)->UseRealTime();
// Like IMAGING, but the type picks whether the OpenCV input stays RGBA or is converted to RGB
// first.
#define OPENCV(name, type, ...)                                                               \
  void BM_OpenCV_##name(benchmark::State& state) {                                            \
    openCvBenchmark(state, type, [](const cv::Mat& in, cv::Mat& out) { __VA_ARGS__; });       \
  }                                                                                           \
  BENCHMARK(BM_OpenCV_##name)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each imaging call is paired with the OpenCV call of the same size where one exists: radius r
// matches a window of 2r+1 (10 gives 21, 2 gives 5). Size(0, 0) makes GaussianBlur derive its
// kernel from the sigma.
IMAGING(GaussianSigma5, IS40_GaussianBlurImage(src, kW, kH, 4, kPitch, dst, kPitch, 5.0, 15))
OPENCV(GaussianSigma5, CV_8UC4, cv::GaussianBlur(in, out, cv::Size(0, 0), 5, 5, cv::BORDER_REPLICATE))
IMAGING(GaussianSigma20, IS40_GaussianBlurImage(src, kW, kH, 4, kPitch, dst, kPitch, 20.0, 15))
OPENCV(GaussianSigma20, CV_8UC4, cv::GaussianBlur(in, out, cv::Size(0, 0), 20, 20, cv::BORDER_REPLICATE))
IMAGING(BoxRadius10, ISE40_BlurImage(src, kW, kH, dst, 4, kPitch, kPitch, 10, 1.0, 15))
OPENCV(BoxRadius10, CV_8UC4, cv::blur(in, out, cv::Size(21, 21), cv::Point(-1, -1), cv::BORDER_REPLICATE))
IMAGING(ArithmeticMeanRadius10, ISE3ArithmeticMeanFilter(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
IMAGING(GeometricMeanRadius10, ISE3GeometricMeanFilter(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
IMAGING(HarmonicMeanRadius10, ISE3HarmonicMeanFilter(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
IMAGING(MinimumRadius10, ISE3MinimumFilter(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
OPENCV(ErodeRadius10, CV_8UC4,
       cv::erode(in, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(21, 21)), cv::Point(-1, -1), 1,
                 cv::BORDER_REPLICATE))
IMAGING(MidpointRadius10, ISE3MidpointFilter(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
IMAGING(MedianRadius2, ISE3MedianCutImage(src, kW, kH, dst, 4, kPitch, kPitch, 2, 15))
OPENCV(MedianSize5, CV_8UC4, cv::medianBlur(in, out, 5))
IMAGING(MedianRadius10, ISE3MedianCutImage(src, kW, kH, dst, 4, kPitch, kPitch, 10, 15))
OPENCV(MedianSize21, CV_8UC4, cv::medianBlur(in, out, 21))
IMAGING(MotionLength10, ISE3MotionBlur(src, kW, kH, kPitch, dst, kPitch, 4, 30.0, 10.0, 0, kMotionLinear))
OPENCV(Filter2DMotionLength10, CV_8UC4, {
  // The same line of 11 samples at 30 degrees, spread bilinearly: a 13 × 13 kernel.
  cv::Mat k = cv::Mat::zeros(13, 13, CV_32F);
  for (int i = 0; i <= 10; ++i) {
    // Samples run from t=−5 to 5 around the centre (6, 6), with y decreasing upward. At t=5,
    // x≈10.33 and y=3.5; at t=−5, x≈1.67 and y=8.5. So every neighbour index stays within 1 to 11,
    // inside the 13 × 13 kernel.
    const double t = i - 5.0, x = 6 + t * 0.8660254037844387, y = 6 - t * 0.5;
    // The floor gives the top-left pixel of the four neighbours that share each sample.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The four bilinear weights sum to 1 and are divided by 11, so the whole kernel sums to 1 and
    // keeps brightness. For example, t=0 lands exactly on (6, 6) and puts all of its 1/11 there.
    k.at<float>(y0, x0) += float((1 - fx) * (1 - fy) / 11);
    k.at<float>(y0, x0 + 1) += float(fx * (1 - fy) / 11);
    k.at<float>(y0 + 1, x0) += float((1 - fx) * fy / 11);
    k.at<float>(y0 + 1, x0 + 1) += float(fx * fy / 11);
  }
  cv::filter2D(in, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
})
IMAGING(SpinLength10, ISE3MotionBlur(src, kW, kH, kPitch, dst, kPitch, 4, 0.0, 10.0, 0, kMotionSpin))
IMAGING(ZoomLength10, ISE3MotionBlur(src, kW, kH, kPitch, dst, kPitch, 4, 0.0, 10.0, 0, kMotionZoom))
IMAGING(BoxSharpenRadius5, ISE3SharpenImage(src, kW, kH, dst, 4, kPitch, kPitch, 5, 0.5, 7))
OPENCV(Filter2DSharpenRadius5, CV_8UC4, {
  cv::Mat k(11, 11, CV_32F, cv::Scalar(-0.5f / 121));
  k.at<float>(5, 5) += 1.5f;
  cv::filter2D(in, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
})
IMAGING(UnsharpRadius2, IS3UnsharpMaskImage(src, kW, kH, 4, kPitch, dst, kPitch, 0, 0.5, 2.2, 7))
IMAGING(GaussianNoise, {
  std::copy(src, src + kPixels * 4, dst);
  ISE3AddGaussianNoise(dst, kW, kH, 4, kPitch, 10000, 0, 0, 0, 7);
})
IMAGING(Despeckle, {
  std::copy(src, src + kPixels * 4, dst);
  IS3DespeckleImage(dst, kW, kH, 4, kPitch, 7);
})
IMAGING(BilateralRadius2, ISE40_BilateralFilterImage(src, kW, kH, kPitch, 4, dst, kPitch, 2, 0, 12.5, 135))
IMAGING(BilateralRadius10, ISE40_BilateralFilterImage(src, kW, kH, kPitch, 4, dst, kPitch, 10, 0, 12.5, 135))
OPENCV(BilateralSize5, CV_8UC3, cv::bilateralFilter(in, out, 5, 12.5, 2.5, cv::BORDER_REPLICATE))
IMAGING(DustAndScratchesRadius5, ISE3DustAndScratches(src, kW, kH, dst, 4, kPitch, kPitch, 5, 60, 1.0, 7))

}  // namespace
