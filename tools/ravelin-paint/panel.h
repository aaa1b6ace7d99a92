// The side panel: a list of plain widgets (labels, buttons, sliders, choices, text fields,
// layer rows) laid out by the app, drawn by the host itself into an RGBA32 picture with
// the small bitmap font, and hit-tested by position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace paint {

struct Widget {
  enum class Kind { Label, Heading, Button, Slider, Choice, Field, LayerRow, Swatch };
  Kind kind = Kind::Label;
  Rect rect;
  std::string id;       // a stable name (buttons, choices, fields), printed for scripted use
  std::string text;     // caption, label or layer name
  int* value = nullptr;  // slider and choice value
  int minimum = 0, maximum = 0;
  const std::vector<std::string>* choices = nullptr;
  std::string* field = nullptr;
  bool selected = false;  // layer row: the current layer; button: shown pressed
  bool visible = true;    // layer row: the layer's eye
  uint8_t colour[3] = {0, 0, 0};  // swatch
  std::function<void()> onClick;
  std::function<void()> onChange;
  std::function<void(bool eye)> onRow;  // layer row clicked (on the eye or the name)
};

class Panel {
 public:
  static constexpr int kRowHeight = 15;

  void clear() { widgets_.clear(); }
  Widget& add(Widget widget) {
    widgets_.push_back(std::move(widget));
    return widgets_.back();
  }
  const std::vector<Widget>& widgets() const { return widgets_; }

  // Draws every widget into rgba (width x height, rows width * 4 bytes), the panel's
  // top-left corner at panel position (0, 0); focus names the field being edited.
  void draw(uint8_t* rgba, int width, int height, const std::string* focus) const;

  // The widget at panel position (x, y), or null.
  Widget* at(int x, int y);
  Widget* find(const std::string& id);

  // A slider's value for the panel position x (held to its range).
  static int sliderValue(const Widget& w, int x);

 private:
  std::vector<Widget> widgets_;
};

}  // namespace paint
