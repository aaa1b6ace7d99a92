/*
 * Runs the painting window. start() brings up SDL, the page (opened from a file or made new), the
 * brush tips and, on X11, a tablet; run() then prints the view, each identified widget's centre
 * and the window id, and loops on events until quit. handle() routes each event: left presses on
 * the right-hand panel go to panelDown and the widgets' callbacks; presses in the view start a
 * stroke or a pan; the release of the same button ends the drag. The canvas returns changed page
 * areas as rectangles, and upload() copies them into a streaming BGR24 texture, or into
 * textureCopy_ when there is no renderer. Each finished action is reported as one flushed line on
 * standard output. buildPanel() rebuilds every widget from the current state, so callbacks are
 * copied before they run.
 */
#include "app.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "effect_names.h"
#include "ravelin.h"

namespace paint {

namespace {

// The panel takes this fixed width on the right; layout() gives the view whatever is left, at
// least 16 pixels.
constexpr int kPanelWidth = 250;
constexpr int kMargin = 8;
// Shrinks of 8, 4 and 2, one to one, then magnifications.
constexpr Zoom kZooms[] = {{1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}};
// Zoom steps run from the smallest shrink to the largest magnification, so an index step of +1
// always zooms in.
constexpr int kZoomCount = int(sizeof kZooms / sizeof kZooms[0]);
// Index of {1, 1} in kZooms. fitPage starts here and only steps down, so fitting a page never
// magnifies it.
constexpr int kOneToOne = 3;
// At most this many layer rows are shown. With more layers, a window of rows around the current
// layer is shown.
constexpr int kLayerRows = 9;

// A star, white on black, as an image tip.
bool writeStarTip(const std::string& path) {
  // r is the distance from the centre divided by half the side. The edge radius swings between
  // 0.15 and 0.95 in five lobes, with a 0.08-wide linear fade outside it. Example: at angle 0 the
  // edge is 0.95, so a pixel at r = 0.99 gets v = (1.03 - 0.99) / 0.08 = 0.5, mid grey.
  constexpr int S = 96;
  std::vector<uint8_t> pixels(S * S * 4);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const double dx = x - S / 2 + 0.5, dy = y - S / 2 + 0.5;
      const double r = std::sqrt(dx * dx + dy * dy) / (S / 2);
      const double edge = 0.55 + 0.4 * std::cos(5 * std::atan2(dy, dx));
      const double v = r < edge ? 1.0 : (r < edge + 0.08 ? (edge + 0.08 - r) / 0.08 : 0.0);
      uint8_t* p = &pixels[size_t(y * S + x) * 4];
      p[0] = p[1] = p[2] = uint8_t(255 * v);
      p[3] = 255;
    }
  return RVL_WriteToFileRGBA32(pixels.data(), S, S, path.c_str(), ".png", 96) != 0;
}

std::string zoomText(Zoom z) {
  // Gives "1/4" for a shrink of 4 and "2x" for a magnification of 2; one to one reads "1x".
  return z.shrink > 1 ? "1/" + std::to_string(z.shrink) : std::to_string(z.magnify) + "x";
}

}  // namespace

App::App(const Options& options) : options_(options) {
  // Saving goes back to the file that was opened, when there is one, rather than to --file.
  filePath_ = options.openPath.empty() ? options.filePath : options.openPath;
  luaPath_ = options.luaPath;
  const auto& effects = effectNames();
  const auto chosen = std::find(effects.begin(), effects.end(), options.effect);
  // An effect name not in the list falls back to the first effect.
  effectIndex_ = chosen == effects.end() ? 0 : int(chosen - effects.begin());
}

