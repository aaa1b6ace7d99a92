// Image-brush dabs beside the plain round dab of the same size, in the same run: brush
// sizes 32, 128 and 512 on a 2048 x 2048 layer. Items are painted pixels counted as the
// disc's area, pi * (size / 2)^2, as the dab benchmarks count them.
//
//   Round        the hard round tip in the brush colour (the peer)
//   Image        the image brush copied into the blend buffer, then the dab painting it
//                with its alpha as coverage: what a host does for every stamp
//   Rotated      the same through the turned brush, one angle for the whole stroke
//                (sized, turned and copied every dab; the turn is cached)
//   Turning      the same with a new angle every dab: one turn of the tip per dab
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/frame.h"
#include "ravelin.h"

namespace {

constexpr int kPage = 2048;

enum Kind { kRound = 0, kImage = 1, kRotated = 2, kTurning = 3 };

void setUpPage(int size, int kind) {
  RVL_SetRandomSeed(1);
  RVL_CreateImage(nullptr, kPage, kPage, 1024, 0);
  RVL_CreateLayer(1, kPage, kPage);
  RVL_CreateLayer(2, kPage, kPage);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  RVL_SetSize(size);
  RVL_SetTool(1.0f, 0, 0, 0, 0, 0, 50, kind == kRound ? 0 : 128, 0, 0, 0, 0, 0, "", "", 0);
  RVL_SetAlpha(100);
  RVL_SetDensity(256);
  if (kind == kRound) return;
  // A 256 x 256 brush: colour gradients under a soft disc of alpha.
  constexpr int kSide = 256;
  std::vector<uint8_t> picture(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &picture[(size_t(y) * kSide + x) * 4];
      const double d = std::hypot(x - 127.5, y - 127.5) / 128.0;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(255 - x);
      p[3] = uint8_t(d >= 1 ? 0 : 255 * (1 - d * d));
    }
  RVL_LoadImageBrushFromRGBA32(picture.data(), kSide, kSide);
  RVL_SetImageBrushMode(1);
}

void BM_ImageBrushDab(benchmark::State& state) {
  const int size = int(state.range(0)), kind = int(state.range(1));
  setUpPage(size, kind);
  int i = 0;
  for (auto _ : state) {
    const int x = 600 + (i * 37) % 800, y = 600 + (i * 53) % 800;
    switch (kind) {
      case kImage:
        RVL_CopyFromImageBrush(0);
        break;
      case kRotated:
      case kTurning:
        RVL_SizeImageBrush();
        RVL_RotateImageBrush(kind == kRotated ? 30 : (i * 7) % 360);
        RVL_CopyFromImageBrushRotate(0);
        break;
      default:
        break;
    }
    RVL_DrawDabGrit(x, y, 0x2000, 0x6000, 0xC000);
    ++i;
  }
  const double area = M_PI * (size / 2.0) * (size / 2.0);
  state.SetItemsProcessed(int64_t(double(state.iterations()) * area));
  state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  rvl::resetEngine();
}
BENCHMARK(BM_ImageBrushDab)
    ->ArgNames({"size", "kind"})
    ->ArgsProduct({{32, 128, 512}, {kRound, kImage, kRotated, kTurning}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
