/*
 * Measures how long a headless App takes to turn each mouse event of a recorded stroke into an
 * updated page texture. runBenchmark builds the App, adds layers and paints them with paintBands
 * while undo is paused, then sets each layer's merge mode and opacity. It centres the page in the
 * view and feeds synthetic events from mouseEvent through handle(). Wall-clock and thread
 * processor times per event are reduced by summarise to median, p95 and max, and compared with
 * repeated whole-view redraws through showPage.
 */
#include "benchmark.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app.h"
#include "ravelin.h"

namespace paint {

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this thread, which a busy machine's other work does not add to.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Summary {
  double median, p95, max;
};

Summary summarise(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // Nearest-rank pick: the index is q times (n - 1), rounded and capped at the last sample. With
  // 20 samples, q = 0.95 gives 18.05 + 0.5, so index 18. It expects at least one sample.
  auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))]; };
  return {at(0.5), at(0.95), times.back()};
}

// Paints layer index with wavy horizontal bands of a broad soft brush covering about a
// fifth of the page.
void paintBands(Canvas& canvas, int index, int side) {
  canvas.select(index);
  canvas.brush.size = std::max(8, side / 24);
  canvas.brush.softness = 120;
  canvas.brush.opacity = 100;
  // Different multipliers give each layer its own colour, with every channel in 40..239. For index
  // 2 this is red 146, green 234 and blue 142.
  canvas.brush.red = 40 + (index * 53) % 200;
  canvas.brush.green = 40 + (index * 97) % 200;
  canvas.brush.blue = 40 + (index * 151) % 200;
  canvas.applyBrush();
  const int bands = 5;
  for (int b = 0; b < bands; ++b) {
    // Each layer's bands are shifted by 0.37 of a band spacing per index, and fmod wraps them back
    // onto the page. For side 1000, index 3 and b = 4, y0 is 1122 and yBase is 122.
    const double y0 = side * (b + 0.5 + 0.37 * index) / bands;
    const double yBase = std::fmod(y0, double(side));
    const double phase = index * 0.9 + b * 1.7;
    // A sine wave with an amplitude of 3% of the side and two periods across the page width.
    auto at = [&](double x) { return yBase + side * 0.03 * std::sin(x / side * 6.283 * 2 + phase); };
    canvas.strokeBegin(0, at(0), 100, false);
    for (int x = 16; x <= side; x += 16) canvas.strokeTo(x, std::max(0.0, at(x)), 100, false);
    canvas.strokeEnd();
  }
}

// The share of the layer's sample points (a 64 x 64 grid) that hold paint.
double coverage(int index, int side) {
  int covered = 0;
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i)
      if (RVL_GetRGBAAtLayer(side * i / 64 + side / 128, side * j / 64 + side / 128, index + 1) & 0xFF) ++covered;
  return covered / 4096.0;
}

SDL_Event mouseEvent(uint32_t type, int x, int y, bool pressed) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = pressed ? SDL_BUTTON_LMASK : 0;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

}  // namespace

