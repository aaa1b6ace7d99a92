// The tone, colour and mask effects through RVL_IPLImageProcess on a 4000 x 3000 page, in
// milliseconds, each beside the raw OpenCV call of the same operation on the same buffer
// where one exists (a LUT for Levels and Gamma, equalizeHist per channel, cvtColor to HLS
// and back with the shift for the HSL adjustment, GaussianBlur for Contrast Mask, remap
// for the displacement), and the masked write-back alone.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/effect_page.h"
#include "effects/effect_registry.h"
#include "effects/effects_tone.h"
#include "effects/pipelines.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

using bench::kH;
using bench::kPixels;
using bench::kW;
using bench::picture;
using bench::setUpPage;

void BM_ToneEffect(benchmark::State& state) {
  const std::string name(rvl::kToneEffects[size_t(state.range(0))].name);
  state.SetLabel(name);
  setUpPage();
  for (auto _ : state) {
    RVL_IPLImageProcess(0, name.c_str(), 1, 300, 700, 400, 600, 250, 800, 1, 0, 1, 1, 1, 0, 0, 0, 200, 120, 40, "");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  rvl::resetEngine();
}
BENCHMARK(BM_ToneEffect)->DenseRange(0, int(rvl::kToneEffects.size()) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The masked write-back every in-place effect ends with.
void BM_ToneWriteBack(benchmark::State& state) {
  setUpPage();
  for (auto _ : state) {
    rvl::writeBackMasked(rvl::iplSrc32());
    benchmark::ClobberMemory();
  }
  rvl::resetEngine();
}
BENCHMARK(BM_ToneWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

cv::Mat pictureMat() { return cv::Mat(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data())).clone(); }

void BM_OpenCVLut(benchmark::State& state) {
  cv::Mat in = pictureMat(), out;
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) lut.at<cv::Vec4b>(0, i) = cv::Vec4b(uint8_t(255 - i), uint8_t(i / 2), uint8_t(i), uint8_t(i));
  for (auto _ : state) {
    cv::LUT(in, lut, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVLut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVEqualizeHistPerChannel(benchmark::State& state) {
  cv::Mat in = pictureMat();
  std::vector<cv::Mat> planes;
  for (auto _ : state) {
    cv::split(in, planes);
    for (int c = 0; c < 3; ++c) cv::equalizeHist(planes[c], planes[c]);
    cv::Mat out;
    cv::merge(planes, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVEqualizeHistPerChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVHlsShift(benchmark::State& state) {
  cv::Mat in = pictureMat(), rgb, hls, back;
  for (auto _ : state) {
    cv::cvtColor(in, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, hls, cv::COLOR_RGB2HLS_FULL);
    cv::add(hls, cv::Scalar(20, 10, 10), hls);
    cv::cvtColor(hls, back, cv::COLOR_HLS2RGB_FULL);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVHlsShift)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVGaussianBlur(benchmark::State& state) {
  cv::Mat in = pictureMat(), out;
  const double sigma = 30 * 0.4 + 0.6;  // Contrast Mask's radius at slider 300
  for (auto _ : state) {
    cv::GaussianBlur(in, out, cv::Size(0, 0), sigma);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVRemap(benchmark::State& state) {
  cv::Mat in = pictureMat(), out;
  cv::Mat mapX(kH, kW, CV_32FC1), mapY(kH, kW, CV_32FC1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      mapX.at<float>(y, x) = float(x) + 3.5f;
      mapY.at<float>(y, x) = float(y) - 2.25f;
    }
  for (auto _ : state) {
    cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_WRAP);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVRemap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DisplacementBump(benchmark::State& state) {
  setUpPage();
  const std::string script = std::string(RAVELIN_SOURCE_DIR) + "/data/fxscripts/displace_waves.fxs";
  for (auto _ : state) {
    RVL_IPLDisplacementBummp(script.c_str(), 10.0, 0);
    benchmark::ClobberMemory();
  }
  rvl::resetEngine();
}
BENCHMARK(BM_DisplacementBump)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
