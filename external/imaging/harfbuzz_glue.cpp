// HarfBuzz behind the text call: a line cut into runs of one script and direction, each
// run shaped, the runs laid out in visual order.
//
// The ordering is a two-level reading of the bidirectional rules: the line's direction
// is that of its first letter of a script with a direction (left to right when there is
// none); decimal digits run left to right; spaces and punctuation between two runs of
// one direction take it, elsewhere the line's. Runs against the line's direction keep
// their order among themselves.
#include <hb.h>

#include <cstring>
#include <vector>

#include "external/imaging/text_glue.h"

namespace rvl::imaging::text {

namespace {

// The face and font last asked for, kept for the life of the process.
struct FontCache {
  hb_font_t* font = nullptr;
  char path[sizeof(FontFile::path)] = {};
  int32_t index = -1;
};

FontCache& cache() {
  static FontCache* instance = new FontCache;
  return *instance;
}

hb_font_t* fontFor(const FontFile& file) {
  FontCache& c = cache();
  if (c.font && c.index == file.index && std::strcmp(c.path, file.path) == 0) return c.font;
  if (c.font) hb_font_destroy(c.font);
  c.font = nullptr;
  c.index = -1;
  hb_blob_t* blob = hb_blob_create_from_file(file.path);
  hb_face_t* face = hb_face_create(blob, unsigned(file.index));
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return nullptr;
  }
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  if (!font || font == hb_font_get_empty()) return nullptr;
  c.font = font;
  c.index = file.index;
  std::strcpy(c.path, file.path);
  return font;
}

struct Run {
  size_t start, end;
  hb_script_t script;
  bool rtl;
};

bool isStrong(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}
bool isRtl(hb_script_t script) { return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL; }

// The runs of a line in logical order, and whether the line reads right to left.
bool splitRuns(const uint32_t* cp, size_t count, std::vector<Run>& runs) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  // Each character's script and direction; 0 direction for the neutral ones.
  std::vector<hb_script_t> script(count);
  std::vector<int8_t> dir(count);  // 1 left to right, -1 right to left, 0 neutral
  bool lineRtl = false, lineKnown = false;
  for (size_t i = 0; i < count; ++i) {
    const hb_script_t s = hb_unicode_script(unicode, cp[i]);
    if (isStrong(s)) {
      script[i] = s;
      dir[i] = isRtl(s) ? -1 : 1;
      if (!lineKnown) lineRtl = dir[i] < 0, lineKnown = true;
    } else if (hb_unicode_general_category(unicode, cp[i]) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) {
      script[i] = HB_SCRIPT_COMMON;
      dir[i] = 1;
    } else {
      script[i] = HB_SCRIPT_COMMON;
      dir[i] = 0;
    }
  }
  const int8_t lineDir = lineRtl ? -1 : 1;
  // Neutrals: a stretch takes the direction (and script) of its neighbours when both
  // agree, else the line's.
  for (size_t i = 0; i < count;) {
    if (dir[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < count && dir[j] == 0) ++j;
    const int8_t before = i > 0 ? dir[i - 1] : lineDir, after = j < count ? dir[j] : lineDir;
    const int8_t resolved = before == after ? before : lineDir;
    hb_script_t s = HB_SCRIPT_COMMON;
    if (i > 0 && dir[i - 1] == resolved) s = script[i - 1];
    else if (j < count && dir[j] == resolved) s = script[j];
    for (size_t k = i; k < j; ++k) script[k] = s, dir[k] = resolved;
    i = j;
  }
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    while (j < count && script[j] == script[i] && dir[j] == dir[i]) ++j;
    runs.push_back({i, j, script[i], dir[i] < 0});
    i = j;
  }
  return lineRtl;
}

// Run indexes in visual order, left to right.
void visualOrder(const std::vector<Run>& runs, bool lineRtl, std::vector<size_t>& order) {
  const size_t n = runs.size();
  if (!lineRtl) {
    for (size_t i = 0; i < n;) {
      if (!runs[i].rtl) {
        order.push_back(i++);
        continue;
      }
      size_t j = i;
      while (j < n && runs[j].rtl) ++j;
      for (size_t k = j; k > i; --k) order.push_back(k - 1);
      i = j;
    }
    return;
  }
  for (size_t i = n; i > 0;) {
    if (runs[i - 1].rtl) {
      order.push_back(--i);
      continue;
    }
    size_t j = i;
    while (j > 0 && !runs[j - 1].rtl) --j;
    for (size_t k = j; k < i; ++k) order.push_back(k);
    i = j;
  }
}

}  // namespace

bool shapeLine(const FontFile& file, int64_t em, const uint32_t* codePoints, size_t count, GlyphSink sink,
               void* context) noexcept {
  if (count == 0) return true;
  hb_font_t* font = fontFor(file);
  if (!font || em <= 0 || em > (int64_t(1) << 24) || count > (size_t(1) << 28)) return false;
  hb_font_set_scale(font, int(em), int(em));
  hb_buffer_t* buffer = hb_buffer_create();
  if (!hb_buffer_allocation_successful(buffer)) return false;
  bool ok = true;
  try {
    std::vector<Run> runs;
    std::vector<size_t> order;
    const bool lineRtl = splitRuns(codePoints, count, runs);
    visualOrder(runs, lineRtl, order);
    int64_t pen = 0;
    for (size_t r : order) {
      const Run& run = runs[r];
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf32(buffer, codePoints, int(count), unsigned(run.start), int(run.end - run.start));
      hb_buffer_set_direction(buffer, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_set_script(buffer, run.script);
      hb_buffer_set_language(buffer, hb_language_get_default());
      hb_shape(font, buffer, nullptr, 0);
      if (!hb_buffer_allocation_successful(buffer)) {
        ok = false;
        break;
      }
      unsigned glyphs = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &glyphs);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
      bool more = true;
      for (unsigned g = 0; g < glyphs && more; ++g) {
        more = sink(context, ShapedGlyph{info[g].codepoint, pen + pos[g].x_offset, pos[g].y_offset});
        pen += pos[g].x_advance;
      }
      if (!more) break;
    }
  } catch (...) {
    ok = false;
  }
  hb_buffer_destroy(buffer);
  return ok;
}

}  // namespace rvl::imaging::text