int runBenchmark(const BenchmarkOptions& options) {
  Options o;
  o.headless = true;
  o.pageWidth = o.pageHeight = options.side;
  o.windowWidth = 1280 + 250;
  o.windowHeight = 800;
  App app(o);
  if (!app.start()) return 1;
  Canvas& canvas = app.canvas();

  const auto setupStarted = Clock::now();
  // Keeps the setup painting out of the undo history.
  RVL_PauseUndo();
  static const char* const modes[] = {"Normal", "Multiply", "Screen", "Overlay", "Normal", "Darken", "Soft Light",
                                      "Normal"};
  // The page starts with one paintable layer, so layers - 1 are added. Indices 1..layers are then
  // painted.
  for (int i = 1; i < options.layers; ++i)
    if (!canvas.addLayer()) {
      std::fprintf(stderr, "ravelin-paint: cannot add layer %d\n", i + 1);
      return 1;
    }
  double covered = 0;
  for (int i = 1; i <= options.layers; ++i) {
    paintBands(canvas, i, options.side);
    LayerInfo info = canvas.layers()[size_t(i)];
    const auto& names = mergeModeNames();
    // Looks up the index of this layer's mode name in mergeModeNames, cycling through the eight
    // names in modes.
    info.mode = int(std::find(names.begin(), names.end(), modes[(i - 1) % 8]) - names.begin());
    info.opacity = i % 3 == 0 ? 70 : 100;
    canvas.setLayer(i, info);
    covered += coverage(i, options.side);
  }
  RVL_ResumeUndo();
  // The bands were not recorded; one step takes their rectangle and is dropped, so the
  // replayed stroke starts a fresh changed rectangle.
  RVL_SaveUndoBuffer(1, 0);
  RVL_ClearUndo();
  // The stroke goes onto a layer in the middle of the stack.
  canvas.select(1 + options.layers / 2);
  canvas.brush = BrushSettings{};
  canvas.brush.size = options.brushSize;
  canvas.brush.softness = 80;
  canvas.applyBrush();
  // The page's centre in the view's centre.
  const Zoom zoom{options.magnify, options.magnify > 1 ? 1 : options.shrink};
  const auto placed = [&](int view) {
    // Moves the origin so the page centre lands at the view centre. For view 1280, side 4000 and
    // shrink 4, the origin is 640 - 500 = 140.
    return zoom.shrink > 1 ? view / 2 - options.side / 2 / zoom.shrink : view / 2 - options.side / 2 * zoom.magnify;
  };
  app.showPage(zoom, placed(app.viewWidth()), placed(app.viewHeight()));
  const double setupMs = msBetween(setupStarted, Clock::now());

  // The recorded stroke: a hand-drawn spiral of the given number of events, about 11
  // screen pixels apart, as a quick mouse gives them.
  std::vector<std::pair<int, int>> points;
  const double cx = app.viewWidth() / 2.0, cy = app.viewHeight() / 2.0;
  for (int i = 0; i < options.events; ++i) {
    // The max keeps the division valid when there is only one event.
    const double t = double(i) / std::max(1, options.events - 1);
    const double angle = t * 3 * 6.2831853;
    // Three turns whose radius wobbles between 250 and 350 pixels. The vertical axis is squashed
    // to 0.8.
    const double radius = 300 + 50 * std::sin(t * 23);
    points.emplace_back(int(cx + radius * std::cos(angle)), int(cy + 0.8 * radius * std::sin(angle)));
  }
  std::vector<double> times, cpu;
  times.reserve(points.size());
  cpu.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // The first event presses the left button and every later one moves with it held.
    const SDL_Event e = mouseEvent(i == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEMOTION, points[i].first, points[i].second, true);
    const double cpuStarted = threadMs();
    const auto started = Clock::now();
    app.handle(e);
    times.push_back(msBetween(started, Clock::now()));
    cpu.push_back(threadMs() - cpuStarted);
  }
  // Read before the button is released, so the count covers the stroke's own dabs.
  const int dabs = canvas.dabCount();
  const auto endStarted = Clock::now();
  app.handle(mouseEvent(SDL_MOUSEBUTTONUP, points.back().first, points.back().second, false));
  const double endMs = msBetween(endStarted, Clock::now());
  app.present();

  // The peer: a host that renders and uploads its whole view after every event.
  std::vector<double> whole;
  // Twenty redraws at the current pan give the cost of a full render and upload for comparison.
  for (int i = 0; i < 20; ++i) {
    const auto started = Clock::now();
    app.showPage(zoom, canvas.panX(), canvas.panY());
    whole.push_back(msBetween(started, Clock::now()));
  }

  const Summary s = summarise(times), c = summarise(cpu), w = summarise(whole);
  // The coverage shares are averaged over the layers.
  std::printf("page %d x %d, %d painted layers (about %.0f%% covered each), set up in %.1f s\n", options.side,
              options.side, options.layers, 100.0 * covered / options.layers, setupMs / 1000.0);
  std::printf("stroke: %d events, brush %d, %d dabs, view %d x %d at %s%d\n", int(points.size()), options.brushSize,
              dabs, app.viewWidth(), app.viewHeight(), zoom.shrink > 1 ? "1/" : "x", zoom.shrink > 1 ? zoom.shrink : zoom.magnify);
  std::printf("%s\n", app.hasTexture() ? "uploads into an SDL streaming texture (BGR24, software renderer)"
                                       : "no SDL renderer: uploads into a copy in memory");
  std::printf("event to updated texture: median %.3f ms, p95 %.3f ms, max %.3f ms\n", s.median, s.p95, s.max);
  std::printf("  the same in processor time of the thread: median %.3f ms, p95 %.3f ms, max %.3f ms\n", c.median,
              c.p95, c.max);
  std::printf("stroke end (undo step): %.3f ms\n", endMs);
  std::printf("whole view rendered and uploaded (per event without changed rectangles): median %.3f ms, max %.3f ms\n",
              w.median, w.max);
  return 0;
}

}  // namespace paint
