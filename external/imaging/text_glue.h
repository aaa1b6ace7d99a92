// The text call's three outside libraries, one glue unit each (internal to the library):
// fontconfig finds a face file, FreeType sizes and renders its glyphs, HarfBuzz shapes a
// line. No type of theirs crosses this header. Callers serialise every use (the text
// call holds one lock), since the glue keeps the open face between calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvl::imaging::text {

struct FontRequest {
  const char* family;  // empty: the default sans-serif face
  double pixelSize;
  int32_t weight;      // 1..1000, 400 regular, 700 bold
  bool italic;
};

struct FontFile {
  char path[4096];
  int32_t index;  // the face within the file
};

// fontconfig_glue.cpp: the installed face that best matches; false when there is none.
bool findFont(const FontRequest& request, FontFile& file) noexcept;

// freetype_glue.cpp. Metrics in 26.6 pixels (64 to a pixel).
struct FaceMetrics {
  int64_t ascender;   // above the baseline, positive
  int64_t descender;  // below it, negative
  int64_t lineHeight;
  int64_t em;         // the em the face is set to
};

// Opens the face (kept until another is asked for) and sets its size: pixels > 0 the
// em, pixels < 0 the cell height (ascent plus descent) of −pixels.
bool openFace(const FontFile& file, int32_t pixels, FaceMetrics& metrics) noexcept;

struct GlyphBitmap {
  const uint8_t* rows;  // the first row
  int64_t pitch;        // bytes from one row to the next (may be negative)
  int32_t width, height;
  int32_t left, top;    // the bitmap's top-left relative to the glyph's origin (top up)
  bool mono;            // one bit a pixel (most significant first), else one byte of coverage
};

// Renders a glyph of the open face with its origin moved right by shiftX and down by
// shiftY (26.6, 0..63 each); mono renders two-level glyphs hinted to whole pixels. The
// bitmap lives until the next call. False when the glyph cannot be rendered.
bool renderGlyph(uint32_t glyph, int32_t shiftX, int32_t shiftY, bool mono, GlyphBitmap& bitmap) noexcept;

// harfbuzz_glue.cpp: shapes one line of code points in the face of file at em (26.6)
// and reports each glyph in visual order, left to right, with its origin relative to the
// line's start (x right, y up, 26.6). sink returns false to stop. False when the face
// cannot be loaded or memory runs out.
struct ShapedGlyph {
  uint32_t glyph;
  int64_t x, y;
};
using GlyphSink = bool (*)(void* context, const ShapedGlyph& glyph) noexcept;
bool shapeLine(const FontFile& file, int64_t em, const uint32_t* codePoints, size_t count, GlyphSink sink,
               void* context) noexcept;

}  // namespace rvl::imaging::text
