// ravelin-paint: a small painting program on the engine's public interface.
//
//   ravelin-paint [options] [picture]
//     --width W --height H   size of a new page (800 x 600)
//     --window WxH           window size
//     --file PATH            where Save writes (the picture given opens and saves there)
//     --lua PATH             the script "Lua Filter" runs
//     --effect NAME          the effect chosen at start
//     --tip PATH             a picture to offer as an image tip
//     --benchmark            no window: replay a recorded stroke on a large layered page
//                            and print the times from event to updated texture
//       --side N --layers N --events N --brush N --zoom M (magnify) or 1/S (shrink)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app.h"
#include "benchmark.h"

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: ravelin-paint [--width W] [--height H] [--window WxH] [--file PATH] [--lua PATH]\n"
               "                     [--effect NAME] [--tip PATH] [picture]\n"
               "       ravelin-paint --benchmark [--side N] [--layers N] [--events N] [--brush N] [--zoom M|1/S]\n");
  std::exit(2);
}

int number(const char* text, int low, int high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < low || v > high) usage();
  return int(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  paint::Options options;
  paint::BenchmarkOptions bench;
  bool benchmark = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--benchmark") {
      benchmark = true;
    } else if (a == "--width" && more) {
      options.pageWidth = number(argv[++i], 1, 10000);
    } else if (a == "--height" && more) {
      options.pageHeight = number(argv[++i], 1, 10000);
    } else if (a == "--window" && more) {
      int w = 0, h = 0;
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 400 || h < 300) usage();
      options.windowWidth = w, options.windowHeight = h;
    } else if (a == "--file" && more) {
      options.filePath = argv[++i];
    } else if (a == "--lua" && more) {
      options.luaPath = argv[++i];
    } else if (a == "--effect" && more) {
      options.effect = argv[++i];
    } else if (a == "--tip" && more) {
      options.tipPath = argv[++i];
    } else if (a == "--side" && more) {
      bench.side = number(argv[++i], 256, 10000);
    } else if (a == "--layers" && more) {
      bench.layers = number(argv[++i], 1, 62);
    } else if (a == "--events" && more) {
      bench.events = number(argv[++i], 2, 100000);
    } else if (a == "--zoom" && more) {
      const std::string z = argv[++i];
      if (z.rfind("1/", 0) == 0)
        bench.shrink = number(z.c_str() + 2, 1, 64);
      else
        bench.magnify = number(z.c_str(), 1, 64);
    } else if (a == "--brush" && more) {
      bench.brushSize = number(argv[++i], 1, 500);
    } else if (!a.empty() && a[0] != '-' && options.openPath.empty()) {
      options.openPath = a;
    } else {
      usage();
    }
  }
  if (benchmark) return paint::runBenchmark(bench);
  if (!options.openPath.empty() && options.filePath == paint::Options{}.filePath) options.filePath = options.openPath;
  paint::App app(options);
  if (!app.start()) return 1;
  return app.run();
}