// Textures go before their renderer, the renderer before the window, and SDL_Quit comes last. The
// star tip file is removed without reporting errors.
App::~App() {
  if (tablet_) RVL_CloseTablet();
  if (pageTexture_) SDL_DestroyTexture(pageTexture_);
  if (panelTexture_) SDL_DestroyTexture(panelTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
  if (!starPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(starPath_, ignored);
  }
}

bool App::start() {
  // Headless runs use SDL's dummy video driver and a hidden window, and may end up with no
  // renderer. Every drawing path checks renderer_ for that case.
  if (options_.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "ravelin-paint: no display (%s)\n", SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  window_ = SDL_CreateWindow("ravelin-paint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowWidth,
                             options_.windowHeight, options_.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
  if (!window_) {
    std::fprintf(stderr, "ravelin-paint: no window (%s)\n", SDL_GetError());
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, options_.headless ? SDL_RENDERER_SOFTWARE : 0);
  // When no accelerated renderer can be made, the software one is tried before giving up.
  if (!renderer_ && !options_.headless) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_ && !options_.headless) {
    std::fprintf(stderr, "ravelin-paint: no renderer (%s)\n", SDL_GetError());
    return false;
  }

  // Image tips: a star of our own and the one named on the command line.
  tipNames_ = {"Round"};
  // The process id in the name keeps two running instances from writing the same tip file.
  const std::string star =
      (std::filesystem::temp_directory_path() / ("ravelin-paint-star-" + std::to_string(getpid()) + ".png")).string();
  if (writeStarTip(star)) {
    starPath_ = star;  // read again whenever the brush changes; removed at the end
    canvas_.tipFiles.push_back(star);
    tipNames_.push_back("Star");
  }
  if (!options_.tipPath.empty()) {
    canvas_.tipFiles.push_back(options_.tipPath);
    tipNames_.push_back(std::filesystem::path(options_.tipPath).stem().string());
  }

  // A file that cannot be opened makes start fail, rather than falling back to a new page.
  if (!options_.openPath.empty()) {
    if (!canvas_.open(options_.openPath)) {
      std::fprintf(stderr, "ravelin-paint: cannot open %s\n", options_.openPath.c_str());
      return false;
    }
  } else if (!canvas_.newPage(options_.pageWidth, options_.pageHeight)) {
    std::fprintf(stderr, "ravelin-paint: cannot make a %d x %d page\n", options_.pageWidth, options_.pageHeight);
    return false;
  }
  // The brush is applied only after a page exists.
  canvas_.applyBrush();

  // The tablet, where there is one; otherwise the mouse paints at full pressure.
  if (!options_.headless) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Tablet input is set up only when the window is an X11 window; otherwise tablet_ stays false
    // and the mouse paints at pressure 100.
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
      tablet_ = RVL_InitTablet(reinterpret_cast<RVL_Window>(uintptr_t(info.info.x11.window))) != 0;
    if (tablet_) RVL_SetTabletOrigin();
  }
  // The order matters. pushLayer fills the mode and opacity fields that buildPanel binds to.
  // layout sets viewWidth_ and viewHeight_, which fitPage reads, and builds the panel. fitPage
  // makes the page texture and renders it.
  pushLayer();
  layout();
  fitPage();
  return true;
}

void App::layout() {
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  panelWidth_ = kPanelWidth;
  // The view takes everything left of the panel, at least 16 pixels each way, even in a tiny
  // window.
  viewWidth_ = std::max(16, windowWidth_ - panelWidth_);
  viewHeight_ = std::max(16, windowHeight_);
  if (panelTexture_) SDL_DestroyTexture(panelTexture_);
  panelTexture_ = nullptr;
  if (renderer_)
    panelTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, panelWidth_,
                                      viewHeight_);
  // Zeroed here, the panel pixels are drawn on the next present because buildPanel sets
  // panelDirty_.
  panelPixels_.assign(size_t(panelWidth_) * size_t(viewHeight_) * 4, 0);
  buildPanel();
}

void App::showPage(Zoom zoom, int panX, int panY) {
  // The texture is remade at the canvas bitmap's size after every view change. Without a renderer,
  // textureCopy_ of pitch × height bytes stands in, so upload always has a destination.
  canvas_.setView(viewWidth_, viewHeight_, zoom, panX, panY);
  if (pageTexture_) SDL_DestroyTexture(pageTexture_);
  pageTexture_ = nullptr;
  if (renderer_)
    pageTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                     canvas_.bitmapWidth(), canvas_.bitmapHeight());
  if (!pageTexture_) textureCopy_.assign(size_t(canvas_.pitch()) * size_t(canvas_.bitmapHeight()), 0);
  refresh();
}

