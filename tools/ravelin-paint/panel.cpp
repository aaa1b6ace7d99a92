/*
 * Draws a list of widgets into a caller's RGBA buffer with the gallery bitmap font, and answers
 * which widget lies under a point, which has a given id, and what value a slider position means.
 * Widgets are painted in list order over a background fill, so later ones cover earlier ones, and
 * at returns the first hit in that same order. Sliders, choices and fields read their values
 * through stored pointers at draw time, so the picture shows whatever those pointers hold then.
 */
#include "panel.h"

#include <algorithm>

#include "effects-gallery/bitmap_font.h"

namespace paint {

namespace {

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kBackground{40, 42, 46};
constexpr Colour kFace{66, 69, 76};
constexpr Colour kFaceLight{88, 92, 101};
constexpr Colour kAccent{74, 128, 210};
constexpr Colour kText{228, 230, 234};
constexpr Colour kDim{150, 154, 162};
constexpr Colour kHeading{245, 196, 92};
constexpr Colour kFieldFace{24, 25, 28};

// Writes into a buffer it does not own; every drawing call clips to width x height.
class Canvas32 {
 public:
  Canvas32(uint8_t* rgba, int width, int height) : rgba_(rgba), width_(width), height_(height) {}
  void fill(const Rect& r, Colour c) const {
    const Rect clipped = intersect(r, Rect{0, 0, width_, height_});
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
      uint8_t* p = rgba_ + (size_t(y) * size_t(width_) + size_t(clipped.x)) * 4;
      // fill writes alpha 255, so its pixels are opaque.
      for (int x = 0; x < clipped.w; ++x, p += 4) p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  void frame(const Rect& r, Colour c) const {
    fill({r.x, r.y, r.w, 1}, c);
    fill({r.x, r.y + r.h - 1, r.w, 1}, c);
    fill({r.x, r.y, 1, r.h}, c);
    fill({r.x + r.w - 1, r.y, 1, r.h}, c);
  }
  // Text cut to the width, vertically centred in the rectangle, from its left edge plus pad.
  void text(const Rect& r, std::string_view s, Colour c, int pad = 3, bool centre = false) const {
    // Characters that fit between the pads at the font's fixed advance; longer text is cut, with
    // no ellipsis.
    const int room = std::max(0, (r.w - 2 * pad + 1) / gallery::kAdvance);
    if (int(s.size()) > room) s = s.substr(0, size_t(room));
    const int tw = gallery::textWidth(s);
    const int x = centre ? r.x + (r.w - tw) / 2 : r.x + pad;
    const uint8_t colour[3] = {c.r, c.g, c.b};
    // Centred vertically by the font's glyph height.
    gallery::drawText(rgba_, width_, height_, x, r.y + (r.h - gallery::kGlyphHeight) / 2, s, colour);
  }

 private:
  uint8_t* rgba_;
  int width_, height_;
};

}  // namespace

void Panel::draw(uint8_t* rgba, int width, int height, const std::string* focus) const {
  const Canvas32 c(rgba, width, height);
  c.fill({0, 0, width, height}, kBackground);
  for (const Widget& w : widgets_) {
    switch (w.kind) {
      case Widget::Kind::Label:
        c.text(w.rect, w.text, kDim, 0);
        break;
      case Widget::Kind::Heading:
        c.text(w.rect, w.text, kHeading, 0);
        // A 1-pixel rule from 6 pixels past the heading text to the right edge, at mid height.
        c.fill({w.rect.x + gallery::textWidth(w.text) + 6, w.rect.y + w.rect.h / 2, w.rect.w - gallery::textWidth(w.text) - 6, 1},
               kFace);
        break;
      case Widget::Kind::Button:
        c.fill(w.rect, w.selected ? kAccent : kFace);
        c.frame(w.rect, kFaceLight);
        c.text(w.rect, w.text, kText, 2, true);
        break;
      case Widget::Kind::Slider: {
        c.fill(w.rect, kFace);
        // A span of at least 1 avoids dividing by zero when minimum equals maximum.
        const int span = std::max(1, w.maximum - w.minimum);
        const int v = w.value ? std::clamp(*w.value, w.minimum, w.maximum) : w.minimum;
        // The 64-bit product guards large ranges; range 0..100, value 50 and width 102 fill 50 of
        // the inner 100 pixels.
        const int filled = int((int64_t(v - w.minimum) * (w.rect.w - 2)) / span);
        c.fill({w.rect.x + 1, w.rect.y + 1, filled, w.rect.h - 2}, kAccent);
        // The number shows the unclamped value, or 0 with no value pointer.
        c.text(w.rect, w.text + " " + std::to_string(w.value ? *w.value : 0), kText);
        break;
      }
      case Widget::Kind::Choice: {
        const int arrow = w.rect.h + 2;
        const Rect left{w.rect.x, w.rect.y, arrow, w.rect.h}, right{w.rect.x + w.rect.w - arrow, w.rect.y, arrow, w.rect.h};
        c.fill(w.rect, kFace);
        c.fill(left, kFaceLight);
        c.fill(right, kFaceLight);
        c.text(left, "<", kText, 0, true);
        c.text(right, ">", kText, 0, true);
        std::string shown = w.text;
        // A valid index appends its choice after a colon, or alone when the widget has no text.
        if (w.choices && w.value && *w.value >= 0 && *w.value < int(w.choices->size()))
          shown += (shown.empty() ? "" : ": ") + (*w.choices)[size_t(*w.value)];
        c.text({left.x + left.w, w.rect.y, w.rect.w - 2 * arrow, w.rect.h}, shown, kText, 3, true);
        break;
      }
      case Widget::Kind::Field: {
        // Focus compares pointers, so the field being edited is the one bound to the same string.
        const bool editing = focus && w.field == focus;
        c.fill(w.rect, kFieldFace);
        c.frame(w.rect, editing ? kAccent : kFace);
        std::string s = w.field ? *w.field : std::string();
        // The room leaves one column free for the caret added below.
        const int room = std::max(1, (w.rect.w - 6) / gallery::kAdvance - 1);
        if (int(s.size()) > room) s = s.substr(s.size() - size_t(room));  // the end of a long path
        if (editing) s += '_';
        c.text(w.rect, s, kText);
        break;
      }
      case Widget::Kind::LayerRow: {
        c.fill(w.rect, w.selected ? kAccent : kFace);
        const Rect eye{w.rect.x + 2, w.rect.y + 2, w.rect.h - 4, w.rect.h - 4};
        c.frame(eye, kText);
        // The eye box is filled only when the layer is visible.
        if (w.visible) c.fill({eye.x + 2, eye.y + 2, eye.w - 4, eye.h - 4}, kText);
        c.text({eye.x + eye.w + 2, w.rect.y, w.rect.w - eye.w - 4, w.rect.h}, w.text, kText);
        break;
      }
      case Widget::Kind::Swatch:
        c.fill(w.rect, Colour{w.colour[0], w.colour[1], w.colour[2]});
        c.frame(w.rect, kFaceLight);
        break;
    }
  }
}

Widget* Panel::at(int x, int y) {
  // Edges are half-open: the right and bottom lines belong to the next widget.
  for (Widget& w : widgets_)
    if (x >= w.rect.x && y >= w.rect.y && x < w.rect.x + w.rect.w && y < w.rect.y + w.rect.h) return &w;
  return nullptr;
}

Widget* Panel::find(const std::string& id) {
  for (Widget& w : widgets_)
    if (w.id == id) return &w;
  return nullptr;
}

int Panel::sliderValue(const Widget& w, int x) {
  const int span = w.maximum - w.minimum;
  // Inverse of the slider drawing, rounded to nearest: rect.x 10, width 102, range 0..100 and a
  // click at 61 give inside 50 and value (5000 + 50) / 100 = 50.
  const int inside = std::clamp(x - w.rect.x - 1, 0, std::max(1, w.rect.w - 2));
  return std::clamp(w.minimum + int((int64_t(inside) * span + (w.rect.w - 2) / 2) / std::max(1, w.rect.w - 2)),
                    w.minimum, w.maximum);
}

}  // namespace paint
