/*
 * Wraps the engine's single global page in one object: slot 0 holds a hidden layer, and entry i of
 * layers_ lives in engine slot i + 1, which every layer method keeps true by swapping slots and
 * entries together. A stroke runs as strokeBegin, any number of strokeTo calls, then strokeEnd;
 * each turns positions into evenly spaced dabs and reports the page rectangle they touched, and
 * layer changes, undo and effects are refused while it runs. setView must come before render,
 * which fills the three-bytes-per-pixel bitmap the host uploads; the engine's current slot, alpha
 * and brush are whatever the last method set.
 */
#include "canvas.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ravelin.h"

namespace paint {

namespace {

// The side of the engine's square brush buffers: the largest tip the page takes.
constexpr int32_t kBrushBuffer = 512;
// Levels and megabytes the undo store may keep.
constexpr int32_t kUndoLevels = 50;
constexpr int32_t kUndoMegabytes = 1024;
// Stroke positions go to the curve in these fractions of a pixel.
constexpr double kSplineScale = 16.0;
// The colour of the view where there is no page.
constexpr uint8_t kOffPage = 0x48;

// Division rounding toward negative infinity for b > 0, where C++ truncates toward zero:
// floorDiv(-5, 4) is -(8 / 4) = -2, floorDiv(5, 4) is 1.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up: ceilDiv(5, 4) = -floorDiv(-5, 4) = 2, and ceilDiv(-5, 4) = -1.
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values; the
  // result keeps its dot, so "Pic.PNG" gives ".png".
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// The bounding box of both, not their exact union; an empty side is ignored, so {0,0,2,2} with
// {5,5,1,1} gives {0,0,6,6}, and an empty starting value can accumulate rectangles.
Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Edges that only touch count as no overlap, and the default empty Rect comes back.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

const std::vector<std::string>& mergeModeNames() {
  static const std::vector<std::string> names = {
      "Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Negation", "Exclusion", "Overlay",
      "Hard Light", "Soft Light", "Dodge", "Burn", "Reflect", "Glow", "Add", "Subtract", "Texturize",
      "Texturize2", "Texturize3", "Alpha Normal", "Alpha Filter", "Alpha Black Outline", "Alpha Outline Tint 1",
      "Alpha Outline Tint 2", "Alpha Invert", "Alpha Shader", "Alpha Shader Color", "Alpha Shader Texture2",
      "Alpha Highlight Texture2", "Alpha Smooth", "Alpha Smooth Lum", "Alpha Smooth Lum2", "Alpha Smooth Lum3",
      "Alpha Smooth Lum4", "Alpha Smooth Lum5", "Alpha Overlay Outline", "Alpha Highlight", "Layer Mask",
      "Luminance Alpha", "Luminance Alpha Invert"};
  return names;
}

// Sixteen entries; applyBrush clamps brush.kind into this range and sends the kind number, not the
// index.
const std::vector<PaintKind>& paintKinds() {
  // Normal painting, and the blend kinds, numbered 32 plus the merge mode they follow.
  static const std::vector<PaintKind> kinds = {
      {32, "Paint"},      {34, "Screen"},     {35, "Darken"},    {36, "Lighten"},    {37, "Difference"},
      {38, "Negation"},   {39, "Exclusion"},  {40, "Overlay"},   {41, "Hard Light"}, {42, "Soft Light"},
      {43, "Dodge"},      {44, "Burn"},       {45, "Reflect"},   {46, "Glow"},       {47, "Add"},
      {48, "Subtract"}};
  return kinds;
}

Canvas::Canvas() { RVL_IPLInit(0); }

// A zero width means no page exists, so there is no image to delete.
Canvas::~Canvas() {
  if (pageWidth_) RVL_DeleteImage();
  RVL_IPLExit();
}

bool Canvas::newPage(int width, int height) {
  // Out-of-range sizes return false before anything is touched, so an existing page survives.
  if (width < 1 || height < 1 || width > 10000 || height > 10000) return false;
  if (pageWidth_) RVL_DeleteImage();
  // Zeroed before building, so a failure below leaves the object with no page and the destructor
  // deletes nothing a second time.
  pageWidth_ = pageHeight_ = 0;
  RVL_CreateImage(nullptr, width, height, kBrushBuffer, 0);
  // Three slots: the hidden one and the two the new page starts with.
  for (int32_t slot = 0; slot <= 2; ++slot)
    if (!RVL_CreateLayer(slot, width, height)) {
      RVL_DeleteImage();
      return false;
    }
  pageWidth_ = width;
  pageHeight_ = height;
  RVL_SetLayerOptions(0, 0, 0, 100, "Normal");  // the trace layer, not shown
  layers_ = {LayerInfo{"Background"}, LayerInfo{"Layer 1"}};
  // syncLayer writes entry i to slot i + 1, so these set up slots 1 and 2.
  syncLayer(0);
  syncLayer(1);
  RVL_SetLayer(1);
  // Clear acts on the selected slot, which is why slot 1 is selected first: the background becomes
  // opaque white.
  RVL_Clear(255, 255, 255, 255);
  current_ = 1;
  // Slot 2 (entry 1) is left as the drawing target, the same slot selectSlot would pick for
  // current_ = 1.
  RVL_SetLayer(2);
  RVL_SetUndoLevels(kUndoLevels);
  RVL_SetUndoMB(kUndoMegabytes);
  stroking_ = false;
  // Must follow the width assignment, since applyBrush does nothing without a page.
  applyBrush();
  return RVL_GetLayerCount() == 3;
}

bool Canvas::open(const std::string& path) {
  // The decoded pixels are copied out before the engine's decoded buffer is released, because
  // newPage replaces the image; sizes outside 1..10000 leave the copy empty and make the open
  // fail.
  if (!RVL_ReadFromFile(path.c_str())) return false;
  const int width = RVL_GetNewRGBAWidth(), height = RVL_GetNewRGBAHeight();
  std::vector<uint8_t> pixels;
  if (width >= 1 && height >= 1 && width <= 10000 && height <= 10000) {
    pixels.resize(size_t(width) * size_t(height) * 4);
    RVL_GetNewRGBA32(pixels.data());
  }
  RVL_DeleteNewRGBA();
  if (pixels.empty() || !newPage(width, height)) return false;
  // Rows are width * 4 bytes; the picture goes to slot 2, the layer above the white background.
  RVL_LoadRGBA32Layer(pixels.data(), width * 4, 2, 0, 0, width, height, 0);
  RVL_SaveUndoBackBuffer(2);
  return true;
}

bool Canvas::save(const std::string& path) const {
  if (!pageWidth_) return false;
  std::string ext = lowerExtension(path);
  if (ext == ".tiff") ext = ".tif";
  if (ext == ".jpeg") ext = ".jpg";
  // Cleared so the check at the end sees only errors raised during this save.
  RVL_SetLastError("");
  if (ext == ".png" || ext == ".tif" || ext == ".tga") {
    RVL_SavePageToFileRGB32(path.c_str(), ext.c_str(), 96);
  } else if (ext == ".jpg" || ext == ".bmp") {
    RVL_SavePageToFileRGB24(path.c_str(), ext.c_str(), 96);
  } else if (ext == ".psd" || ext == ".gif" || ext == ".pcx") {
    // These take packed RGB24 only: the merged page, then its colours.
    std::vector<uint16_t> merged(size_t(pageWidth_) * size_t(pageHeight_) * 4);
    std::vector<uint8_t> rgb(size_t(pageWidth_) * size_t(pageHeight_) * 3);
    RVL_Merge(merged.data());
    RVL_GetRGB24FromRGBA64(rgb.data(), pageWidth_ * 3, merged.data(), pageWidth_ * 8);
    if (!RVL_WriteToFileRGB24(rgb.data(), pageWidth_, pageHeight_, path.c_str(), ext.c_str(), 96)) return false;
  } else {
    return false;
  }
  std::error_code error;
  // file_size with an error_code does not throw and returns the all-ones value on failure, which
  // is above 0, so the error flag is checked too; success needs an empty engine error and a
  // non-empty file.
  return *RVL_GetLastError() == 0 && std::filesystem::file_size(path, error) > 0 && !error;
}

// --- brush and strokes ---

void Canvas::applyBrush() {
  if (!pageWidth_) return;
  // The size is written back clamped to 1..512, the side of the engine's brush buffer.
  brush.size = std::clamp(brush.size, 1, kBrushBuffer);
  // brush.tip counts from 1 into tipFiles; 0 or an index past the list gives an empty path.
  const std::string tip =
      brush.tip > 0 && size_t(brush.tip) <= tipFiles.size() ? tipFiles[size_t(brush.tip) - 1] : std::string();
  RVL_SetSize(brush.size);
  RVL_SetTool(1.0f, brush.grit > 0 ? 3 : 0, 200, 230, std::clamp(brush.softness, 0, 255), 0, 20, 0, 0, 0, 0, 0, 0,
              "", tip.c_str(), 0);
  // With grit, density falls by 2 per step: grit 0 gives 256, grit 50 gives 156, grit 100 gives
  // 56, never below 1.
  RVL_SetDensity(brush.grit > 0 ? std::max(1, 256 - brush.grit * 2) : 256);
  RVL_SetAlpha(std::clamp(brush.opacity, 1, 100));
  const auto& kinds = paintKinds();
  // An out-of-range kind is clamped: 20 picks the last entry, kind number 48.
  RVL_SetMixMode(kinds[size_t(std::clamp(brush.kind, 0, int(kinds.size()) - 1))].kind, 256);
}

void Canvas::dabAt(double x, double y) {
  const int32_t ix = int32_t(std::lround(x)), iy = int32_t(std::lround(y));
  if (eraser_) RVL_SetEraseModeOn();
  // Colour channels 0..255 are scaled by 256 to the engine's wider range, so 200 becomes 51200.
  RVL_DrawDabGrit(ix, iy, brush.red * 256, brush.green * 256, brush.blue * 256);
  if (brush.grit > 0) RVL_DecDrawingLength();
  // The marked square reaches 2 pixels past half the tip: size 32 gives r = 18 and a 37-pixel
  // square centred on the dab.
  const int r = brush.size / 2 + 2;
  dabsRect_ = unite(dabsRect_, Rect{ix - r, iy - r, 2 * r + 1, 2 * r + 1});
  ++dabCount_;
}

// Moves the brush in a straight line to (x, y), a dab every spacing pixels of travel.
void Canvas::walkTo(double x, double y, Rect& changed) {
  // Dabs fall every fifth of the tip size, at least 1 pixel apart: size 32 spaces them 6.4 apart.
  const double spacing = std::max(1.0, brush.size * 0.2);
  const double dx = x - lastDabX_, dy = y - lastDabY_;
  const double length = std::hypot(dx, dy);
  // A zero-length move places no dab and avoids dividing by zero.
  if (length > 0) {
    double at = 0;
    // travelled_ carries the distance since the last dab across calls, so spacing holds across
    // segment joins: with travelled_ 2, length 10 and spacing 6.4, one dab lands 4.4 along and 5.6
    // carries over.
    while (travelled_ + (length - at) >= spacing) {
      at += spacing - travelled_;
      travelled_ = 0;
      dabAt(lastDabX_ + dx * (at / length), lastDabY_ + dy * (at / length));
    }
    travelled_ += length - at;
  }
  lastDabX_ = x;
  lastDabY_ = y;
  // dabsRect_ grows across all walkTo calls of one strokeTo, so uniting it each time only widens
  // changed.
  changed = unite(changed, dabsRect_);
}

Rect Canvas::strokeBegin(double x, double y, int pressure, bool eraser) {
  if (!pageWidth_) return {};
  stroking_ = true;
  eraser_ = eraser;
  dabCount_ = 0;
  dabsRect_ = {};
  // Negative positions are pulled to 0; positions past the right or bottom edge are kept, and the
  // returned rectangle is clipped to the page.
  x = std::max(0.0, x);
  y = std::max(0.0, y);
  pointsX_[0] = x;
  pointsY_[0] = y;
  points_ = 1;
  lastDabX_ = x;
  lastDabY_ = y;
  travelled_ = 0;
  // Pressure scales opacity: opacity 80 at pressure 50 gives alpha 40, and the max keeps it at
  // least 1.
  pressure_ = std::clamp(pressure, 1, 100);
  RVL_SetAlpha(std::max(1, brush.opacity * pressure_ / 100));
  // The first dab lands on the start position, so a press with no movement still paints.
  dabAt(x, y);
  return intersect(dabsRect_, Rect{0, 0, pageWidth_, pageHeight_});
}

Rect Canvas::strokeTo(double x, double y, int pressure, bool eraser) {
  // Without strokeBegin there is no start point in pointsX_, so the call is ignored.
  if (!stroking_) return {};
  x = std::max(0.0, x);
  y = std::max(0.0, y);
  const double lastX = pointsX_[points_ - 1], lastY = pointsY_[points_ - 1];
  // Moves under one pixel from the last kept point are dropped whole, without taking their
  // pressure or eraser state.
  if (std::hypot(x - lastX, y - lastY) < 1.0) return {};
  eraser_ = eraser;
  pressure = std::clamp(pressure, 1, 100);
  // The engine alpha is reset only when pressure changes.
  if (pressure != pressure_) {
    pressure_ = pressure;
    RVL_SetAlpha(std::max(1, brush.opacity * pressure_ / 100));
  }
  dabsRect_ = {};
  Rect changed;
  // With only the start point there is no curve yet, so the second point is reached in a straight
  // line.
  if (points_ < 2) {
    walkTo(x, y, changed);
    pointsX_[1] = x;
    pointsY_[1] = y;
    points_ = 2;
  } else {
    // The curve through the last three positions; the part from the middle one on is new.
    // The curve's points come back as whole numbers, so it is asked for in sixteenths of
    // a pixel: a straight stroke then stays straight.
    const double x0 = pointsX_[0], y0 = pointsY_[0];
    // A position of 10.3 goes to the curve as 165 sixteenths.
    auto fine = [](double v) { return int32_t(std::lround(v * kSplineScale)); };
    RVL_CalcSpline3(fine(x0), fine(y0), fine(lastX), fine(lastY), fine(x), fine(y), 0);
    const int32_t count = RVL_GetSplinePointCount();
    auto pointX = [](int32_t i) { return RVL_GetSplinePointX(i) / kSplineScale; };
    auto pointY = [](int32_t i) { return RVL_GetSplinePointY(i) / kSplineScale; };
    // The curve also covers the part before the middle position; the sample nearest it marks where
    // the new part begins.
    int32_t nearest = 0;
    double best = 1e300;
    for (int32_t i = 0; i < count; ++i) {
      const double d = std::hypot(pointX(i) - lastX, pointY(i) - lastY);
      if (d < best) best = d, nearest = i;
    }
    // The last sample is skipped because the exact new position is walked to next, so the segment
    // ends precisely at the event.
    for (int32_t i = nearest + 1; i < count - 1; ++i) walkTo(pointX(i), pointY(i), changed);
    walkTo(x, y, changed);
    // The window shifts: the middle position becomes the first and the new one the middle for the
    // next call.
    pointsX_[0] = lastX;
    pointsY_[0] = lastY;
    pointsX_[1] = x;
    pointsY_[1] = y;
  }
  return intersect(changed, Rect{0, 0, pageWidth_, pageHeight_});
}

bool Canvas::strokeEnd() {
  if (!stroking_) return false;
  stroking_ = false;
  // The whole stroke becomes one undo step here; strokeBegin and strokeTo record nothing.
  RVL_SaveUndoBuffer(1, 0);
  // Alpha returns to plain opacity, dropping the pressure scaling.
  RVL_SetAlpha(std::clamp(brush.opacity, 1, 100));
  return true;
}

// --- layers ---

void Canvas::syncLayer(int index) {
  // index must be within layers_; it is not checked here. Opacity is clamped to 0..100 and the
  // mode index into the name list.
  const LayerInfo& info = layers_[size_t(index)];
  const auto& modes = mergeModeNames();
  RVL_SetLayerOptions(index + 1, info.visible ? 1 : 0, 0, std::clamp(info.opacity, 0, 100),
                      modes[size_t(std::clamp(info.mode, 0, int(modes.size()) - 1))].c_str());
}

void Canvas::selectSlot() { RVL_SetLayer(current_ + 1); }

void Canvas::select(int index) {
  // Refused during a stroke, so all of a stroke's dabs go to one slot.
  if (index < 0 || index >= int(layers_.size()) || stroking_) return;
  current_ = index;
  selectSlot();
}

void Canvas::setLayer(int index, const LayerInfo& info) {
  if (index < 0 || index >= int(layers_.size())) return;
  layers_[size_t(index)] = info;
  syncLayer(index);
}

bool Canvas::addLayer() {
  const int count = int(layers_.size());
  // At most 63 entries, so slots run up to 63 beside slot 0.
  if (count >= 63 || stroking_) return false;
  // The new slot is created on top, one past the highest used.
  if (!RVL_CreateLayer(count + 1, pageWidth_, pageHeight_)) return false;
  int number = 1;
  // The name takes the highest "Layer N" number plus one: with "Layer 1" and "Layer 4" present it
  // is "Layer 5"; other names are skipped.
  for (const LayerInfo& l : layers_)
    if (l.name.rfind("Layer ", 0) == 0) number = std::max(number, std::atoi(l.name.c_str() + 6) + 1);
  layers_.push_back(LayerInfo{"Layer " + std::to_string(number)});
  syncLayer(count);
  // Slots follow the stack: move the new one down until it lies just above the current.
  bool moved = false;
  // With 4 entries and current_ 1, the new entry starts at index 4 (slot 5) and two swaps bring it
  // to index 2, just above the current.
  for (int i = count; i > current_ + 1; --i) {
    RVL_SwapLayers(i + 1, i);
    std::swap(layers_[size_t(i)], layers_[size_t(i - 1)]);
    moved = true;
  }
  if (moved) RVL_ClearUndo();  // the steps name slots whose pictures moved
  current_ = current_ + 1;
  selectSlot();
  return true;
}

bool Canvas::deleteLayer() {
  const int count = int(layers_.size());
  // The background and the last layer above it cannot be deleted.
  if (current_ == 0 || count <= 2 || stroking_) return false;
  // Bubbles the current layer to the top so only the highest slot is deleted: with 4 entries and
  // current_ 1, slots 2 and 3 then 3 and 4 are swapped and slot 4 goes.
  for (int i = current_; i < count - 1; ++i) {
    RVL_SwapLayers(i + 1, i + 2);
    std::swap(layers_[size_t(i)], layers_[size_t(i + 1)]);
  }
  RVL_DeleteLayer(count);
  layers_.pop_back();
  RVL_ClearUndo();
  // The same index now holds the layer that was above; when the top layer was deleted it steps
  // down one.
  current_ = std::min(current_, int(layers_.size()) - 1);
  selectSlot();
  return true;
}

bool Canvas::moveLayer(int step) {
  const int target = current_ + step;
  // The background stays at index 0, so neither it nor a target of 0 may move.
  if (current_ == 0 || target < 1 || target >= int(layers_.size()) || stroking_) return false;
  // Only the two layers exchange places; for a step beyond 1 the ones between keep their
  // positions.
  RVL_SwapLayers(current_ + 1, target + 1);
  std::swap(layers_[size_t(current_)], layers_[size_t(target)]);
  RVL_ClearUndo();
  current_ = target;
  selectSlot();
  return true;
}

// --- undo and image operations ---

bool Canvas::undo() {
  // Refused during a stroke, whose step strokeEnd has not yet recorded.
  if (stroking_ || !RVL_CanUndo()) return false;
  RVL_Undo();
  return true;
}

bool Canvas::redo() {
  if (stroking_ || !RVL_CanRedo()) return false;
  RVL_Redo();
  return true;
}

bool Canvas::runEffect(const std::string& name, const int sliders[6], const std::string& scriptPath) {
  if (!pageWidth_ || stroking_) return false;
  // A function-local static, so the seed advances on every call and is shared by all Canvas
  // objects; the effect receives seed % 32768.
  static int32_t seed = 1;
  seed = seed * 48271 % 2147483647;
  // The engine's source and destination buffers are allocated around the call and freed whatever
  // it returns.
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
  const int32_t ran = RVL_IPLImageProcess(0, name.c_str(), seed % 32768, sliders[0], sliders[1], sliders[2],
                                          sliders[3], sliders[4], sliders[5], 0, 0, 0, 0, 0, 0, 0, 0, brush.red,
                                          brush.green, brush.blue, scriptPath.c_str());
  RVL_IPLFreeSrcBuffer32();
  RVL_IPLFreeDstBuffer32();
  // The step covers the whole layer (no dab marked a smaller rectangle).
  RVL_SaveUndoBuffer(1, 0);
  return ran != 0;
}

// --- view ---

void Canvas::setView(int width, int height, Zoom zoom, int panX, int panY) {
  // Magnify wins: zoom {2, 3} becomes magnify 2, shrink 1.
  zoom_.magnify = std::max(1, zoom.magnify);
  zoom_.shrink = zoom_.magnify > 1 ? 1 : std::max(1, zoom.shrink);
  viewWidth_ = std::max(1, width);
  viewHeight_ = std::max(1, height);
  panX_ = panX;
  panY_ = panY;
  const int m = zoom_.magnify, s = zoom_.shrink;
  RVL_SetScale(m, float(s));
  if (s > 1) {
    // When shrinking, the bitmap matches the view and bitmap pixel (0, 0) shows page position -pan
    // * shrink: pan 10 at shrink 2 gives origin -20.
    originX_ = -panX * s;
    originY_ = -panY * s;
    sourceX_ = sourceY_ = 0;
    bitmapWidth_ = viewWidth_;
    bitmapHeight_ = viewHeight_;
  } else {
    // Whole page pixels only: the bitmap starts at the page pixel cut by the view's edge.
    originX_ = floorDiv(-panX, m);
    // Pan -5 at magnify 4 gives origin 1; page pixel 1 starts at screen -1, so sourceX is 1. Pan 6
    // gives origin -2 and sourceX 2.
    originY_ = floorDiv(-panY, m);
    sourceX_ = -(panX + originX_ * m);
    sourceY_ = -(panY + originY_ * m);
    // One extra page pixel of room covers the partial pixel at each edge.
    bitmapWidth_ = viewWidth_ + m;
    bitmapHeight_ = viewHeight_ + m;
  }
  // Reallocated and filled grey, so earlier contents are lost and a renderAll is needed.
  bitmap_.assign(size_t(bitmapWidth_) * size_t(bitmapHeight_) * 3, kOffPage);
}

void Canvas::screenToPage(int sx, int sy, double& px, double& py) const {
  if (zoom_.shrink > 1) {
    // Magnified positions keep their fraction: magnify 4, pan 10 and sx 15 give 1.25.
    px = double(sx - panX_) * zoom_.shrink;
    py = double(sy - panY_) * zoom_.shrink;
  } else {
    px = double(sx - panX_) / zoom_.magnify;
    py = double(sy - panY_) / zoom_.magnify;
  }
}

Rect Canvas::render(const Rect& pageRect) {
  const auto started = std::chrono::steady_clock::now();
  Rect r = intersect(pageRect, Rect{0, 0, pageWidth_, pageHeight_});
  // Nothing renders before setView has sized the bitmap.
  if (r.empty() || bitmap_.empty()) return {};
  const int m = zoom_.magnify, s = zoom_.shrink;
  Rect out;
  if (s > 1) {
    // Bitmap column t shows page column originX_ + t * s.
    const int t0 = std::max(0, ceilDiv(r.x - originX_, s)), t1 = std::min(bitmapWidth_, ceilDiv(r.x + r.w - originX_, s));
    const int u0 = std::max(0, ceilDiv(r.y - originY_, s)), u1 = std::min(bitmapHeight_, ceilDiv(r.y + r.h - originY_, s));
    if (t0 >= t1 || u0 >= u1) return {};
    RVL_SetViewSize(t1 - t0, u1 - u0);
    RVL_Render(bitmap_.data() + size_t(u0) * size_t(pitch()) + size_t(t0) * 3, pitch(), originX_ + t0 * s,
               originY_ + u0 * s, (t1 - t0) * s, (u1 - u0) * s);
    out = {t0, u0, t1 - t0, u1 - u0};
  } else {
    // Clips to the page pixels the bitmap holds, rounding up so a partial last pixel is drawn.
    r = intersect(r, Rect{originX_, originY_, ceilDiv(bitmapWidth_, m), ceilDiv(bitmapHeight_, m)});
    if (r.empty()) return {};
    // Bitmap offset of r's top-left page pixel, at m bitmap pixels per page pixel.
    const int c = (r.x - originX_) * m, row = (r.y - originY_) * m;
    RVL_SetViewSize(bitmapWidth_ - c, bitmapHeight_ - row);
    RVL_Render(bitmap_.data() + size_t(row) * size_t(pitch()) + size_t(c) * 3, pitch(), r.x, r.y, r.w, r.h);
    // The reported rectangle stops at the bitmap edge where the last page pixel is cut.
    out = {c, row, std::min(r.w * m, bitmapWidth_ - c), std::min(r.h * m, bitmapHeight_ - row)};
  }
  // Early returns leave the previous time in place.
  lastRenderMs_ = millisecondsSince(started);
  return out;
}

Rect Canvas::renderAll() {
  // The grey fill is needed because render writes only the page part.
  std::fill(bitmap_.begin(), bitmap_.end(), kOffPage);
  const double before = lastRenderMs_;
  const auto started = std::chrono::steady_clock::now();
  render(Rect{0, 0, pageWidth_, pageHeight_});
  // With no page, render returned early and the earlier time is kept; otherwise the time covers
  // the render call but not the fill.
  lastRenderMs_ = pageWidth_ ? millisecondsSince(started) : before;
  return Rect{0, 0, bitmapWidth_, bitmapHeight_};
}

}  // namespace paint
