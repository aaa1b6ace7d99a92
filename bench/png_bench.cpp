// PNG writing of a 4000 x 3000 picture, ours beside libpng on the same pixels in the same
// run, in milliseconds (wall clock) with the file's size in MB (10^6 bytes) as a counter:
//  - Whole: IS3WritePNG, RGBA (colour type 6) with a resolution, as RVL_WriteToFileRGBA32
//    calls it.
//  - PageExport: RVL_SavePageToFileRGB32 to ".png" of a page whose background holds the
//    picture: every row merged from the layers, reduced to 8 bits and given to the PNG
//    line writer. PageExportTga is the same export to uncompressed TGA: the cost of
//    merging and writing the rows alone, the floor under any PNG export.
//  - LibpngDefault: libpng's writer at its defaults (zlib level 6, every filter chosen
//    per row), LibpngLevel1Sub: level 1 with the Sub filter only; both through a FILE as
//    ours.
// Contents: Painting (soft gradients, a few hundred soft-edged blobs, light noise of
// +-2), Flat (one colour) and Noisy (every byte random).
// The second argument is the thread count: 1 runs the imaging library's row bands on the
// calling thread; 0 installs the engine's row walk (frame/parallel_rows.h) as its band
// runner, so the bands of a group are compressed at the same time.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "external/imaging/file_write.h"
#include "external/imaging/row_bands.h"
#include "frame/frame.h"
#include "frame/parallel_rows.h"
#include "ravelin.h"

namespace {

using namespace rvl::imaging;

constexpr int kW = 4000, kH = 3000;
constexpr size_t kPixels = size_t(kW) * kH;
constexpr int32_t kDotsPerInch = 300;

enum Content { kPainting, kFlat, kNoisy };

uint32_t mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

std::vector<uint8_t> makePainting() {
  std::vector<double> rgb(kPixels * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      double* p = &rgb[(size_t(y) * kW + x) * 3];
      p[0] = 40 + 150.0 * x / kW;
      p[1] = 60 + 120.0 * y / kH;
      p[2] = 120 + 60 * std::sin(x / 700.0 + y / 500.0);
    }
  // Soft-edged blobs of paint laid over each other.
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = mix(seed + 0x9e3779b9u); };
  for (int blob = 0; blob < 300; ++blob) {
    const double cx = next() % kW, cy = next() % kH, r = 40 + next() % 400;
    const double colour[3] = {double(next() % 256), double(next() % 256), double(next() % 256)};
    const double opacity = 0.3 + (next() % 60) / 100.0;
    const int x0 = std::max(0, int(cx - r)), x1 = std::min(kW - 1, int(cx + r));
    const int y0 = std::max(0, int(cy - r)), y1 = std::min(kH - 1, int(cy + r));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
        if (d2 >= 1) continue;
        const double t = (1 - d2) * (1 - d2) * opacity;
        double* p = &rgb[(size_t(y) * kW + x) * 3];
        for (int c = 0; c < 3; ++c) p[c] += (colour[c] - p[c]) * t;
      }
  }
  std::vector<uint8_t> rgba(kPixels * 4);
  for (size_t i = 0; i < kPixels; ++i) {
    const uint32_t noise = mix(uint32_t(i) * 2654435761u);
    for (int c = 0; c < 3; ++c) {
      const int n = int((noise >> (8 * c)) % 5) - 2;
      rgba[i * 4 + size_t(c)] = uint8_t(std::clamp(int(std::lround(rgb[i * 3 + size_t(c)])) + n, 0, 255));
    }
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

const std::vector<uint8_t>& picture(Content content) {
  static std::vector<uint8_t> pictures[3];
  std::vector<uint8_t>& p = pictures[content];
  if (p.empty()) {
    if (content == kPainting) {
      p = makePainting();
    } else if (content == kFlat) {
      p.resize(kPixels * 4);
      for (size_t i = 0; i < kPixels; ++i) {
        p[i * 4] = 200, p[i * 4 + 1] = 180, p[i * 4 + 2] = 160, p[i * 4 + 3] = 255;
      }
    } else {
      p.resize(kPixels * 4);
      for (size_t i = 0; i < kPixels; ++i) {
        const uint32_t v = mix(uint32_t(i) + 77);
        p[i * 4] = uint8_t(v), p[i * 4 + 1] = uint8_t(v >> 8), p[i * 4 + 2] = uint8_t(v >> 16), p[i * 4 + 3] = 255;
      }
    }
  }
  return p;
}

std::string outPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("ravelin-png-bench-") + name)).string();
}

