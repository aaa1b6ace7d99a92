// The document and its view: the engine's page with its layer stack, the brush settings,
// strokes turned into dabs, and the view bitmap (BGR24) that the engine renders into.
// Nothing here knows about windows; the app uploads the rectangles this reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paint {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};
Rect unite(const Rect& a, const Rect& b);
Rect intersect(const Rect& a, const Rect& b);

// The merge modes a layer can take, by the engine's names.
const std::vector<std::string>& mergeModeNames();

// Paint kinds the brush offers: the engine's kind number and a name to show.
struct PaintKind {
  int32_t kind;
  const char* name;
};
const std::vector<PaintKind>& paintKinds();

struct BrushSettings {
  int size = 16;        // tip side in page pixels
  int softness = 0;     // 0 hard .. 255 soft edge
  int opacity = 100;    // percent
  int grit = 0;         // 0 none .. 100 heavy
  int red = 30, green = 60, blue = 200;
  int kind = 0;         // index into paintKinds()
  int tip = 0;          // index into the tip list (0: round)
};

// One layer as the host shows it; it lives in engine slot `slot`.
struct LayerInfo {
  std::string name;
  bool visible = true;
  int opacity = 100;  // percent
  int mode = 0;       // index into mergeModeNames()
};

// The zoom: a page pixel as magnify x magnify screen pixels, or every shrink-th page pixel.
struct Zoom {
  int magnify = 1;
  int shrink = 1;
};

class Canvas {
 public:
  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // A new page: white background (slot 1) and one empty layer (slot 2), current.
  bool newPage(int width, int height);
  // A picture file as a new page (the picture in the first layer over white).
  bool open(const std::string& path);
  // The merged visible layers to a file chosen by extension (.png .jpg .bmp .tif .tga .psd
  // .gif .pcx); false when it could not be written.
  bool save(const std::string& path) const;
  int pageWidth() const { return pageWidth_; }
  int pageHeight() const { return pageHeight_; }

  // --- brush and strokes ---
  BrushSettings brush;
  std::vector<std::string> tipFiles;  // image tips (index + 1 in brush.tip)
  // Installs the brush settings in the engine (after a change of any of them).
  void applyBrush();
  // A stroke from page position (x, y); pressure 1..100; eraser paints transparency.
  // Each returns the page rectangle its dabs changed.
  Rect strokeBegin(double x, double y, int pressure, bool eraser);
  Rect strokeTo(double x, double y, int pressure, bool eraser);
  // Ends the stroke and records it for undo; false when no stroke was in progress.
  bool strokeEnd();
  bool stroking() const { return stroking_; }
  int dabCount() const { return dabCount_; }

  // --- layers (listed bottom first; slot = index + 1) ---
  const std::vector<LayerInfo>& layers() const { return layers_; }
  int current() const { return current_; }
  void select(int index);
  bool addLayer();       // above the current one
  bool deleteLayer();    // the current one (the background stays)
  bool moveLayer(int step);  // +1 up, -1 down (never below the first layer above the background)
  void setLayer(int index, const LayerInfo& info);

  // --- undo and image operations ---
  bool undo();
  bool redo();
  // Runs the named effect (or "Lua Filter" with scriptPath) on the current layer; undoable.
  bool runEffect(const std::string& name, const int sliders[6], const std::string& scriptPath);

  // --- view ---
  // The view covers width x height screen pixels; page pixel (0, 0) shows at (panX, panY).
  void setView(int width, int height, Zoom zoom, int panX, int panY);
  Zoom zoom() const { return zoom_; }
  int panX() const { return panX_; }
  int panY() const { return panY_; }
  // The page position under a screen position of the view.
  void screenToPage(int sx, int sy, double& px, double& py) const;
  // Renders the page rectangle into the bitmap; returns the bitmap rectangle written.
  Rect render(const Rect& pageRect);
  // Everything visible (the area off the page grey).
  Rect renderAll();
  // The bitmap: BGR24 rows of pitch() bytes, bitmapWidth() x bitmapHeight(); its pixel
  // (sourceX(), sourceY()) shows at the view's top-left corner.
  const uint8_t* bitmap() const { return bitmap_.data(); }
  int pitch() const { return bitmapWidth_ * 3; }
  int bitmapWidth() const { return bitmapWidth_; }
  int bitmapHeight() const { return bitmapHeight_; }
  int sourceX() const { return sourceX_; }
  int sourceY() const { return sourceY_; }
  // Milliseconds the last render took.
  double lastRenderMs() const { return lastRenderMs_; }

 private:
  void dabAt(double x, double y);
  void walkTo(double x, double y, Rect& changed);
  void syncLayer(int index);
  void selectSlot();

  int pageWidth_ = 0, pageHeight_ = 0;
  std::vector<LayerInfo> layers_;
  int current_ = 0;

  bool stroking_ = false;
  bool eraser_ = false;
  int pressure_ = 100;
  double pointsX_[3] = {}, pointsY_[3] = {};
  int points_ = 0;
  double lastDabX_ = 0, lastDabY_ = 0, travelled_ = 0;
  Rect dabsRect_;
  int dabCount_ = 0;

  Zoom zoom_;
  int viewWidth_ = 0, viewHeight_ = 0, panX_ = 0, panY_ = 0;
  int originX_ = 0, originY_ = 0;  // page position of bitmap pixel (0, 0)
  int sourceX_ = 0, sourceY_ = 0;
  int bitmapWidth_ = 0, bitmapHeight_ = 0;
  std::vector<uint8_t> bitmap_;
  double lastRenderMs_ = 0;
};

}  // namespace paint
