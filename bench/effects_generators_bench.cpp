// The generators, backgrounds and textures through RVL_IPLImageProcess on a 4000 x 3000
// page, in milliseconds (the path effects with a shipped script of their family); beside
// them the generators alone (the imaging library's noise planes and the effect-script
// fields on a page-sized picture, through the engine's row workers), the tiling beside a
// memcpy of the page, the masked write-back every in-place effect ends with, and OpenCV's
// cv::randu filling the same plane and picture with uniform noise as a peer.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "bench/effect_page.h"
#include "effects/effects_generators.h"
#include "effects/generator_steps.h"
#include "effects/pipelines.h"
#include "external/fxscript/effects.h"
#include "external/fxscript/generator_effects.h"
#include "external/imaging/generators.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

using bench::kH;
using bench::kPixels;
using bench::kW;
using bench::picture;
using bench::setUpPage;

std::string dataScript(const char* name) {
  const std::string here = __FILE__;  // .../bench/effects_generators_bench.cpp
  return here.substr(0, here.rfind("/bench/")) + "/data/fxscripts/" + name;
}

// The script each family's effects read here.
std::string pathFor(const std::string& name) {
  if (name == "Pattern Explorer") return dataScript("other_tartan.fxs");
  if (name.ends_with("Material")) return dataScript("material_marble.fxs");
  if (name.ends_with("Nature")) return dataScript("nature_clouds.fxs");
  if (name.ends_with("Surface")) return dataScript("surface_canvas.fxs");
  if (name.ends_with("Other")) return dataScript("other_tartan.fxs");
  if (name.ends_with("Utility")) return dataScript("utility_check.fxs");
  return "";
}

// Every effect of the family with the sliders at 500, the host's first choices and no
// flags (a first effect run before the timing fills the pattern cache).
void BM_GeneratorEffect(benchmark::State& state) {
  const std::string name(rvl::kGeneratorEffects[size_t(state.range(0))].name);
  const std::string path = pathFor(name);
  state.SetLabel(name);
  setUpPage();
  RVL_IPLImageProcess(0, name.c_str(), 1, 500, 500, 500, 500, 500, 500, 1, 0, 0, 0, 0, 0, 0, 0, 200, 120, 40,
                      path.c_str());
  for (auto _ : state) {
    RVL_IPLImageProcess(0, name.c_str(), 1, 500, 500, 500, 500, 500, 500, 1, 0, 0, 0, 0, 0, 0, 0, 200, 120, 40,
                        path.c_str());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  rvl::resetEngine();
}
BENCHMARK(BM_GeneratorEffect)
    ->DenseRange(0, int(rvl::kGeneratorEffects.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The imaging library's noise planes alone.
void BM_PerlinPlane(benchmark::State& state) {
  std::vector<uint8_t> plane(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    rvl::imaging::ISE3GeneratePerlinNoise(plane.data(), kW, kH, kW, double(state.range(0)) / 100, 7);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_PerlinPlane)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HugoPlane(benchmark::State& state) {
  std::vector<uint8_t> plane(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    rvl::imaging::ISE3GenerateHugoNoise(plane.data(), kW, kH, kW, 4, 5.0, 0.5, 7);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_HugoPlane)->Unit(benchmark::kMillisecond)->UseRealTime();

// The effect-script fields on a page-sized picture, as the effects call them.
void BM_ScriptField(benchmark::State& state) {
  const int32_t number = int32_t(state.range(0));
  const rvl::fxscript::EffectEntry* entry = rvl::fxscript::findEffect(number);
  state.SetLabel(entry->name);
  rvl::fxscript::EffectValues values = rvl::fxscript::defaultValues(*entry);
  std::vector<uint8_t> bgra = picture();
  for (auto _ : state) {
    entry->run(bgra.data(), kW, kH, values);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_ScriptField)
    ->Arg(rvl::fxscript::kPlasmaEffect)
    ->Arg(rvl::fxscript::kFractalPlasmaEffect)
    ->Arg(rvl::fxscript::kSinePlasmaEffect)
    ->Arg(rvl::fxscript::kPerlinNoiseEffect)
    ->Arg(rvl::fxscript::kCellNoiseEffect)
    ->Arg(rvl::fxscript::kPatternEffect)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The tiling of a 97 x 89 tile over the page, beside a memcpy of the page.
void BM_TilePage(benchmark::State& state) {
  setUpPage();
  std::vector<uint8_t> tile(size_t(state.range(0)) * size_t(state.range(1)) * 4, 77);
  for (auto _ : state) {
    rvl::generators::tilePage(rvl::iplSrc32(), tile.data(), int32_t(state.range(0)), int32_t(state.range(1)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
  rvl::resetEngine();
}
BENCHMARK(BM_TilePage)->Args({97, 89})->Args({5, 5})->Args({kW, kH})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from = picture(), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_PageMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The masked write-back every in-place generator ends with.
void BM_GeneratorWriteBack(benchmark::State& state) {
  setUpPage();
  for (auto _ : state) {
    rvl::writeBackMasked(rvl::iplSrc32());
    benchmark::ClobberMemory();
  }
  rvl::resetEngine();
}
BENCHMARK(BM_GeneratorWriteBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// OpenCV's uniform noise into the same plane and picture (its own threads).
void BM_OpenCVRandu(benchmark::State& state) {
  cv::Mat m(kH, kW, state.range(0) == 1 ? CV_8UC1 : CV_8UC4);
  cv::RNG rng(7);
  for (auto _ : state) {
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}
BENCHMARK(BM_OpenCVRandu)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
