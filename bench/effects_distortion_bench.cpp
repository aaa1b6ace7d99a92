// The distortion family over a 4000 x 3000 RGBA32 picture, beside OpenCV in the same run:
//  - Transform/<kind>: the imaging library's transform chain with one transform (as the
//    effect's recipe adds it at sliders 30, 70, 40, 60, 25), through ISE3TransformProcess
//    with the fill edge: the source points are worked out while the rows are drawn, so
//    building the map is part of the time. Beside it OpenCV's remap (bilinear, constant
//    border) with a ready map of the same size (CV_32FC2, built before the clock starts).
//  - PolygonWarp: IS3PolygonWarpImage with the corners "Perspective" computes at those
//    sliders, beside OpenCV's warpPerspective (bilinear, transparent border) with the same
//    homography (getPerspectiveTransform on the same corners).
//  - Script/<name>: one run of each geometric effect of the effect-script library on the
//    picture (the recipes run it twice: on the alpha, then on the colours).
//  - Effect/<name>: every effect of the family through RVL_IPLImageProcess on a 4000 x 3000
//    page, the whole recipe (refresh, premultiply, write-back through the mask).
// The argument is the thread count: 1 holds OpenCV to one thread and runs the library's
// row bands on the calling thread; 0 lets OpenCV use its pool and installs the engine's
// row walk (frame/parallel_rows.h) as the imaging library's band runner.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effects/effects_distortion.h"
#include "effects/ipl.h"
#include "external/fxscript/distortion.h"
#include "external/fxscript/fxscript.h"
#include "external/imaging/row_bands.h"
#include "external/imaging/transform.h"
#include "external/imaging/warp.h"
#include "frame/parallel_rows.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

using namespace rvl::imaging;

constexpr int kW = 4000, kH = 3000;
constexpr size_t kPixels = size_t(kW) * kH;

const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> rgba = [] {
    std::vector<uint8_t> p(kPixels * 4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t* q = &p[(size_t(y) * kW + x) * 4];
        q[0] = uint8_t(x * 255 / kW);
        q[1] = uint8_t(y * 255 / kH);
        q[2] = uint8_t((x ^ y) & 255);
        q[3] = uint8_t(((x / 16) + (y / 16)) % 2 ? 255 : 128);
      }
    return p;
  }();
  return rgba;
}

// The runner the engine installed at load (asked once the program runs).
BandRunner engineBands() {
  static const BandRunner installed = [] {
    const BandRunner runner = setBandRunner(nullptr);
    setBandRunner(runner);
    return runner;
  }();
  return installed;
}

// Threads as the benchmark's argument says.
void useThreads(const benchmark::State& state) {
  const bool one = state.range(0) == 1;
  cv::setNumThreads(one ? 1 : -1);
  const BandRunner engine = engineBands();  // asked before anything is replaced
  setBandRunner(one ? nullptr : engine);
}

void setRate(benchmark::State& state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(state.iterations()) * double(kPixels) / 1e6, benchmark::Counter::kIsRate);
}

// ---- the transform chain beside remap ----

double longer() { return std::max(kW, kH); }
double across(double side, double s) { return std::trunc(side * s * 0.01 * 2 - side); }

template <class Add>
void transformCase(benchmark::State& state, Add add) {
  useThreads(state);
  std::vector<uint8_t> dst(kPixels * 4);
  ISE3ClearAllTransforms();
  if (!add()) state.SkipWithError("the transform was refused");
  for (auto _ : state) {
    ISE3TransformProcess(picture().data(), kW, kH, kW * 4, dst.data(), kW * 4, 4, kEdgeFill, 0x00285078);
    benchmark::DoNotOptimize(dst.data());
  }
  ISE3ClearAllTransforms();
  setRate(state);
}