// Example: an 800 x 600 page in a 1120 x 720 window gives a view of 870 x 720, and 854 x 704
// inside the margins. The page fits at index 3 (one to one), so the pan is ((870 - 800) / 2, (720
// - 600) / 2) = (35, 60). Index 0 is taken even when the page still does not fit.
void App::fitPage() {
  zoomIndex_ = kOneToOne;
  while (zoomIndex_ > 0) {
    const Zoom z = kZooms[zoomIndex_];
    if (canvas_.pageWidth() / z.shrink <= viewWidth_ - 2 * kMargin &&
        canvas_.pageHeight() / z.shrink <= viewHeight_ - 2 * kMargin)
      break;
    --zoomIndex_;
  }
  const Zoom z = kZooms[zoomIndex_];
  showPage(z, (viewWidth_ - canvas_.pageWidth() / z.shrink) / 2, (viewHeight_ - canvas_.pageHeight() / z.shrink) / 2);
}

// Keeps the page point under (sx, sy) fixed. Example: at one to one with the pointer at x 435 over
// page x 400, stepping to 2x gives a pan of 435 - 400 × 2 = -365. At either end of kZooms nothing
// happens.
void App::zoomAround(int sx, int sy, int step) {
  const int next = std::clamp(zoomIndex_ + step, 0, kZoomCount - 1);
  if (next == zoomIndex_) return;
  double px = 0, py = 0;
  canvas_.screenToPage(sx, sy, px, py);
  zoomIndex_ = next;
  const Zoom z = kZooms[next];
  const double scale = z.shrink > 1 ? 1.0 / z.shrink : double(z.magnify);
  showPage(z, int(std::lround(sx - px * scale)), int(std::lround(sy - py * scale)));
}

// r is in bitmap coordinates. Rows are pitch bytes apart, with 3 bytes per pixel; an empty
// rectangle uploads nothing.
void App::upload(const Rect& r) {
  if (r.empty()) return;
  const uint8_t* from = canvas_.bitmap() + size_t(r.y) * size_t(canvas_.pitch()) + size_t(r.x) * 3;
  if (pageTexture_) {
    const SDL_Rect area{r.x, r.y, r.w, r.h};
    SDL_UpdateTexture(pageTexture_, &area, from, canvas_.pitch());
  } else {
    for (int y = 0; y < r.h; ++y)
      std::copy_n(from + size_t(y) * size_t(canvas_.pitch()), size_t(r.w) * 3,
                  textureCopy_.begin() + ptrdiff_t(size_t(r.y + y) * size_t(canvas_.pitch()) + size_t(r.x) * 3));
  }
}

void App::refresh() { upload(canvas_.renderAll()); }

