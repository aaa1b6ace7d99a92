// The text call: the text decoded into code points, cut into lines, each line shaped and
// its glyphs rendered and laid over the picture inside the clip rectangle.
#include "external/imaging/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "external/imaging/image_view.h"
#include "external/imaging/memory.h"
#include "external/imaging/text_glue.h"

namespace rvl::imaging {

namespace {

constexpr int32_t kDefaultPixels = 16;
constexpr uint32_t kOne = 65536;

// Windows-1252's characters for bytes 0x80..0x9F (its five unused bytes keep their value).
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes UTF-8 strictly (no overlong forms, surrogates or values above U+10FFFF); false
// at the first fault. out holds at least length entries; count receives how many.
bool decodeUtf8(const uint8_t* s, size_t length, uint32_t* out, size_t& count) {
  count = 0;
  for (size_t i = 0; i < length;) {
    const uint8_t b = s[i];
    uint32_t cp;
    size_t extra;
    if (b < 0x80) {
      cp = b, extra = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F, extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F, extra = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07, extra = 3;
    } else {
      return false;
    }
    if (extra > 0 && i + extra >= length) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t c = s[i + k];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    out[count++] = cp;
    i += extra + 1;
  }
  return true;
}

size_t decodeWindows1252(const uint8_t* s, size_t length, uint32_t* out) {
  for (size_t i = 0; i < length; ++i) out[i] = s[i] >= 0x80 && s[i] < 0xA0 ? kWindows1252[s[i] - 0x80] : s[i];
  return length;
}

struct Clip {
  int64_t left, top, right, bottom;  // right and bottom excluded
};

struct Colour {
  uint32_t c[3];
  uint32_t alpha;
};

// Lays the colour over pixel p with coverage weight w (0..kOne), straight alpha.
void layPixel(uint8_t* p, const Colour& colour, uint32_t w) {
  const uint64_t sa = uint64_t(colour.alpha) * w;          // the text's alpha × 65536
  const uint64_t da = uint64_t(p[3]) * (kOne - w);         // what shows of the pixel
  const uint64_t a = sa + da;
  if (a == 0) return;
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((colour.c[c] * sa + p[c] * da + a / 2) / a);
  p[3] = static_cast<uint8_t>((a + kOne / 2) >> 16);
}

struct Drawing {
  ImageView image;
  Clip clip;
  Colour colour;
  bool mono;
  int64_t originX;   // the line's start, 26.6
  int64_t baseline;  // the line's baseline, 26.6 (y down)
  int64_t margin;    // how far a glyph's ink may reach from its origin, 26.6
};

void drawGlyph(const Drawing& d, const text::ShapedGlyph& glyph) {
  int64_t ox = d.originX + glyph.x;
  int64_t oy = d.baseline - glyph.y;
  if (d.mono) ox = (ox + 32) & ~int64_t(63), oy = (oy + 32) & ~int64_t(63);
  if (ox + d.margin < d.clip.left * 64 || ox - d.margin > d.clip.right * 64) return;
  if (oy + d.margin < d.clip.top * 64 || oy - d.margin > d.clip.bottom * 64) return;
  text::GlyphBitmap b{};
  if (!text::renderGlyph(glyph.glyph, int32_t(ox & 63), int32_t(oy & 63), d.mono, b)) return;
  const int64_t x0 = (ox >> 6) + b.left, y0 = (oy >> 6) - b.top;
  const int64_t fromY = std::max<int64_t>(y0, d.clip.top), toY = std::min<int64_t>(y0 + b.height, d.clip.bottom);
  const int64_t fromX = std::max<int64_t>(x0, d.clip.left), toX = std::min<int64_t>(x0 + b.width, d.clip.right);
  for (int64_t y = fromY; y < toY; ++y) {
    const uint8_t* row = b.rows + (y - y0) * b.pitch;
    uint8_t* out = d.image.at(fromX, y);
    for (int64_t x = fromX; x < toX; ++x, out += 4) {
      const int64_t i = x - x0;
      const uint32_t cover = b.mono ? ((row[i >> 3] >> (7 - (i & 7))) & 1) * 255u : row[i];
      if (cover) layPixel(out, d.colour, (cover * kOne + 127) / 255);
    }
  }
}

bool sink(void* context, const text::ShapedGlyph& glyph) noexcept {
  drawGlyph(*static_cast<const Drawing*>(context), glyph);
  return true;
}

std::mutex& textLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace

uint32_t IS40_DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t pitch, const char* text,
                             const platform::LogFont* font, uint32_t smoothing, const int32_t rect[4],
                             uint32_t /*flags*/, uint32_t /*reserved*/, uint32_t colour) noexcept {
  const ImageView view = imageView(image, width, height, pitch, 4);
  if (!validView(view, kRGBA32) || !text || !font || !rect || smoothing == 0) return badArgument();
  const Clip clip{std::max<int64_t>(rect[0], 0), std::max<int64_t>(rect[1], 0),
                  std::min<int64_t>(rect[2], view.width), std::min<int64_t>(rect[3], view.height)};
  const size_t length = strnlen(text, kMaxTextBytes);
  if (clip.left >= clip.right || clip.top >= clip.bottom || length == 0) return 1;

  // The font: its file, then the face at the asked size.
  char family[sizeof font->faceName + 1] = {};
  std::memcpy(family, font->faceName, sizeof font->faceName);
  // The size the glue takes: positive an em, negative a cell height.
  int32_t pixels = kDefaultPixels;
  if (font->height < 0) pixels = int32_t(std::min<int64_t>(-int64_t(font->height), kMaxTextPixels));
  if (font->height > 0) pixels = -std::min(font->height, kMaxTextPixels);
  const int32_t weight = font->weight <= 0 ? 400 : std::min(font->weight, 1000);
  std::lock_guard<std::mutex> hold(textLock());
  text::FontFile file{};
  text::FaceMetrics metrics{};
  if (!text::findFont({family, double(pixels > 0 ? pixels : -pixels), weight, font->italic != 0}, file) ||
      !text::openFace(file, pixels, metrics)) {
    setLastError(kLibraryFailure);
    return 0;
  }

  uint32_t* codePoints = allocateArray<uint32_t>(length);
  if (!codePoints) {
    setLastError(kOutOfMemory);
    return 0;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t count = 0;
  if (!decodeUtf8(bytes, length, codePoints, count)) count = decodeWindows1252(bytes, length, codePoints);

  Drawing d{view, clip, {{colour & 255, (colour >> 8) & 255, (colour >> 16) & 255}, colour >> 24}, smoothing == 1,
            int64_t(rect[0]) * 64, 0, 4 * metrics.em};
  const int64_t ascent = (metrics.ascender + 63) >> 6, lineHeight = std::max<int64_t>((metrics.lineHeight + 63) >> 6, 1);
  const int64_t inkAbove = std::max<int64_t>(ascent, (d.margin + 63) >> 6);
  uint32_t result = 1;
  int64_t line = 0;
  for (size_t start = 0; start <= count;) {
    size_t end = start;
    while (end < count && codePoints[end] != '\n' && codePoints[end] != '\r') ++end;
    const int64_t baseline = int64_t(rect[1]) + ascent + line * lineHeight;
    if (baseline - inkAbove >= clip.bottom) break;
    if (baseline + inkAbove > clip.top) {
      d.baseline = baseline * 64;
      if (!text::shapeLine(file, metrics.em, codePoints + start, end - start, sink, &d)) {
        setLastError(kOutOfMemory);
        result = 0;
        break;
      }
    }
    if (end >= count) break;
    start = end + (codePoints[end] == '\r' && end + 1 < count && codePoints[end + 1] == '\n' ? 2 : 1);
    ++line;
  }
  deallocate(codePoints);
  return result;
}

}  // namespace rvl::imaging