void BM_Transform_Elliptical(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddEllipticalTransform(kW, kH, std::trunc(0.3 * kW), std::trunc(0.7 * kH), 0, 0, 0); });
}
void BM_Transform_Lens(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddLensTransform(kW, kH, std::trunc(0.3 * longer()), 0, 0); });
}
void BM_Transform_Marble(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddMarbleTransform(kW, kH, 30 * 0.05 + 0.5, 70 * 0.8 + 3, 40 * 0.8 + 3); });
}
void BM_Transform_Offset(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddOffsetTransform(kW, kH, across(kW, 30), across(kH, 70), 0); });
}
void BM_Transform_Pinch(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddPinchTransform(kW, kH, std::trunc(0.3 * longer()), 70, across(kW, 40), across(kH, 60)); });
}
void BM_Transform_Ripple(benchmark::State& state) {
  transformCase(state, [] {
    return ISE3AddRippleTransform(kW, kH, std::trunc(0.3 * longer()), 70, 40, across(kW, 60), across(kH, 25), 0);
  });
}
void BM_Transform_Spin(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddSpinTransform(kW, kH, std::trunc(0.3 * longer()), 72, across(kW, 40), across(kH, 60)); });
}
void BM_Transform_SpinWave(benchmark::State& state) {
  transformCase(state, [] {
    return ISE3AddSpinWaveTransform(kW, kH, std::trunc(0.3 * longer()), 72, 40, across(kW, 60), across(kH, 25));
  });
}
void BM_Transform_Wave(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddWaveTransform(kW, kH, 30 * 0.2, 70, 0); });
}
void BM_Transform_Wow(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddWowTransform(kW, kH, std::trunc(0.3 * longer()), 0); });
}
void BM_Transform_ZigZag(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddZigZagTransform(kW, kH, 30 * 0.2, 70, 0); });
}
void BM_Transform_Random(benchmark::State& state) {
  transformCase(state, [] { return ISE3AddRandomTransform(kW, kH, 15); });
}
#define TRANSFORM_BENCHMARK(name) BENCHMARK(name)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
TRANSFORM_BENCHMARK(BM_Transform_Elliptical);
TRANSFORM_BENCHMARK(BM_Transform_Lens);
TRANSFORM_BENCHMARK(BM_Transform_Marble);
TRANSFORM_BENCHMARK(BM_Transform_Offset);
TRANSFORM_BENCHMARK(BM_Transform_Pinch);
TRANSFORM_BENCHMARK(BM_Transform_Ripple);
TRANSFORM_BENCHMARK(BM_Transform_Spin);
TRANSFORM_BENCHMARK(BM_Transform_SpinWave);
TRANSFORM_BENCHMARK(BM_Transform_Wave);
TRANSFORM_BENCHMARK(BM_Transform_Wow);
TRANSFORM_BENCHMARK(BM_Transform_ZigZag);
TRANSFORM_BENCHMARK(BM_Transform_Random);

// OpenCV's remap with a ready map: a lens-like pull towards the centre, so most points fall
// between pixels as in the transforms above.
void BM_OpenCVRemapReadyMap(benchmark::State& state) {
  useThreads(state);
  cv::Mat map(kH, kW, CV_32FC2);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double dx = x - kW / 2.0, dy = y - kH / 2.0;
      const double f = 0.75 + 0.25 * std::min(1.0, (dx * dx + dy * dy) / (1500.0 * 1500.0));
      map.at<cv::Vec2f>(y, x) = cv::Vec2f(float(kW / 2.0 + dx * f), float(kH / 2.0 + dy * f));
    }
  const cv::Mat src(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data()));
  cv::Mat dst(kH, kW, CV_8UC4);
  for (auto _ : state) {
    cv::remap(src, dst, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(120, 80, 40, 0));
    benchmark::DoNotOptimize(dst.data);
  }
  setRate(state);
}
TRANSFORM_BENCHMARK(BM_OpenCVRemapReadyMap);

// ---- the perspective warp beside warpPerspective ----

// The corners "Perspective" computes at sliders 30, 70, 40, 60 for the whole page.
struct Quad {
  int32_t s[4][2], d[4][2];
};
Quad perspectiveQuad() {
  const int64_t r = kW - 1, b = kH - 1;
  auto k = [](double f, double s) { return int32_t(std::trunc(f * (50 - s))); };
  const int32_t a = k(b * 0.01, 30), bb = k(r * 0.01, 70), c = k(b * 0.01, 40), d = k(r * 0.01, 60);
  return {{{0, int32_t(b)}, {0, 0}, {int32_t(r), 0}, {int32_t(r), int32_t(b)}},
          {{d, int32_t(b - a)}, {bb, a}, {int32_t(r - bb), c}, {int32_t(r - d), int32_t(b - c)}}};
}

void BM_PolygonWarp(benchmark::State& state) {
  useThreads(state);
  const Quad q = perspectiveQuad();
  std::vector<uint8_t> dst(kPixels * 4);
  for (auto _ : state) {
    IS3PolygonWarpImage(picture().data(), kW, kH, kW * 4, dst.data(), kW, kH, kW * 4, q.s[0], q.s[1], q.s[2], q.s[3],
                        q.d[0], q.d[1], q.d[2], q.d[3], 32, 0, 0, 2);
    benchmark::DoNotOptimize(dst.data());
  }
  setRate(state);
}
TRANSFORM_BENCHMARK(BM_PolygonWarp);