// Flushing after each line lets a reader on a pipe see every action as soon as it finishes.
void App::say(const std::string& line) const {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// --- the panel ---

void App::pushLayer() {
  // Copies the current layer's mode and opacity into the ints the Mode choice and the Layer
  // opacity slider edit; takeLayer writes them back.
  const LayerInfo& info = canvas_.layers()[size_t(canvas_.current())];
  layerMode_ = info.mode;
  layerOpacity_ = info.opacity;
}

void App::takeLayer() {
  LayerInfo info = canvas_.layers()[size_t(canvas_.current())];
  info.mode = layerMode_;
  info.opacity = layerOpacity_;
  // setLayer gets the whole LayerInfo, so name and visibility are passed through unchanged.
  canvas_.setLayer(canvas_.current(), info);
  refresh();
}

void App::buildPanel() {
  // Clearing discards every widget, so no pointer into the old panel may be used after a rebuild.
  // y is the running top of the next row.
  panel_.clear();
  panelDirty_ = true;
  const int x = 8, w = panelWidth_ - 16, row = Panel::kRowHeight, gap = 3;
  int y = 6;
  auto heading = [&](const char* text) {
    y += 4;
    Widget h;
    h.kind = Widget::Kind::Heading;
    h.rect = {x, y, w, row};
    h.text = text;
    panel_.add(h);
    y += row + gap;
  };
  // Unlike the other helpers, slider does not advance y, so callers can put two sliders on one row
  // and advance y themselves.
  auto slider = [&](const char* label, int* value, int minimum, int maximum, std::function<void()> changed, int left,
                    int width) {
    Widget s;
    s.kind = Widget::Kind::Slider;
    s.rect = {left, y, width, row};
    s.text = label;
    // The id is the label lowercased with spaces turned into hyphens: "Layer opacity" becomes
    // "layer-opacity".
    for (const char* c = label; *c; ++c) s.id += *c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(*c)));
    s.value = value;
    s.minimum = minimum;
    s.maximum = maximum;
    s.onChange = std::move(changed);
    panel_.add(s);
  };
  auto button = [&](const char* id, const char* text, int left, int width, std::function<void()> clicked) {
    Widget b;
    b.kind = Widget::Kind::Button;
    b.rect = {left, y, width, row + 2};
    b.id = id;
    b.text = text;
    b.onClick = std::move(clicked);
    panel_.add(b);
  };
  auto choice = [&](const char* id, const char* label, int* value, const std::vector<std::string>* names,
                    std::function<void()> changed) {
    Widget c;
    c.kind = Widget::Kind::Choice;
    c.rect = {x, y, w, row};
    c.id = id;
    c.text = label;
    c.value = value;
    c.choices = names;
    c.minimum = 0;
    c.maximum = int(names->size()) - 1;
    c.onChange = std::move(changed);
    panel_.add(c);
    y += row + gap;
  };
  auto field = [&](const char* id, std::string* text) {
    Widget f;
    f.kind = Widget::Kind::Field;
    f.rect = {x, y, w, row + 2};
    f.id = id;
    f.field = text;
    panel_.add(f);
    y += row + 2 + gap;
  };
  // The panel is rebuilt after each brush change, so the swatch and choices show the new values.
  auto brushChanged = [this] {
    canvas_.applyBrush();
    buildPanel();
  };

  // Brush.
  heading("BRUSH");
  BrushSettings& b = canvas_.brush;
  slider("Size", &b.size, 1, 300, brushChanged, x, w), y += row + gap;
  slider("Softness", &b.softness, 0, 255, brushChanged, x, w), y += row + gap;
  slider("Opacity", &b.opacity, 1, 100, brushChanged, x, w), y += row + gap;
  slider("Grit", &b.grit, 0, 100, brushChanged, x, w), y += row + gap;
  const int colourWidth = w - 2 * row - 6;
  slider("Red", &b.red, 0, 255, brushChanged, x, colourWidth), y += row + gap;
  slider("Green", &b.green, 0, 255, brushChanged, x, colourWidth), y += row + gap;
  slider("Blue", &b.blue, 0, 255, brushChanged, x, colourWidth);
  {
    Widget s;
    s.kind = Widget::Kind::Swatch;
    // Placed after the Blue slider, the swatch's top is two rows up, so it spans the Red, Green
    // and Blue rows beside the shortened sliders.
    s.rect = {x + colourWidth + 6, y - 2 * (row + gap), 2 * row, 3 * row + 2 * gap};
    s.colour[0] = uint8_t(b.red), s.colour[1] = uint8_t(b.green), s.colour[2] = uint8_t(b.blue);
    panel_.add(s);
  }
  y += row + gap;
  // Built once and kept static, because the Choice widget keeps a pointer to the names.
  static std::vector<std::string> kindNames;
  if (kindNames.empty())
    for (const PaintKind& k : paintKinds()) kindNames.push_back(k.name);
  choice("paint-kind", "Kind", &b.kind, &kindNames, brushChanged);
  choice("tip", "Tip", &b.tip, &tipNames_, brushChanged);

  // Layers: the stack, top first.
  heading("LAYERS");
  // Four buttons with three 3-pixel gaps share the width.
  const int quarter = (w - 9) / 4;
  // The reported number is the index of the new current layer, the same number later stroke lines
  // report.
  button("add-layer", "Add", x, quarter, [this] {
    if (canvas_.addLayer()) say("layer added " + std::to_string(canvas_.current()));
    pushLayer();
    buildPanel();
    refresh();
  });
  button("delete-layer", "Delete", x + quarter + 3, quarter, [this] {
    if (canvas_.deleteLayer()) say("layer deleted");
    pushLayer();
    buildPanel();
    refresh();
  });
  button("layer-up", "Up", x + 2 * (quarter + 3), quarter, [this] {
    if (canvas_.moveLayer(1)) say("layer moved " + std::to_string(canvas_.current()));
    buildPanel();
    refresh();
  });
  button("layer-down", "Down", x + 3 * (quarter + 3), quarter, [this] {
    if (canvas_.moveLayer(-1)) say("layer moved " + std::to_string(canvas_.current()));
    buildPanel();
    refresh();
  });
  y += row + 2 + gap;
  const auto& layers = canvas_.layers();
  const int count = int(layers.size());
  // The rows shown: the top of the stack, or a window round the current layer.
  int top = count - 1;
  // Example: with 20 layers and layer 3 current, top = clamp(3 + 4, 8, 19) = 8, so rows 8 down to
  // 0 show. With layer 15 current, top is 19 and rows 19 to 11 show.
  if (count > kLayerRows) top = std::clamp(canvas_.current() + kLayerRows / 2, kLayerRows - 1, count - 1);
  for (int r = 0; r < kLayerRows; ++r) {
    const int index = top - r;
    if (index >= 0) {
      Widget l;
      l.kind = Widget::Kind::LayerRow;
      l.rect = {x, y, w, row};
      l.id = "layer-" + std::to_string(index);
      l.text = layers[size_t(index)].name + "  " + mergeModeNames()[size_t(layers[size_t(index)].mode)] + " " +
               std::to_string(layers[size_t(index)].opacity) + "%";
      l.selected = index == canvas_.current();
      l.visible = layers[size_t(index)].visible;
      // eye is true when the press fell in the row's leftmost square (see panelDown), which
      // toggles visibility instead of selecting.
      l.onRow = [this, index](bool eye) {
        if (eye) {
          LayerInfo info = canvas_.layers()[size_t(index)];
          info.visible = !info.visible;
          canvas_.setLayer(index, info);
          say(std::string("layer ") + (info.visible ? "shown " : "hidden ") + std::to_string(index));
          refresh();
        } else {
          canvas_.select(index);
          pushLayer();
          say("layer selected " + std::to_string(index));
        }
        buildPanel();
      };
      panel_.add(l);
    }
    y += row + 1;
  }
  y += gap;
  choice("layer-mode", "Mode", &layerMode_, &mergeModeNames(), [this] {
    takeLayer();
    say("mode " + mergeModeNames()[size_t(layerMode_)]);
    buildPanel();
  });
  slider("Layer opacity", &layerOpacity_, 0, 100, [this] {
    takeLayer();
    buildPanel();
  }, x, w);
  y += row + gap;

  // Edit and files.
  heading("EDIT AND FILES");
  const int half = (w - 3) / 2;
  button("undo", "Undo  Ctrl+Z", x, half, [this] {
    // "undo" is printed only when the canvas actually undid something.
    if (canvas_.undo()) say("undo"), refresh();
  });
  button("redo", "Redo  Ctrl+Y", x + half + 3, half, [this] {
    if (canvas_.redo()) say("redo"), refresh();
  });
  y += row + 2 + gap;
  field("file", &filePath_);
  button("open", "Open", x, half, [this] { openFile(filePath_); });
  button("save", "Save  Ctrl+S", x + half + 3, half, [this] { saveFile(filePath_); });
  y += row + 2 + gap;

  // Effects.
  heading("EFFECTS");
  choice("effect", "", &effectIndex_, &effectNames(), [this] { buildPanel(); });
  // Six effect sliders, 0 to 1000, two per row.
  for (int i = 0; i < 6; i += 2) {
    static const char* const names[6] = {"Slider 1", "Slider 2", "Slider 3", "Slider 4", "Slider 5", "Slider 6"};
    slider(names[i], &effectSliders_[i], 0, 1000, [this] { buildPanel(); }, x, half);
    slider(names[i + 1], &effectSliders_[i + 1], 0, 1000, [this] { buildPanel(); }, x + half + 3, half);
    y += row + gap;
  }
  button("run-effect", "Run effect", x, w, [this] { runEffect(effectNames()[size_t(effectIndex_)]); });
  y += row + 2 + gap;
  field("lua-script", &luaPath_);
  button("lua-filter", "Lua Filter", x, w, [this] { runEffect("Lua Filter"); });
  y += row + 2 + gap;
  {
    Widget hint;
    hint.kind = Widget::Kind::Label;
    hint.rect = {x, y, w, row};
    hint.text = "Wheel zoom, middle/space drag pan";
    panel_.add(hint);
  }
}

