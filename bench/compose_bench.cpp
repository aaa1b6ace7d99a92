// Compositing on a 4096 x 4096 page of four layers (Normal opaque background, Normal with
// partial alpha, Multiply, Alpha Smooth): the 1920 x 1080 view at zoom 1, 4 and a shrink
// by 2, and the flattening of the whole page. Rates are in output (view) or page pixels.
// Further down: MergePixels of one 4096 x 4096 layer per mode beside pixman's float
// compositing of the same pixels with the same operator (when pixman is there), the view
// of eight partial-alpha layers, and the view of a painting-like page (eight layers, seven
// of them about a fifth covered by soft strokes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef RAVELIN_BENCH_PIXMAN
#include <pixman.h>
#endif

#include "compose/compose.h"
#include "frame/frame.h"
#include "page/page.h"
#include "ravelin.h"

namespace {

constexpr int kSide = 4096;
constexpr int kViewWidth = 1920, kViewHeight = 1080;

// Fills the slot's pixels, four uint16_t each, from a seeded linear congruential generator, so a
// seed always gives the same layer; the layer must be created first, since width, height and
// pixels come from the page's layer table.
void fillLayer(int index, uint32_t seed, bool opaque) {
  const rvl::LayerSlot& s = rvl::page.layerTable[index];
  uint32_t v = seed;
  for (size_t i = 0; i < size_t(s.width) * s.height; ++i) {
    // The generator advances once per pixel, and each channel takes a different shift of that one
    // value; its top two bits then pick the alpha kind.
    v = v * 1664525u + 1013904223u;
    uint16_t* p = s.pixels + i * 4;
    p[0] = uint16_t(v >> 8);
    p[1] = uint16_t(v >> 12);
    p[2] = uint16_t(v >> 16);
    // Partial layers: a quarter transparent, a quarter opaque, the rest in between.
    const uint32_t kind = (v >> 28) & 3;
    // With opaque set every pixel gets 65535 whatever its kind; otherwise kinds 2 and 3 take the
    // low 16 bits of the value as alpha.
    p[3] = opaque || kind == 0 ? 65535 : kind == 1 ? 0 : uint16_t(v);
  }
}

// Builds the four-layer page in its constructor and resets the engine in its destructor, so each
// benchmark function owns a fresh page for its own lifetime and leaves none for the next.
struct ComposePage {
  ComposePage() {
    RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    const char* modes[] = {"Normal", "Normal", "Multiply", "Alpha Smooth"};
    for (int i = 0; i < 4; ++i) {
      RVL_CreateLayer(i + 1, kSide, kSide);
      // Only layer 1 (i == 0) is opaque; seeds 17, 34, 51 and 68 give the layers different pixels,
      // and layer 3, the Multiply one, is the only one at opacity 80.
      fillLayer(i + 1, 17 * (i + 1), i == 0);
      RVL_SetLayerOptions(i + 1, 1, 0, i == 2 ? 80 : 100, modes[i]);
    }
    RVL_SetLayer(2);
    RVL_SetViewSize(kViewWidth, kViewHeight);
  }
  ~ComposePage() { rvl::resetEngine(); }
};

// Renders the page area width × height from page point (100, 100) into one 1920 × 1080 RGB view;
// the page and view are made outside the loop, so only RVL_Render is timed.
void renderView(benchmark::State& state, int whole, float scale, int width, int height) {
  ComposePage page;
  RVL_SetScale(whole, scale);
  std::vector<uint8_t> view(size_t(kViewWidth) * kViewHeight * 3);
  for (auto _ : state) {
    RVL_Render(view.data(), kViewWidth * 3, 100, 100, width, height);
    benchmark::DoNotOptimize(view.data());
  }
  // The rate counts view pixels, 1920 × 1080 per iteration, whatever page area was read, so zoom
  // and shrink results compare as output.
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(state.iterations()) * kViewWidth * kViewHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_RenderZoom1(benchmark::State& state) { renderView(state, 1, 1.0f, kViewWidth, kViewHeight); }
// Zoom 4 reads a 480 × 270 page area (1920 / 4 by 1080 / 4) for the full view.
void BM_RenderZoom4(benchmark::State& state) { renderView(state, 4, 1.0f, kViewWidth / 4, kViewHeight / 4); }
void BM_RenderShrink2(benchmark::State& state) {
  // Shrink 2 reads a 3840 × 2160 page area for the same view.
  renderView(state, 1, 2.0f, kViewWidth * 2, kViewHeight * 2);
}
BENCHMARK(BM_RenderZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderZoom4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShrink2)->Unit(benchmark::kMillisecond);

// Flattens the whole page into a 4096 × 4096 × 4 uint16_t buffer (128 MiB), allocated once outside
// the timed loop; the rate is in page pixels.
void BM_MergeRectWholePage(benchmark::State& state) {
  ComposePage page;
  std::vector<uint16_t> flat(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    RVL_MergeRect(flat.data(), 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(flat.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeRectWholePage)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- MergePixels over one 4096 x 4096 layer, beside a plain read-modify-write ----------
namespace {

// Two layer-sized 16-bit RGBA buffers from one generator, advanced twice per pixel, plus pristine,
// a copy of the destination taken after filling so every round can start from the same pixels.
struct MergeBuffers {
  std::vector<uint16_t> source, destination, pristine;
  // destination(source.size()) reads source while initialising, which works only because source is
  // declared before destination; reordering the members would read source before it is
  // constructed.
  MergeBuffers(bool opaqueSource) : source(size_t(kSide) * kSide * 4), destination(source.size()) {
    uint32_t v = 99;
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
      v = v * 1664525u + 1013904223u;
      uint16_t* s = source.data() + i * 4;
      s[0] = uint16_t(v >> 8);
      s[1] = uint16_t(v >> 12);
      s[2] = uint16_t(v >> 16);
      const uint32_t kind = (v >> 28) & 3;
      s[3] = opaqueSource || kind == 0 ? 65535 : kind == 1 ? 0 : uint16_t(v);
      v = v * 1664525u + 1013904223u;
      uint16_t* d = destination.data() + i * 4;
      d[0] = uint16_t(v >> 9);
      d[1] = uint16_t(v >> 13);
      d[2] = uint16_t(v >> 17);
      // v >> 24 runs 0 .. 255, so alpha runs 40000 .. 65500: never 0 and never quite 65535.
      d[3] = uint16_t(40000 + (v >> 24) * 100);  // partial, never transparent
    }
    pristine = destination;
  }
};

// state.range(0): 1 lets large merges split their rows between threads, 0 forbids it.
void mergeRate(benchmark::State& state, int32_t mode, bool opaqueSource) {
  MergeBuffers b(opaqueSource);
  rvl::testing::setComposeThreads(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    b.destination = b.pristine;  // the same work every round
    state.ResumeTiming();
    // One call over the whole layer, both strides kSide * 4 elements; between the merge benchmarks
    // only mode and the source alpha differ.
    rvl::MergePixels(b.source.data(), 0, 0, kSide, kSide, kSide * 4, nullptr, b.destination.data(),
                     0, 0, kSide * 4, mode, 0, 256, false, false);
    benchmark::DoNotOptimize(b.destination.data());
  }
  // Threads are switched back on so that a later benchmark which does not set them does not
  // inherit the single-thread setting of an Arg(0) run.
  rvl::testing::setComposeThreads(true);
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_MergeNormalOpaque(benchmark::State& state) { mergeRate(state, codeOf(rvl::MergeMode::Normal), true); }
void BM_MergeNormalPartial(benchmark::State& state) { mergeRate(state, codeOf(rvl::MergeMode::Normal), false); }
void BM_MergeMultiply(benchmark::State& state) { mergeRate(state, codeOf(rvl::MergeMode::Multiply), false); }
void BM_MergeOverlay(benchmark::State& state) { mergeRate(state, codeOf(rvl::MergeMode::Overlay), false); }
void BM_MergeSoftLight(benchmark::State& state) { mergeRate(state, codeOf(rvl::MergeMode::SoftLight), false); }
// Each mode is registered twice, threads 0 and 1; real time is reported since the merge may split
// rows between threads.
BENCHMARK(BM_MergeNormalOpaque)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeNormalPartial)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeMultiply)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeOverlay)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeSoftLight)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef RAVELIN_BENCH_PIXMAN
// The anchor: pixman's float compositing (PIXMAN_rgba_float, premultiplied) of the same
// pixels with the same operator, one thread.
struct PixmanBuffers {
  // Premultiplied float copies of the partial-alpha MergeBuffers pixels; the pixman images wrap
  // these vectors' memory, so the vectors must keep their buffers for as long as the images live.
  std::vector<float> source, destination, pristine;
  pixman_image_t* sourceImage = nullptr;
  pixman_image_t* destinationImage = nullptr;
  PixmanBuffers() {
    const MergeBuffers b(false);
    source.resize(b.source.size());
    destination.resize(b.destination.size());
    // Scales each colour channel by alpha: for example (65535, 32768, 0, 32768) becomes about
    // (0.5, 0.25, 0, 0.5).
    const auto premultiplied = [](const uint16_t* p, float* f) {
      const float a = p[3] / 65535.0f;
      for (int c = 0; c < 3; ++c) f[c] = p[c] / 65535.0f * a;
      f[3] = a;
    };
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
      premultiplied(b.source.data() + i * 4, source.data() + i * 4);
      premultiplied(b.pristine.data() + i * 4, destination.data() + i * 4);
    }
    pristine = destination;
    sourceImage = pixman_image_create_bits(PIXMAN_rgba_float, kSide, kSide,
                                           reinterpret_cast<uint32_t*>(source.data()), kSide * 16);
    destinationImage = pixman_image_create_bits(PIXMAN_rgba_float, kSide, kSide,
                                                reinterpret_cast<uint32_t*>(destination.data()), kSide * 16);
  }
  ~PixmanBuffers() {
    pixman_image_unref(sourceImage);
    pixman_image_unref(destinationImage);
  }
  // Copying is forbidden: a copy would hold images pointing at the first object's vectors and
  // unref the same images twice.
  PixmanBuffers(const PixmanBuffers&) = delete;
  PixmanBuffers& operator=(const PixmanBuffers&) = delete;
};

void pixmanRate(benchmark::State& state, pixman_op_t op) {
  PixmanBuffers b;
  for (auto _ : state) {
    state.PauseTiming();
    // memcpy writes into the very buffer the destination image wraps, keeping its address, and
    // stays out of the timing like the restore in mergeRate.
    std::memcpy(b.destination.data(), b.pristine.data(), b.pristine.size() * sizeof(float));
    state.ResumeTiming();
    pixman_image_composite32(op, b.sourceImage, nullptr, b.destinationImage, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(b.destination.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                                  benchmark::Counter::kIsRate);
}
void BM_PixmanFloatOver(benchmark::State& state) { pixmanRate(state, PIXMAN_OP_OVER); }
void BM_PixmanFloatMultiply(benchmark::State& state) { pixmanRate(state, PIXMAN_OP_MULTIPLY); }
void BM_PixmanFloatOverlay(benchmark::State& state) { pixmanRate(state, PIXMAN_OP_OVERLAY); }
void BM_PixmanFloatSoftLight(benchmark::State& state) { pixmanRate(state, PIXMAN_OP_SOFT_LIGHT); }
BENCHMARK(BM_PixmanFloatOver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanFloatMultiply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanFloatOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanFloatSoftLight)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The floor: reading the source and rewriting the destination, the same bytes.
void BM_MergeBaselineReadModifyWrite(benchmark::State& state) {
  // Opaque source; the loop below reads each source and destination element once and writes each
  // destination element once, with no blending math.
  MergeBuffers b(true);
  for (auto _ : state) {
    state.PauseTiming();
    b.destination = b.pristine;
    state.ResumeTiming();
    const uint16_t* s = b.source.data();
    uint16_t* d = b.destination.data();
    for (size_t i = 0; i < b.source.size(); ++i) d[i] = uint16_t(d[i] ^ s[i]);
    benchmark::DoNotOptimize(b.destination.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeBaselineReadModifyWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- RVL_Render of eight visible layers of mixed alpha and modes ----------------------

struct EightLayerPage {
  // Eight layers with modes and opacities paired by index; only layer 1 is opaque, and seeds 31,
  // 62 .. 248 give each layer its own pixels.
  EightLayerPage() {
    RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    const char* modes[] = {"Normal",  "Normal",     "Multiply", "Overlay",
                           "Screen",  "Soft Light", "Normal",   "Alpha Smooth"};
    const int opacities[] = {100, 100, 80, 100, 60, 100, 90, 100};
    for (int i = 0; i < 8; ++i) {
      RVL_CreateLayer(i + 1, kSide, kSide);
      fillLayer(i + 1, 31 * (i + 1), i == 0);
      RVL_SetLayerOptions(i + 1, 1, 0, opacities[i], modes[i]);
    }
    RVL_SetLayer(2);
    RVL_SetViewSize(kViewWidth, kViewHeight);
  }
  ~EightLayerPage() { rvl::resetEngine(); }
};

// Like renderView but on the eight-layer page, with threads taken from the argument and switched
// back on afterwards; the counter is views per second.
void renderEight(benchmark::State& state, int whole, float scale, int width, int height) {
  EightLayerPage page;
  rvl::testing::setComposeThreads(state.range(0) != 0);
  RVL_SetScale(whole, scale);
  std::vector<uint8_t> view(size_t(kViewWidth) * kViewHeight * 3);
  for (auto _ : state) {
    RVL_Render(view.data(), kViewWidth * 3, 100, 100, width, height);
    benchmark::DoNotOptimize(view.data());
  }
  rvl::testing::setComposeThreads(true);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Render8Zoom1(benchmark::State& state) { renderEight(state, 1, 1.0f, kViewWidth, kViewHeight); }
void BM_Render8Zoom4(benchmark::State& state) {
  renderEight(state, 4, 1.0f, kViewWidth / 4, kViewHeight / 4);
}
void BM_Render8Shrink2(benchmark::State& state) {
  renderEight(state, 1, 2.0f, kViewWidth * 2, kViewHeight * 2);
}
BENCHMARK(BM_Render8Zoom1)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render8Zoom4)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render8Shrink2)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- RVL_Render of a painting-like page: eight layers, strokes on seven -----------------
// An opaque paper layer and seven layers each about a fifth covered by soft strokes (the
// rest transparent), in the modes a painter uses; drawn on two threads.

// Soft round dabs along random walks until about `cover` of the layer is touched.
void paintStrokes(int index, uint32_t seed, double cover) {
  // touched marks a pixel the first time a dab raises it, so covered counts distinct pixels, not
  // dab hits; at cover 0.2 on a 4096 layer the walk stops at 3,355,443 pixels.
  const rvl::LayerSlot& s = rvl::page.layerTable[index];
  std::vector<uint8_t> touched(size_t(s.width) * s.height, 0);
  size_t covered = 0;
  const size_t want = size_t(cover * double(s.width) * s.height);
  uint32_t v = seed;
  const auto next = [&v] { return v = v * 1664525u + 1013904223u; };
  // The loop ends only when covered reaches want, so cover must stay at most 1 or it cannot end.
  while (covered < want) {
    double x = next() % uint32_t(s.width), y = next() % uint32_t(s.height);
    // Each stroke gets a radius of 6 .. 45, one colour, a strength of 20000 .. 65535 and a
    // starting heading of 0 .. 6.282 radians; it runs 40 .. 239 dabs.
    const double radius = 6 + next() % 40;
    const uint16_t colour[3] = {uint16_t(next() >> 16), uint16_t(next() >> 16), uint16_t(next() >> 16)};
    const uint16_t strength = uint16_t(20000 + (next() >> 16) % 45536);
    double angle = (next() % 6283) / 1000.0;
    const int dabs = 40 + int(next() % 200);
    for (int d = 0; d < dabs && covered < want; ++d) {
      // Each dab turns the heading by up to ±0.2 rad and steps 0.4 × radius, so neighbouring dabs
      // overlap.
      angle += ((next() % 1000) / 1000.0 - 0.5) * 0.4;
      x += std::cos(angle) * radius * 0.4;
      y += std::sin(angle) * radius * 0.4;
      // The dab's box is clamped to the layer; a walk that has left the layer gives x1 < x0 or y1
      // < y0 and touches nothing.
      const int x0 = std::max(0, int(x - radius)), x1 = std::min(s.width - 1, int(x + radius));
      const int y0 = std::max(0, int(y - radius)), y1 = std::min(s.height - 1, int(y + radius));
      for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
          const double r = std::hypot(px - x, py - y) / radius;
          if (r >= 1) continue;
          const size_t at = size_t(py) * s.width + px;
          uint16_t* p = s.pixels + at * 4;
          // Alpha is full strength out to r = 2/3 and falls linearly to 0 at the rim; at r = 0.9
          // it is 0.3 × strength.
          const uint16_t a = uint16_t(strength * std::min(1.0, (1 - r) * 3));
          // A dab only raises alpha, never lowers it, so a fainter later dab leaves stronger paint
          // in place.
          if (a <= p[3]) continue;
          for (int c = 0; c < 3; ++c) p[c] = colour[c];
          p[3] = a;
          if (!touched[at]) {
            touched[at] = 1;
            ++covered;
          }
        }
    }
  }
}

// Layer 1 is opaque random paper (fillLayer, seed 7); layers 2 .. 8 get strokes with seeds 106 ..
// 424 at cover 0.2.
struct PaintingPage {
  PaintingPage() {
    RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
    const char* modes[] = {"Normal", "Normal", "Normal", "Multiply", "Normal", "Overlay", "Normal", "Screen"};
    const int opacities[] = {100, 100, 90, 70, 100, 80, 100, 60};
    for (int i = 0; i < 8; ++i) {
      RVL_CreateLayer(i + 1, kSide, kSide);
      if (i == 0) fillLayer(1, 7, true);
      else paintStrokes(i + 1, 53u * uint32_t(i + 1), 0.2);
      RVL_SetLayerOptions(i + 1, 1, 0, opacities[i], modes[i]);
    }
    RVL_SetLayer(2);
    RVL_SetViewSize(kViewWidth, kViewHeight);
  }
  ~PaintingPage() { rvl::resetEngine(); }
};

// Same as renderView on the painting page, with compose threads switched on before timing; the
// counter is views per second.
void renderPainting(benchmark::State& state, int whole, float scale, int width, int height) {
  PaintingPage page;
  rvl::testing::setComposeThreads(true);
  RVL_SetScale(whole, scale);
  std::vector<uint8_t> view(size_t(kViewWidth) * kViewHeight * 3);
  for (auto _ : state) {
    RVL_Render(view.data(), kViewWidth * 3, 100, 100, width, height);
    benchmark::DoNotOptimize(view.data());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RenderPaintingZoom1(benchmark::State& state) { renderPainting(state, 1, 1.0f, kViewWidth, kViewHeight); }
void BM_RenderPaintingShrink2(benchmark::State& state) {
  renderPainting(state, 1, 2.0f, kViewWidth * 2, kViewHeight * 2);
}
BENCHMARK(BM_RenderPaintingZoom1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPaintingShrink2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
