// The headless measure of painting speed: a large layered page, a recorded stroke replayed
// through the window's own event handling, and the time from each event to the updated
// page texture.
#pragma once

namespace paint {

struct BenchmarkOptions {
  int side = 4096;    // the page is side x side
  int layers = 8;     // painted layers over the white background
  int events = 500;   // events of the replayed stroke
  int brushSize = 32;
  int magnify = 1;    // the view's zoom: magnify x, or 1 / shrink
  int shrink = 1;
};

int runBenchmark(const BenchmarkOptions& options);

}  // namespace paint