void App::panelDown(int x, int y) {
  // x and y are panel coordinates. Any panel press ends field editing; a press on a field sets the
  // focus again.
  Widget* w = panel_.at(x, y);
  focus_ = nullptr;
  panelDirty_ = true;
  if (!w) return;
  switch (w->kind) {
    case Widget::Kind::Button:
      if (w->onClick) {
        auto action = w->onClick;  // the panel may be rebuilt inside
        action();
      }
      break;
    case Widget::Kind::Slider:
      drag_ = Drag::Slider;
      dragSlider_ = w->id;
      *w->value = Panel::sliderValue(*w, x);
      if (w->onChange) {
        auto changed = w->onChange;
        changed();
      }
      break;
    case Widget::Kind::Choice: {
      // Each end of a choice is an arrow zone rect.h + 2 wide; presses between them do nothing.
      // Values wrap: with 5 names, 0 stepped by -1 becomes ((−1 % 5) + 5) % 5 = 4.
      const int arrow = w->rect.h + 2;
      int step = 0;
      if (x < w->rect.x + arrow) step = -1;
      if (x >= w->rect.x + w->rect.w - arrow) step = 1;
      if (!step) break;
      const int n = w->maximum + 1;
      *w->value = ((*w->value + step) % n + n) % n;
      if (w->onChange) {
        auto changed = w->onChange;
        changed();
      }
      break;
    }
    case Widget::Kind::Field:
      focus_ = w->field;
      SDL_StartTextInput();
      break;
    case Widget::Kind::LayerRow:
      if (w->onRow) {
        auto clicked = w->onRow;
        // The left rect.h pixels of a layer row are its visibility box.
        clicked(x < w->rect.x + w->rect.h);
      }
      break;
    default:
      break;
  }
}

