// Page geometry on a 4000 x 3000 page with two layers, in ms per call: RVL_IPLResize to
// 1000 x 750 and to 8000 x 6000 with five filters, the imaging library's resampler alone
// on one RGBA32 layer (so the export's time around it shows), OpenCV's resize and, when
// built with libvips, vips_resize of the same buffer to the same size in the same run;
// then the quarter turn and the mirrors beside a memcpy of the two layers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#ifdef RAVELIN_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "external/imaging/geometry.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
// Each RGBA32 picture below takes kPixels * 4 bytes, 48 000 000 for 4000 x 3000.
constexpr size_t kPixels = size_t(kW) * kH;

// Smooth colour with fine detail; layer 2 has a transparent band.
const std::vector<uint8_t>& picture(int32_t layer) {
  // Built once on first use and then shared by every benchmark. The index is layer - 1, so only
  // layers 1 and 2 are valid.
  static std::vector<uint8_t> pictures[2];
  std::vector<uint8_t>& p = pictures[layer - 1];
  if (p.empty()) {
    p.resize(kPixels * 4);
    // Seeding by layer gives the two pictures different noise.
    uint32_t v = 12345u + uint32_t(layer);
    for (size_t i = 0; i < kPixels; ++i) {
      v = v * 1664525u + 1013904223u;
      const size_t x = i % kW, y = i / kW;
      // The top three bits of the generator add noise of 0 to 7 to the red ramp.
      p[i * 4 + 0] = uint8_t((x / 3 + (v >> 29)) & 255);
      p[i * 4 + 1] = uint8_t((y / 5 + x / 7) & 255);
      p[i * 4 + 2] = uint8_t(((x ^ y) >> 2) & 255);
      // Only layer 2 has transparent bands, and they are the odd 400-row bands. For example, y =
      // 500 gives 500 / 400 = 1, which is odd, so alpha is 0 for rows 400 to 799, 1200 to 1599,
      // and so on.
      p[i * 4 + 3] = layer == 2 && (y / 400) % 2 ? 0 : 255;
    }
  }
  return p;
}

// Both layers page-sized again with their pictures (outside the timed part).
void refillLayers() {
  // Each layer is recreated at page size and then reloaded, so every timed resize or turn starts
  // from the 4000 x 3000 pictures, not from the last call's result.
  for (int32_t layer = 1; layer <= 2; ++layer) {
    RVL_CreateLayer(layer, kW, kH);
    RVL_LoadRGBA32Layer(picture(layer).data(), kW * 4, layer, 0, 0, kW, kH, 0);
  }
}

void setUpPage() {
  // Resetting first clears whatever an earlier benchmark left behind.
  rvl::resetEngine();
  RVL_CreateImage(nullptr, kW, kH, 64, 0);
  refillLayers();
  RVL_SetLayerOptions(1, 1, 0, 100, "Normal");
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
}

struct Target {
  const char* name;
  int32_t w, h;
};
// The first target scales each side by 0.25 (1000 / 4000, 750 / 3000) and the second by 2, so both
// shrinking and enlarging are timed.
constexpr Target kTargets[] = {{"1000x750", 1000, 750}, {"8000x6000", 8000, 6000}};

struct FilterCase {
  const char* name;        // the export's filter name
  uint32_t code;           // the library's code
  int openCv;              // cv::resize interpolation, -1 none
  const char* vipsKernel;  // vips_resize kernel (lanczos3 for what libvips lacks)
};
// Mitchell has openCv -1, so registerAll gives it no OpenCV case.
const FilterCase kFilters[] = {
    {"Bilinear", rvl::imaging::kFilterBilinear, cv::INTER_LINEAR, "linear"},
    {"Bicubic", rvl::imaging::kFilterBicubic, cv::INTER_CUBIC, "cubic"},
    {"Lanczos3", rvl::imaging::kFilterLanczos3, cv::INTER_LANCZOS4, "lanczos3"},
    {"Mitchell", rvl::imaging::kFilterMitchell, -1, "mitchell"},
    {"Area Average", rvl::imaging::kFilterAreaAverage, cv::INTER_AREA, "lanczos3"},
};

void exportResize(benchmark::State& state, const FilterCase& f, const Target& t) {
  setUpPage();
  for (auto _ : state) {
    // The refill is kept out of the timing, so only RVL_IPLResize is measured.
    state.PauseTiming();
    refillLayers();
    state.ResumeTiming();
    RVL_IPLResize(t.w, t.h, f.name);
  }
  rvl::resetEngine();
}

void libraryResize(benchmark::State& state, const FilterCase& f, const Target& t) {
  const std::vector<uint8_t>& src = picture(2);
  // The destination is allocated once outside the loop; for 8000 x 6000 it is 192 000 000 bytes.
  std::vector<uint8_t> dst(size_t(t.w) * size_t(t.h) * 4);
  for (auto _ : state) {
    rvl::imaging::IS3ResizeImageFiltered(src.data(), kW, kH, kW * 4, dst.data(), uint32_t(t.w), uint32_t(t.h),
                                         uint32_t(t.w) * 4, 4, f.code);
    benchmark::ClobberMemory();
  }
}

