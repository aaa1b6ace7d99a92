// The painting program: one SDL window with the page on the left and the panel on the
// right. Every input event goes through handle(), which the benchmark also feeds.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "panel.h"

namespace paint {

struct Options {
  int pageWidth = 800, pageHeight = 600;
  int windowWidth = 1120, windowHeight = 720;
  std::string openPath;                     // a picture to open at start
  std::string filePath = "ravelin-paint.png";  // where Save writes (and Open reads)
  std::string luaPath;                      // the script of "Lua Filter"
  std::string effect;                       // the effect chosen at start
  std::string tipPath;                      // an extra image tip
  bool headless = false;                    // no visible window (the benchmark)
};

class App {
 public:
  explicit App(const Options& options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // SDL, the window, its textures and the page; false (with a message) on failure.
  bool start();
  // Runs until the window closes; the exit status.
  int run();
  // One input event.
  void handle(const SDL_Event& event);
  // Draws the window from the textures.
  void present();

  Canvas& canvas() { return canvas_; }
  // Where page pixels go: an SDL streaming texture, or (no renderer) a copy in memory.
  bool hasTexture() const { return pageTexture_ != nullptr; }
  int viewWidth() const { return viewWidth_; }
  int viewHeight() const { return viewHeight_; }
  // Shows the page at the given zoom with its origin at (panX, panY) of the view.
  void showPage(Zoom zoom, int panX, int panY);

 private:
  void layout();
  void buildPanel();
  void upload(const Rect& bitmapRect);
  void refresh();
  void zoomAround(int sx, int sy, int step);
  void fitPage();
  void panelDown(int x, int y);
  void keyDown(const SDL_KeyboardEvent& key);
  void readTablet(int& pressure, bool& eraser);
  void updateTitle(bool force);
  void say(const std::string& line) const;
  void printWidgets() const;

  bool openFile(const std::string& path);
  bool saveFile(const std::string& path);
  void runEffect(const std::string& name);
  void pushLayer();
  void takeLayer();

  Options options_;
  Canvas canvas_;
  Panel panel_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pageTexture_ = nullptr;
  SDL_Texture* panelTexture_ = nullptr;
  std::vector<uint8_t> textureCopy_;  // stands in for the page texture without a renderer
  std::vector<uint8_t> panelPixels_;
  bool sdlStarted_ = false;
  bool running_ = true;
  bool panelDirty_ = true;
  bool tablet_ = false;
  int windowWidth_ = 0, windowHeight_ = 0, viewWidth_ = 0, viewHeight_ = 0, panelWidth_ = 0;
  int zoomIndex_ = 3;

  // Input state.
  enum class Drag { Idle, Stroke, Pan, Slider };
  Drag drag_ = Drag::Idle;
  int dragButton_ = 0;
  int panStartX_ = 0, panStartY_ = 0, panFromX_ = 0, panFromY_ = 0;
  std::string dragSlider_;
  bool spaceHeld_ = false;
  bool eraserStroke_ = false;
  int pressure_ = 100;
  std::string* focus_ = nullptr;

  // Panel state.
  int layerMode_ = 0, layerOpacity_ = 100;
  int effectIndex_ = 0;
  int effectSliders_[6] = {500, 500, 500, 500, 500, 500};
  std::string filePath_, luaPath_;
  std::vector<std::string> tipNames_;
  std::string starPath_;
  std::string title_;
  uint32_t titleTicks_ = 0;
};

}  // namespace paint