// Positions are window coordinates, offset by viewWidth_. A choice reports two points, 4 pixels
// inside its left edge and 5 inside its right, both within its arrow zones, as "ID-previous" and
// "ID-next". Widgets without an id are skipped.
void App::printWidgets() const {
  for (const Widget& w : panel_.widgets()) {
    if (w.id.empty()) continue;
    const int cx = viewWidth_ + w.rect.x + w.rect.w / 2, cy = w.rect.y + w.rect.h / 2;
    if (w.kind == Widget::Kind::Choice) {
      say("widget " + w.id + "-previous " + std::to_string(viewWidth_ + w.rect.x + 4) + " " + std::to_string(cy));
      say("widget " + w.id + "-next " + std::to_string(viewWidth_ + w.rect.x + w.rect.w - 5) + " " + std::to_string(cy));
    } else {
      say("widget " + w.id + " " + std::to_string(cx) + " " + std::to_string(cy));
    }
  }
}

// --- actions ---

bool App::openFile(const std::string& path) {
  if (!canvas_.open(path)) {
    say("open failed " + path);
    return false;
  }
  // After a successful open, the brush, layer fields, panel (its layer list) and view are all
  // renewed for the new page.
  canvas_.applyBrush();
  pushLayer();
  buildPanel();
  fitPage();
  say("opened " + path);
  return true;
}

bool App::saveFile(const std::string& path) {
  const bool saved = canvas_.save(path);
  say((saved ? "saved " : "save failed ") + path);
  return saved;
}

void App::runEffect(const std::string& name) {
  // Only "Lua Filter" gets the script path; other effects get an empty string.
  const bool ran = canvas_.runEffect(name, effectSliders_, name == "Lua Filter" ? luaPath_ : std::string());
  refresh();
  say((ran ? "effect " : "effect failed ") + name);
}

// --- input ---

void App::readTablet(int& pressure, bool& eraser) {
  // Only the last packet read counts. With no packets, pressure and eraser keep their values, so a
  // mouse stroke stays at 100.
  if (!tablet_) return;
  const int32_t packets = RVL_ReadTabletPackets();
  if (packets > 0) {
    pressure = RVL_ReadTabletPressure(packets - 1);
    eraser = RVL_IsPacketInvert(packets - 1) != 0;
  }
}