void openCvResize(benchmark::State& state, const FilterCase& f, const Target& t) {
  // The Mat wraps layer 2's picture without copying it. The const_cast is needed only because the
  // constructor takes a non-const pointer.
  const cv::Mat src(kH, kW, CV_8UC4, const_cast<uint8_t*>(picture(2).data()));
  cv::Mat dst(t.h, t.w, CV_8UC4);
  for (auto _ : state) {
    // dst already has the target size, so with fx and fy at 0, cv::resize takes that size and
    // reuses the buffer.
    cv::resize(src, dst, dst.size(), 0, 0, f.openCv);
    benchmark::ClobberMemory();
  }
}

#ifdef RAVELIN_BENCH_VIPS
void vipsResize(benchmark::State& state, const FilterCase& f, const Target& t) {
  const std::vector<uint8_t>& src = picture(2);
  // The kernel nickname is turned into the enum once, outside the timing.
  VipsKernel kernel = VipsKernel(vips_enum_from_nick("bench", VIPS_TYPE_KERNEL, f.vipsKernel));
  for (auto _ : state) {
    // The input is wrapped and released every round. vips_image_write_to_memory is what makes the
    // lazy pipeline actually compute the pixels.
    VipsImage* in = vips_image_new_from_memory(src.data(), src.size(), kW, kH, 4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    // The horizontal and vertical scales are given separately. For 1000 x 750 both are 0.25.
    if (vips_resize(in, &out, double(t.w) / kW, "vscale", double(t.h) / kH, "kernel", kernel, nullptr) == 0) {
      size_t length = 0;
      void* pixels = vips_image_write_to_memory(out, &length);
      benchmark::DoNotOptimize(pixels);
      g_free(pixels);
      g_object_unref(out);
    } else {
      state.SkipWithError("vips_resize failed");
    }
    g_object_unref(in);
  }
}
#endif

void exportTurn(benchmark::State& state) {
  setUpPage();
  for (auto _ : state) {
    state.PauseTiming();
    refillLayers();
    state.ResumeTiming();
    RVL_IPLRotateLeft();
  }
  rvl::resetEngine();
}

void exportMirror(benchmark::State& state, bool horizontal) {
  setUpPage();
  // Nothing is refilled between rounds here, so each flip works on the previous flip's result.
  for (auto _ : state) horizontal ? RVL_IPLFlipHorizontal() : RVL_IPLFlipVertical();
  rvl::resetEngine();
}

void layersMemcpy(benchmark::State& state) {
  // The buffer is 8 bytes a pixel for two layers: 12 000 000 * 16 = 192 000 000 bytes.
  std::vector<uint8_t> from(kPixels * 8 * 2, 1), to(kPixels * 8 * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}

// This runs during static initialisation through `registered`. If VIPS_INIT fails it returns
// before registering any case.
int registerAll() {
#ifdef RAVELIN_BENCH_VIPS
  if (VIPS_INIT("ravelin_bench")) return 0;
#endif
  for (const Target& t : kTargets)
    for (const FilterCase& f : kFilters) {
      const std::string suffix = std::string(f.name) + "/" + t.name;
      // The run is fixed at three iterations because every round includes a paused refill of both
      // layers.
      benchmark::RegisterBenchmark(("Geometry/Export2Layers/" + suffix).c_str(), exportResize, f, t)
          ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);
      benchmark::RegisterBenchmark(("Geometry/Library1Layer/" + suffix).c_str(), libraryResize, f, t)
          ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(0.5);
      if (f.openCv >= 0)
        benchmark::RegisterBenchmark(("Geometry/OpenCV1Layer/" + suffix).c_str(), openCvResize, f, t)
            ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(0.5);
#ifdef RAVELIN_BENCH_VIPS
      // The name uses the vips kernel, and Area Average and Lanczos3 both map to lanczos3. That
      // name is therefore registered twice for each target.
      benchmark::RegisterBenchmark(("Geometry/Vips1Layer/" + std::string(f.vipsKernel) + "/" + t.name).c_str(),
                                   vipsResize, f, t)
          ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(6);
#endif
    }
  benchmark::RegisterBenchmark("Geometry/Export2Layers/RotateLeft", exportTurn)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("Geometry/Export2Layers/FlipHorizontal", exportMirror, true)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(0.5);
  benchmark::RegisterBenchmark("Geometry/Export2Layers/FlipVertical", exportMirror, false)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(0.5);
  benchmark::RegisterBenchmark("Geometry/Memcpy2Layers", layersMemcpy)
      ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(0.5);
  return 0;
}

// Initialising this namespace-scope constant runs registerAll before the benchmark library lists
// its cases.
const int registered = registerAll();

}  // namespace