double megabytes(const std::string& path) {
  std::error_code e;
  const auto size = std::filesystem::file_size(path, e);
  return e ? 0 : double(size) / 1e6;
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

void useThreads(const benchmark::State& state) {
  const BandRunner engine = engineBands();  // asked before anything is replaced
  setBandRunner(state.range(1) == 1 ? nullptr : engine);
}

void finish(benchmark::State& state, const std::string& path) {
  state.counters["MB"] = megabytes(path);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  setBandRunner(engineBands());
}

void BM_Whole(benchmark::State& state) {
  const auto& p = picture(Content(state.range(0)));
  useThreads(state);
  const std::string path = outPath("whole.png");
  const uint32_t perMetre = uint32_t(kDotsPerInch * 39.3700787);
  const WriteResolution resolution{perMetre, perMetre, 1};
  for (auto _ : state) {
    DestinationHandle d = IS3OpenFileDest(path.c_str(), 0);
    const uint32_t ok = IS3WritePNG(d, p.data(), kW, kH, kW * 4, 8, 0, nullptr, 6, 0, 0, &resolution, 0);
    if (!IS3CloseDest(d) || !ok) state.SkipWithError("IS3WritePNG failed");
  }
  finish(state, path);
}

struct Page {
  explicit Page(Content content) {
    RVL_CreateImage(nullptr, kW, kH, 8, 0);
    for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kW, kH);
    RVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    RVL_LoadRGBA32Layer(picture(content).data(), kW * 4, 1, 0, 0, kW, kH, 0);
    RVL_SetLayer(2);
  }
  ~Page() { rvl::resetEngine(); }
};

void pageExport(benchmark::State& state, const char* extension) {
  Page page(Content(state.range(0)));
  useThreads(state);
  const std::string path = outPath((std::string("page") + extension).c_str());
  for (auto _ : state) RVL_SavePageToFileRGB32(path.c_str(), extension, kDotsPerInch);
  finish(state, path);
}
void BM_PageExport(benchmark::State& state) { pageExport(state, ".png"); }
void BM_PageExportTga(benchmark::State& state) { pageExport(state, ".tga"); }

// libpng's writer into a file; level < 0 keeps its defaults. (No object with a
// destructor lives in this frame, which libpng's errors leave by longjmp.)
bool libpngFile(const char* path, png_bytepp rows, int level, int filters) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 perMetre = png_uint_32(kDotsPerInch * 39.3700787);
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    if (level >= 0) {
      png_set_compression_level(png, level);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

void libpngWrite(benchmark::State& state, int level, int filters) {
  const auto& p = picture(Content(state.range(0)));
  const std::string path = outPath("libpng.png");
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y) rows[size_t(y)] = const_cast<png_bytep>(p.data() + size_t(y) * kW * 4);
  for (auto _ : state)
    if (!libpngFile(path.c_str(), rows.data(), level, filters)) state.SkipWithError("libpng failed");
  finish(state, path);
}
void BM_LibpngDefault(benchmark::State& state) { libpngWrite(state, -1, 0); }
void BM_LibpngLevel1Sub(benchmark::State& state) { libpngWrite(state, 1, PNG_FILTER_SUB); }

// Content x threads (0: the machine's row workers, 1: the calling thread).
void contents(benchmark::internal::Benchmark* b) {
  b->ArgNames({"content", "threads"});
  for (int content : {kPainting, kFlat, kNoisy})
    for (int threads : {0, 1}) b->Args({content, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}
void peers(benchmark::internal::Benchmark* b) {
  b->ArgNames({"content", "threads"});
  for (int content : {kPainting, kFlat, kNoisy}) b->Args({content, 1});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Whole)->Apply(contents);
BENCHMARK(BM_PageExport)->Apply(contents);
BENCHMARK(BM_PageExportTga)->Apply(peers);
BENCHMARK(BM_LibpngDefault)->Apply(peers);
BENCHMARK(BM_LibpngLevel1Sub)->Apply(peers);