void App::keyDown(const SDL_KeyboardEvent& key) {
  const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
  // While a field has focus, keys without Ctrl only edit it; the characters themselves come
  // through SDL_TEXTINPUT. Return, Escape and Tab end editing.
  if (focus_ && !control) {
    if (key.keysym.sym == SDLK_BACKSPACE && !focus_->empty()) focus_->pop_back();
    if (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_ESCAPE || key.keysym.sym == SDLK_TAB) {
      focus_ = nullptr;
      SDL_StopTextInput();
    }
    panelDirty_ = true;
    return;
  }
  if (control) {
    switch (key.keysym.sym) {
      case SDLK_z:
        if (canvas_.undo()) say("undo"), refresh();
        return;
      case SDLK_y:
        if (canvas_.redo()) say("redo"), refresh();
        return;
      case SDLK_s:
        saveFile(filePath_);
        return;
      case SDLK_o:
        openFile(filePath_);
        return;
      case SDLK_q:
        running_ = false;
        return;
      default:
        return;
    }
  }
  // A held space turns a left-button drag in the view into a pan.
  if (key.keysym.sym == SDLK_SPACE) spaceHeld_ = true;
  if (key.keysym.sym == SDLK_0) fitPage();
  // Equals counts as plus so zooming in works without Shift.
  if (key.keysym.sym == SDLK_PLUS || key.keysym.sym == SDLK_EQUALS) zoomAround(viewWidth_ / 2, viewHeight_ / 2, 1);
  if (key.keysym.sym == SDLK_MINUS) zoomAround(viewWidth_ / 2, viewHeight_ / 2, -1);
}

void App::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_WINDOWEVENT:
      // layout rebuilds the panel at the new height; the zoom and pan are kept.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        layout();
        showPage(kZooms[zoomIndex_], canvas_.panX(), canvas_.panY());
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const int x = e.button.x, y = e.button.y;
      // Presses are ignored while any drag is in progress, so a second button cannot start another
      // one.
      if (drag_ != Drag::Idle) break;
      if (x >= viewWidth_) {
        if (e.button.button != SDL_BUTTON_LEFT) break;
        dragButton_ = e.button.button;  // a slider follows the pointer until this button is up
        panelDown(x - viewWidth_, y);
        break;
      }
      if (focus_) focus_ = nullptr, SDL_StopTextInput(), panelDirty_ = true;
      // Middle or space+left pans; left paints; right paints as eraser. Other buttons do nothing.
      if (e.button.button == SDL_BUTTON_MIDDLE || (e.button.button == SDL_BUTTON_LEFT && spaceHeld_)) {
        drag_ = Drag::Pan;
        dragButton_ = e.button.button;
        panStartX_ = x, panStartY_ = y, panFromX_ = canvas_.panX(), panFromY_ = canvas_.panY();
      } else if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
        drag_ = Drag::Stroke;
        dragButton_ = e.button.button;
        // A mouse stroke starts at full pressure; readTablet may replace both values.
        pressure_ = 100;
        eraserStroke_ = e.button.button == SDL_BUTTON_RIGHT;
        if (tablet_) RVL_ResetTabletPressure();
        readTablet(pressure_, eraserStroke_);
        double px = 0, py = 0;
        canvas_.screenToPage(x, y, px, py);
        // Each stroke step returns the page area it changed, which is rendered and uploaded alone,
        // not the whole page.
        upload(canvas_.render(canvas_.strokeBegin(px, py, pressure_, eraserStroke_)));
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      const int x = e.motion.x, y = e.motion.y;
      if (drag_ == Drag::Stroke) {
        readTablet(pressure_, eraserStroke_);
        double px = 0, py = 0;
        canvas_.screenToPage(x, y, px, py);
        upload(canvas_.render(canvas_.strokeTo(px, py, pressure_, eraserStroke_)));
      } else if (drag_ == Drag::Pan) {
        // The pan is the pan at the press plus how far the pointer has moved since.
        showPage(kZooms[zoomIndex_], panFromX_ + x - panStartX_, panFromY_ + y - panStartY_);
      } else if (drag_ == Drag::Slider) {
        // The slider is looked up again by id because its onChange may have rebuilt the panel,
        // replacing the widget the drag began on.
        if (Widget* w = panel_.find(dragSlider_)) {
          const int v = Panel::sliderValue(*w, x - viewWidth_);
          if (v != *w->value) {
            *w->value = v;
            if (w->onChange) {
              auto changed = w->onChange;
              changed();
            }
          }
        }
      }
      break;
    }
    case SDL_MOUSEBUTTONUP:
      // Only the button that began the drag ends it. Panel presses set dragButton_ too, so
      // releasing after a button click returns drag_ to Idle.
      if (e.button.button != dragButton_) break;
      // A stroke is reported only when strokeEnd returns true, as "stroke layer N dabs M".
      if (drag_ == Drag::Stroke && canvas_.strokeEnd())
        say("stroke layer " + std::to_string(canvas_.current()) + " dabs " + std::to_string(canvas_.dabCount()));
      drag_ = Drag::Idle;
      dragButton_ = 0;
      break;
    case SDL_MOUSEWHEEL: {
      if (drag_ != Drag::Idle) break;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      // The wheel zooms around the pointer, and only over the view.
      if (x < viewWidth_ && e.wheel.y != 0) zoomAround(x, y, e.wheel.y > 0 ? 1 : -1);
      break;
    }
    case SDL_KEYDOWN:
      keyDown(e.key);
      break;
    case SDL_KEYUP:
      if (e.key.keysym.sym == SDLK_SPACE) spaceHeld_ = false;
      break;
    case SDL_TEXTINPUT:
      if (focus_) {
        *focus_ += e.text.text;
        panelDirty_ = true;
      }
      break;
    default:
      break;
  }
}

