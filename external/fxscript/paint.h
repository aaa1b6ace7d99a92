// What the drawing effects share: the blend codes, laying a colour over a pixel, and a
// canvas that draws one shape at a time (its coverage gathered first, then laid over the
// picture once, so the parts of a shape that overlap are not painted twice).
//
// Pictures are blue, green, red, alpha. A colour L of alpha a (0..1) goes over the pixel
// D of alpha Da = D.alpha / 255 as the script layers do:
//   mixed     = (1 − Da) × L + Da × B(D, L)   (each of blue, green, red)
//   out.alpha = a + Da × (1 − a)
//   out       = (a × mixed + Da × (1 − a) × D) / out.alpha
// every result rounded to the nearest byte, halves up. A pixel with a = 0 keeps its bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "external/fxscript/effects.h"
#include "external/fxscript/random.h"
#include "external/imaging/row_bands.h"

namespace rvl::fxscript {

// The blend codes the generators take (B(d, l) on channel values 0..255).
enum BlendCode : int32_t {
  kBlendAdd = 0,        // min(255, d + l)
  kBlendSubtract = 1,   // max(0, d − l)
  kBlendMultiply = 2,   // d l / 255
  kBlendScreen = 3,     // d + l − d l / 255
  kBlendOverlay = 4,    // 2 d l / 255 below d = 128, else 255 − 2 (255 − d)(255 − l) / 255
  kBlendDarken = 5,     // min(d, l)
  kBlendLighten = 6,    // max(d, l)
  kBlendDifference = 7, // |d − l|
  kBlendHardLight = 8,  // overlay with d and l exchanged
  kBlendSoftLight = 9,  // 255 ((1 − 2b) a² + 2 b a), a = d / 255, b = l / 255
  kBlendDodge = 10,     // 255 when l = 255, else min(255, 255 d / (255 − l))
  kBlendBurn = 11,      // 0 when l = 0, else max(0, 255 − 255 (255 − d) / l)
  kBlendNormal = 12,    // l
};

inline bool knownBlend(int32_t code) { return code >= kBlendAdd && code <= kBlendNormal; }

double blendChannel(int32_t code, double d, double l) noexcept;

// Lays bgr (blue, green, red, 0..255) of alpha a over the pixel by the blend code (which
// must be known). At full alpha with the normal blend the pixel becomes the colour,
// rounded, with alpha 255 (what the formula gives), at once.
void paintPixel(uint8_t* pixel, const double bgr[3], double a, int32_t blend) noexcept;

// A colour as the effects take it: three slots, red first, each held to 0..255.
struct Colour {
  double bgr[3];
};
Colour colourFromSlots(const EffectValues& values, int32_t redSlot) noexcept;

// v held to lo..hi.
inline int32_t held(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The most pixels a field's fill makes at once.
inline constexpr int32_t kFieldChunk = 256;

// A field over the whole picture: fill(y, x0, count, bgr) gives pixels x0 .. x0 + count − 1
// of row y their colour (bgr[t][0..2], blue first, 0..255), which is laid over the
// picture with alpha a by the blend code. Rows run through the imaging library's band
// runner, so fill must depend on nothing but its arguments; workPerPixel (1 for a cheap
// field) helps keep small pictures on one thread. At full alpha with the normal blend the
// colour is written as it is, rounded, with alpha 255 (what the general formula gives).
template <class Fill>
void paintField(uint8_t* picture, int32_t width, int32_t height, int32_t blend, double a, int64_t workPerPixel,
                const Fill& fill) noexcept {
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  const bool replace = a >= 1.0 && blend == kBlendNormal;
  imaging::eachBand(height, int64_t{width} * std::max<int64_t>(workPerPixel, 1), [&](int64_t first, int64_t end) noexcept {
    double bgr[kFieldChunk][3];
    for (int64_t y = first; y < end; ++y) {
      uint8_t* row = picture + rowBytes * static_cast<size_t>(y);
      for (int32_t x0 = 0; x0 < width; x0 += kFieldChunk) {
        const int32_t count = std::min(kFieldChunk, width - x0);
        fill(static_cast<int32_t>(y), x0, count, bgr);
        uint8_t* p = row + static_cast<size_t>(x0) * 4;
        for (int32_t t = 0; t < count; ++t, p += 4) {
          if (replace) {
            for (int c = 0; c < 3; ++c) {
              const double v = bgr[t][c];
              p[c] = !(v > 0.0) ? 0 : v >= 255.0 ? 255 : static_cast<uint8_t>(v + 0.5);  // floor, v > 0
            }
            p[3] = 255;
          } else {
            paintPixel(p, bgr[t], a, blend);
          }
        }
      }
    }
  });
}

// Draws shapes into a picture one at a time: begin() a shape, add its parts, end() lays
// its coverage over the picture with the shape's colour and opacity by the blend code.
// A part's coverage at a pixel is how much of it the pixel's centre sees: with smooth
// edges r + 0.5 − d held to 0..1 (d the distance from the shape's core, r its half
// width), else 1 within r and 0 beyond; where parts overlap the larger coverage counts.
//
// Every part costs the pixels it visits, and laying a shape the columns of its rows; once
// they pass 16 × the picture's area (+ 2^20) the canvas is spent and further parts draw
// nothing, so no slot value can make a run take long.
class ShapeCanvas {
 public:
  // The canvas's working memory: a coverage plane of the picture's size and two row
  // bounds per row, from the library's allocator. ready() is false without it.
  ShapeCanvas(uint8_t* picture, int32_t width, int32_t height, int32_t blend) noexcept;
  ~ShapeCanvas();
  ShapeCanvas(const ShapeCanvas&) = delete;
  ShapeCanvas& operator=(const ShapeCanvas&) = delete;

  bool ready() const { return coverage_ != nullptr; }
  bool spent() const { return work_ > budget_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  void begin(const Colour& colour, double opacity) noexcept;
  // A segment with round ends (a capsule) of half width r; a point when both ends meet.
  void segment(double x0, double y0, double x1, double y1, double r, bool smooth) noexcept;
  // A disc of radius r.
  void disc(double cx, double cy, double r, bool smooth) noexcept;
  // A ring: the pixels within r of the centre and not within r − width.
  void ring(double cx, double cy, double r, double width) noexcept;
  // A soft spot: coverage (1 − d² / r²)² inside radius r.
  void spot(double cx, double cy, double r) noexcept;
  // The pixels left..right × top..bottom (corners included, clipped).
  void box(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept;
  void end() noexcept;

 private:
  // The coverage of row y, and the columns first..last of row y newly marked (none when
  // last < 0).
  uint8_t* row(int32_t y) noexcept;
  void commit(int32_t y, int32_t first, int32_t last) noexcept;
  // Charges a part's pixels to the budget; false when the canvas is spent.
  bool charge(double pixels) noexcept;

  uint8_t* picture_;
  int32_t width_, height_, blend_;
  uint8_t* coverage_ = nullptr;
  int32_t* rowFirst_ = nullptr;  // per row, the first and last marked column (first > last: none)
  int32_t* rowLast_ = nullptr;
  int32_t topRow_, bottomRow_;   // marked rows (topRow_ > bottomRow_: none)
  double work_ = 0, budget_;
  Colour colour_{};
  double opacity_ = 1;
};

// Runs draw(canvas, random) on a shape canvas over the picture with the blend code and a
// generator seeded with seed. False, the picture untouched, when the blend code is unknown
// or the canvas's memory cannot be had.
template <class Draw>
bool paintShapes(uint8_t* picture, int32_t width, int32_t height, int32_t blend, int32_t seed, Draw&& draw) noexcept {
  if (!knownBlend(blend)) return false;
  ShapeCanvas canvas(picture, width, height, blend);
  if (!canvas.ready()) return false;
  SeededRandom random(seed);
  draw(canvas, random);
  return true;
}

}  // namespace rvl::fxscript
