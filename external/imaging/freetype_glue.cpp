// FreeType behind the text call: one open face, sized and rendered glyph by glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "external/imaging/text_glue.h"

namespace rvl::imaging::text {

namespace {

// The library and the face last asked for, kept for the life of the process (opening a
// face reads its file's tables).
struct FaceCache {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  char path[sizeof(FontFile::path)] = {};
  // -1 marks an empty cache; a face is reused only when it is open and both index and path match.
  int32_t index = -1;
};

FaceCache& cache() {
  // Allocated once and never freed, so the library and the last face stay open until the process
  // ends.
  static FaceCache* instance = new FaceCache;
  return *instance;
}

FT_Face faceFor(const FontFile& file) {
  FaceCache& c = cache();
  // The library starts on first use; after a failure it is reset to null, so the next call tries
  // again.
  if (!c.library && FT_Init_FreeType(&c.library) != 0) {
    c.library = nullptr;
    return nullptr;
  }
  if (c.face && c.index == file.index && std::strcmp(c.path, file.path) == 0) return c.face;
  // The old face is closed and the cache cleared before opening, so a failed open leaves no face,
  // and renderGlyph then refuses to draw.
  if (c.face) FT_Done_Face(c.face);
  c.face = nullptr;
  c.index = -1;
  FT_Face face = nullptr;
  if (FT_New_Face(c.library, file.path, file.index, &face) != 0) return nullptr;
  // A face with only fixed bitmap sizes cannot take an arbitrary pixel size, so it is closed and
  // refused.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  c.face = face;
  c.index = file.index;
  std::strcpy(c.path, file.path);
  return face;
}

}  // namespace

bool openFace(const FontFile& file, int32_t pixels, FaceMetrics& metrics) noexcept {
  FT_Face face = faceFor(file);
  if (!face || pixels == 0) return false;
  FT_Size_RequestRec request{};
  // A positive size asks for an em of that many pixels, a negative one for a cell height of
  // −pixels; zero was refused above.
  request.type = pixels > 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_CELL;
  // Widened before negating so INT32_MIN cannot overflow, then put in 26.6 fixed point: 12 pixels
  // becomes 768.
  const FT_Long size = FT_Long(pixels > 0 ? pixels : -int64_t(pixels)) * 64;
  request.width = size;
  request.height = size;
  if (FT_Request_Size(face, &request) != 0) return false;
  const FT_Size_Metrics& m = face->size->metrics;
  metrics.ascender = m.ascender;
  metrics.descender = m.descender;
  metrics.lineHeight = m.height;
  // The em in 26.6 pixels, found by scaling the face's units per em by its horizontal scale.
  metrics.em = FT_MulFix(face->units_per_EM, m.x_scale);
  return metrics.em > 0;
}

bool renderGlyph(uint32_t glyph, int32_t shiftX, int32_t shiftY, bool mono, GlyphBitmap& bitmap) noexcept {
  // Draws with the face and size that openFace left in the cache, so openFace must succeed first.
  FT_Face face = cache().face;
  if (!face) return false;
  // Only the fractional part of each shift (in 1/64 pixel) moves the outline, so shiftX 100 gives
  // 36; y is negated because the outline's y runs up.
  FT_Vector delta{shiftX & 63, -(shiftY & 63)};
  FT_Set_Transform(face, nullptr, &delta);
  const FT_Int32 load = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
  if (FT_Load_Glyph(face, glyph, load) != 0) return false;
  if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& b = face->glyph->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO && b.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  // Only one-bit and 256-level grey bitmaps are passed on, so the caller can read either kind.
  if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.num_grays != 256) return false;
  // Points into FreeType's glyph slot, which the next glyph load or face change overwrites.
  bitmap.rows = b.buffer;
  bitmap.pitch = b.pitch;
  bitmap.width = int32_t(b.width);
  bitmap.height = int32_t(b.rows);
  bitmap.left = face->glyph->bitmap_left;
  bitmap.top = face->glyph->bitmap_top;
  bitmap.mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
  return true;
}

}  // namespace rvl::imaging::text