void BM_OpenCVWarpPerspective(benchmark::State& state) {
  useThreads(state);
  const Quad q = perspectiveQuad();
  cv::Point2f from[4], to[4];
  for (int i = 0; i < 4; ++i) {
    from[i] = cv::Point2f(float(q.s[i][0]), float(q.s[i][1]));
    to[i] = cv::Point2f(float(q.d[i][0]), float(q.d[i][1]));
  }
  const cv::Mat h = cv::getPerspectiveTransform(from, to);
  const cv::Mat src(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture().data()));
  cv::Mat dst(kH, kW, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (auto _ : state) {
    cv::warpPerspective(src, dst, h, dst.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    benchmark::DoNotOptimize(dst.data);
  }
  setRate(state);
}
TRANSFORM_BENCHMARK(BM_OpenCVWarpPerspective);

// ---- the effect-script library's geometric effects, one run ----

// One run of effect `number` on the picture in place (a fresh copy each time, copied
// outside the clock), slots as the recipe sets them at sliders 30, 70, 40, 60, 25, 80.
void scriptCase(benchmark::State& state, int32_t number, std::vector<std::pair<int32_t, int32_t>> slots) {
  useThreads(state);
  std::vector<uint8_t> work(kPixels * 4);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(picture().begin(), picture().end(), work.begin());
    state.ResumeTiming();
    using namespace rvl::fxscript;
    FXR_Initialize();
    FXR_AddEffect(number, 1);
    for (const auto& [slot, value] : slots) FXR_SetEffectValue(0, slot, value);
    if (!FXR_ExecuteScriptOnImage(work.data(), kW, kH)) state.SkipWithError("the run was refused");
    FXR_Finish();
    benchmark::DoNotOptimize(work.data());
  }
  setRate(state);
}

const bool kScriptsRegistered = [] {
  using namespace rvl::fxscript;
  const std::pair<const char*, std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> cases[] = {
      {"Twirl", {kTwirlEffect, {{3, -144}, {4, 70}, {5, 40}, {7, 1}}}},
      {"SineDistortion", {kSineDistortionEffect, {{3, 1200}, {4, 2100}, {5, 13}, {6, 20}, {7, 999}, {8, 2399}, {9, 1}}}},
      {"Kaleidoscope", {kKaleidoscopeEffect, {{3, 1200}, {4, 2100}, {5, 13}, {6, 0}}}},
      {"Waves", {kWavesEffect, {{3, 300}, {4, 350}, {6, 144}, {5, 1}}}},
      {"Zoom", {kZoomEffect, {{3, 301}, {4, 400}, {5, -200}, {7, 1}}}},
      {"Tilt", {kTiltEffect, {{3, -400}, {4, 400}}}},
      {"Scratch", {kScratchEffect, {{3, 7}, {4, 30}, {5, 280}, {6, 144}, {7, 1}, {9, 1}}}},
      {"Divider", {kDividerEffect, {{3, 30}, {4, 70}}}},
      {"Carpet", {kCarpetEffect, {{3, 150}, {4, 350}}}},
      {"Glass", {kGlassEffect, {{3, 7}, {4, 300}, {5, 17}}}},
      {"Voxel", {kVoxelEffect, {{3, 34}}}},
      {"Seamless", {kSeamlessEffect, {{3, 90}}}},
  };
  for (const auto& [name, c] : cases)
    benchmark::RegisterBenchmark(("BM_Script/" + std::string(name)).c_str(),
                                 [c](benchmark::State& state) { scriptCase(state, c.first, c.second); })
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

// ---- every effect of the family, whole ----

void makePage() {
  static bool made = false;
  if (made && rvl::page.pageWidth == kW && rvl::page.pageHeight == kH) return;
  RVL_IPLInit(0);
  RVL_CreateImage(nullptr, kW, kH, 8, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kW, kH);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  made = true;
}

void BM_Effect(benchmark::State& state, const rvl::Effect& effect) {
  useThreads(state);
  makePage();
  for (auto _ : state) {
    state.PauseTiming();
    RVL_LoadRGBA32(picture().data(), kW * 4, 0);
    RVL_IPLAllocSrcBuffer32();
    RVL_IPLAllocDstBuffer32();
    state.ResumeTiming();
    const std::string name(effect.name);
    RVL_IPLImageProcess(0, name.c_str(), 7, 300, 700, 400, 600, 250, 800, 0, 0, 1, 0, 0, 0, 0, 0, 200, 120, 40, "");
  }
  setRate(state);
}

const bool kEffectsRegistered = [] {
  for (const rvl::Effect& effect : rvl::kDistortionEffects)
    benchmark::RegisterBenchmark(("BM_Effect/" + std::string(effect.name)).c_str(),
                                 [&effect](benchmark::State& state) { BM_Effect(state, effect); })
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  return true;
}();

}  // namespace