// --- the frame ---

void App::present() {
  if (!renderer_) return;
  // The panel is drawn into its texture only when something marked it dirty; otherwise the old
  // texture is reused.
  if (panelDirty_ && panelTexture_) {
    panel_.draw(panelPixels_.data(), panelWidth_, viewHeight_, focus_);
    SDL_UpdateTexture(panelTexture_, nullptr, panelPixels_.data(), panelWidth_ * 4);
    panelDirty_ = false;
  }
  SDL_SetRenderDrawColor(renderer_, 0x48, 0x48, 0x48, 255);
  SDL_RenderClear(renderer_);
  if (pageTexture_) {
    // The source rectangle offsets into the bitmap by the canvas's source position, one view in
    // size, copied unscaled.
    const SDL_Rect source{canvas_.sourceX(), canvas_.sourceY(), viewWidth_, viewHeight_};
    const SDL_Rect target{0, 0, viewWidth_, viewHeight_};
    SDL_RenderCopy(renderer_, pageTexture_, &source, &target);
  }
  if (panelTexture_) {
    const SDL_Rect target{viewWidth_, 0, panelWidth_, viewHeight_};
    SDL_RenderCopy(renderer_, panelTexture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void App::updateTitle(bool force) {
  const uint32_t now = SDL_GetTicks();
  // Unless forced, the title is rebuilt at most every 200 ms. Unsigned subtraction keeps the check
  // right when SDL_GetTicks wraps.
  if (!force && now - titleTicks_ < 200) return;
  char text[256];
  const std::string name = std::filesystem::path(filePath_).filename().string();
  // The last part reads " - render X.XX ms", which a driver of the program can parse for the time
  // of the last render.
  std::snprintf(text, sizeof text, "ravelin-paint - %s - %d x %d - %s - render %.2f ms%s", name.c_str(),
                canvas_.pageWidth(), canvas_.pageHeight(), zoomText(kZooms[zoomIndex_]).c_str(),
                canvas_.lastRenderMs(), tablet_ ? " - tablet" : "");
  // SDL_SetWindowTitle is called only when the text changed.
  if (title_ != text) {
    title_ = text;
    SDL_SetWindowTitle(window_, text);
  }
  titleTicks_ = now;
}

int App::run() {
  present();
  updateTitle(true);
  {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    unsigned long id = 0;
    // The id stays 0 when the window is not an X11 window, as in headless runs.
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) id = info.info.x11.window;
    const Zoom z = kZooms[zoomIndex_];
    // These lines come in a fixed order, view, then the widgets, then "ready window ID", so a
    // reader that sees the ready line already has every widget's place.
    say("view " + std::to_string(canvas_.panX()) + " " + std::to_string(canvas_.panY()) + " " +
        std::to_string(z.magnify) + " " + std::to_string(z.shrink));
    printWidgets();
    say("ready window " + std::to_string(id));
  }
  while (running_) {
    SDL_Event e;
    // The 250 ms timeout keeps the title updating while no events arrive.
    if (!SDL_WaitEventTimeout(&e, 250)) {
      updateTitle(false);
      continue;
    }
    handle(e);
    while (running_ && SDL_PollEvent(&e)) handle(e);
    present();
    updateTitle(false);
  }
  // Printed after the loop, once the window was asked to close.
  say("bye");
  return 0;
}

}  // namespace paint
