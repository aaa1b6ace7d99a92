// effects-gallery: every effect of the catalogue on one test picture, a labelled thumbnail
// each, on one contact sheet.
//
//   effects-gallery [--picture FILE] [--out FILE] [--tile N] [--columns N]
//   effects-gallery --write-picture FILE [--size WxH]
//
// The first form loads the picture (data/effects-gallery.png by default), runs every
// effect of the registry on it with the middle slider positions (500), no flags or
// styles and a fixed seed, and writes the sheet (docs/effects.png by default). A later
// family of effects appears by joining the registry alone. The second form writes the
// test picture itself: edges, gradients, skin-like tones, fine detail and a transparent
// region.
//
// Sheet layout: a title line, then tiles in rows of --columns (8), left to right. A tile
// is the thumbnail (--tile pixels wide, 128 by default, high in the picture's proportion,
// over a checkerboard where the result is transparent) above two lines of label. The
// program prints the layout as one line, "tiles N columns C thumbnail WxH first X,Y step
// SX,SY", then one line per effect with its time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bitmap_font.h"
#include "effects/effect_registry.h"
#include "effects/effects_generators.h"
#include "ravelin.h"

namespace {

constexpr int kGap = 8;                                         // between tiles and around the sheet
constexpr int kLineHeight = gallery::kGlyphHeight + 3;          // a label line
constexpr int kLabelHeight = 2 * kLineHeight + 2;               // two lines under the thumbnail
constexpr int kTitleHeight = gallery::kGlyphHeight + 2 * kGap;  // the title line and its gaps
constexpr uint8_t kBackground[3] = {244, 244, 240};
constexpr uint8_t kInk[3] = {32, 32, 40};
constexpr int kChecker = 6;  // checkerboard squares under the thumbnails

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint8_t* at(int x, int y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
  const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

Picture blank(int width, int height) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    std::memcpy(&p.rgba[i], kBackground, 3);
    p.rgba[i + 3] = 255;
  }
  return p;
}

uint8_t byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// --- the test picture ---

// Four quarters: a transparent region fading in over a hue sweep (top left), gradients of
// hue and brightness (top right), a face-like oval of skin tones on dark hair (bottom
// left), and fine detail: rings that close in towards one corner, beside hard-edged
// checks cut by a diagonal (bottom right).
Picture testPicture(int w, int h) {
  Picture p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
  auto hue = [](double t, double light, uint8_t* out) {
    for (int c = 0; c < 3; ++c) {
      const double v = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * (t - c / 3.0));
      out[c] = byte(255 * light * v);
    }
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* o = p.at(x, y);
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      o[3] = 255;
      if (v < 0.5 && u < 0.4) {
        hue(u * 2.5, 1.0, o);
        const double fade = std::clamp((u / 0.4) * 1.4 - 0.2, 0.0, 1.0) * std::clamp((v / 0.5) * 1.4 - 0.2, 0.0, 1.0);
        o[3] = byte(255 * fade);
      } else if (v < 0.5) {
        hue((u - 0.4) / 0.6, 1.0 - v * 1.6, o);
      } else if (u < 0.5) {
        const double dx = (u - 0.25) / 0.17, dy = (v - 0.75) / 0.22;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 1) {
          const double shade = 1.0 - 0.25 * r * r + 0.08 * dx;
          o[0] = byte(230 * shade);
          o[1] = byte(178 * shade);
          o[2] = byte(146 * shade);
        } else {
          o[0] = byte(70 + 20 * std::sin(y * 0.7));
          o[1] = byte(45 + 12 * std::sin(y * 0.7));
          o[2] = 30;
        }
      } else if (u < 0.75) {
        const double dx = x - 0.5 * w, dy = y - 0.5 * h;
        o[0] = o[1] = o[2] = byte(127.5 + 127.5 * std::cos((dx * dx + dy * dy) * 0.02));
      } else {
        const bool check = ((x / 6) + (y / 6)) % 2 == 0;
        const bool above = (x - 0.75 * w) * 0.8 > (y - 0.5 * h);
        const uint8_t value = check != above ? 250 : 12;
        o[0] = value;
        o[1] = above ? value : uint8_t(value / 2);
        o[2] = value;
      }
    }
  return p;
}

// --- running the effects ---

// A fresh page of the picture's size with the picture in layer 2, the current layer, and
// both 32-bit working buffers filled from it.
void freshPage(const Picture& picture) {
  RVL_DeleteImage();
  RVL_CreateImage(nullptr, picture.width, picture.height, 8, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, picture.width, picture.height);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  RVL_LoadRGBA32(picture.rgba.data(), picture.width * 4, 0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
}

// The example effect script an effect that loads one is shown with: by the family name
// its catalogue name ends in ("Backgrounds Nature", "Texturize Bump Material", ...).
std::string scriptFor(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kScripts[] = {
      {"Material", "material_marble.fxs"}, {"Nature", "nature_clouds.fxs"},
      {"Surface", "surface_canvas.fxs"},   {"Other", "other_tartan.fxs"},
      {"Utility", "utility_check.fxs"},    {"Pattern Explorer", "other_tartan.fxs"}};
  for (const auto& [ending, file] : kScripts)
    if (name.ends_with(ending)) return std::string(RAVELIN_SOURCE_DIR "/data/fxscripts/") + std::string(file);
  return {};
}

Picture runEffect(const Picture& picture, const char* name) {
  freshPage(picture);
  RVL_SetRandomSeed(2026);
  const std::string script = scriptFor(name);
  // The generators draw in white unless style 1 asks for the host's colour.
  const bool generator = std::any_of(rvl::kGeneratorEffects.begin(), rvl::kGeneratorEffects.end(),
                                     [&](const rvl::Effect& e) { return e.name == std::string_view(name); });
  RVL_IPLImageProcess(0, name, 2026, 500, 500, 500, 500, 500, 500, generator ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 200,
                      120, 40, script.c_str());
  Picture result{picture.width, picture.height, std::vector<uint8_t>(picture.rgba.size())};
  RVL_GetRGBA32Layer(result.rgba.data(), picture.width * 4, 2);
  return result;
}

// --- the sheet ---

// The picture fitted to thumbW × thumbH at (left, top) of the sheet, each thumbnail pixel
// the mean of the picture's pixels its square covers (the nearest one when enlarging),
// over a checkerboard by its alpha.
void drawThumbnail(Picture& sheet, const Picture& p, int left, int top, int thumbW, int thumbH) {
  for (int ty = 0; ty < thumbH; ++ty)
    for (int tx = 0; tx < thumbW; ++tx) {
      const int x0 = tx * p.width / thumbW, x1 = std::max(x0 + 1, (tx + 1) * p.width / thumbW);
      const int y0 = ty * p.height / thumbH, y1 = std::max(y0 + 1, (ty + 1) * p.height / thumbH);
      double sum[3] = {0, 0, 0}, alpha = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const uint8_t* s = p.at(x, y);
          for (int c = 0; c < 3; ++c) sum[c] += s[c] * (s[3] / 255.0);
          alpha += s[3] / 255.0;
        }
      const double n = double(x1 - x0) * (y1 - y0);
      const uint8_t under = ((tx / kChecker) + (ty / kChecker)) % 2 ? 200 : 255;
      uint8_t* o = sheet.at(left + tx, top + ty);
      for (int c = 0; c < 3; ++c) o[c] = byte(sum[c] / n + under * (1 - alpha / n));
    }
}

// The label in up to two lines of the tile's width, broken between words, cut with ".."
// when it does not fit.
void drawLabel(Picture& sheet, std::string_view name, int left, int top, int width) {
  const size_t perLine = size_t(std::max(1, (width + 1) / gallery::kAdvance));
  std::string lines[2];
  std::string_view rest = name;
  for (std::string& line : lines) {
    if (rest.size() <= perLine) {
      line = rest;
      rest = {};
      break;
    }
    size_t cut = rest.substr(0, perLine + 1).rfind(' ');
    if (cut == std::string_view::npos || cut == 0) cut = perLine;
    line = rest.substr(0, cut);
    rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
  }
  if (!rest.empty()) lines[1] = lines[1].substr(0, perLine >= 2 ? perLine - 2 : 0) + "..";
  for (int i = 0; i < 2; ++i)
    gallery::drawText(sheet.rgba.data(), sheet.width, sheet.height, left, top + 2 + i * kLineHeight, lines[i], kInk);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: effects-gallery [--picture FILE] [--out FILE] [--tile N] [--columns N]\n"
               "       effects-gallery --write-picture FILE [--size WxH]\n");
  std::exit(2);
}

int number(const char* text, int low, int high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < low || v > high) usage();
  return int(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::string picturePath = RAVELIN_SOURCE_DIR "/data/effects-gallery.png";
  std::string outPath = RAVELIN_SOURCE_DIR "/docs/effects.png";
  std::string writePath;
  int thumbW = 128, columns = 8, pictureW = 240, pictureH = 180;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) usage();
    if (a == "--picture") {
      picturePath = argv[++i];
    } else if (a == "--out") {
      outPath = argv[++i];
    } else if (a == "--tile") {
      thumbW = number(argv[++i], 32, 1024);
    } else if (a == "--columns") {
      columns = number(argv[++i], 1, 64);
    } else if (a == "--write-picture") {
      writePath = argv[++i];
    } else if (a == "--size") {
      if (std::sscanf(argv[++i], "%dx%d", &pictureW, &pictureH) != 2 || pictureW < 8 || pictureH < 8 ||
          pictureW > 4096 || pictureH > 4096)
        usage();
    } else {
      usage();
    }
  }

  if (!writePath.empty()) {
    const Picture p = testPicture(pictureW, pictureH);
    if (!RVL_WriteToFileRGBA32(p.rgba.data(), p.width, p.height, writePath.c_str(), ".png", 96)) {
      std::fprintf(stderr, "effects-gallery: cannot write %s\n", writePath.c_str());
      return 1;
    }
    return 0;
  }

  if (!RVL_ReadFromFile(picturePath.c_str())) {
    std::fprintf(stderr, "effects-gallery: cannot read %s\n", picturePath.c_str());
    return 1;
  }
  Picture picture{RVL_GetNewRGBAWidth(), RVL_GetNewRGBAHeight(), {}};
  picture.rgba.resize(size_t(picture.width) * size_t(picture.height) * 4);
  RVL_GetNewRGBA32(picture.rgba.data());
  RVL_DeleteNewRGBA();
  RVL_IPLInit(0);

  const auto effects = rvl::allEffects();
  const int count = int(effects.size());
  const int thumbH = std::clamp(int(std::lround(double(thumbW) * picture.height / picture.width)), 8, 2 * thumbW);
  const int stepX = thumbW + kGap, stepY = thumbH + kLabelHeight + kGap;
  const int rows = (count + columns - 1) / columns;
  Picture sheet = blank(kGap + columns * stepX, kTitleHeight + rows * stepY);
  const std::string title = "ravelin: " + std::to_string(count) + " effects, sliders at 500";
  gallery::drawText(sheet.rgba.data(), sheet.width, sheet.height, kGap, kGap, title, kInk);
  std::printf("tiles %d columns %d thumbnail %dx%d first %d,%d step %d,%d\n", count, columns, thumbW, thumbH, kGap,
              kTitleHeight, stepX, stepY);

  for (int i = 0; i < count; ++i) {
    const std::string name(effects[size_t(i)].name);
    const auto started = std::chrono::steady_clock::now();
    const Picture result = runEffect(picture, name.c_str());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%-40s %8.1f ms\n", name.c_str(), ms);
    const int left = kGap + (i % columns) * stepX, top = kTitleHeight + (i / columns) * stepY;
    drawThumbnail(sheet, result, left, top, thumbW, thumbH);
    drawLabel(sheet, name, left, top + thumbH, thumbW);
  }
  RVL_DeleteImage();

  // The sheet is opaque: written as RGB24, a quarter smaller.
  std::vector<uint8_t> rgb;
  rgb.reserve(sheet.rgba.size() / 4 * 3);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) rgb.insert(rgb.end(), &sheet.rgba[i], &sheet.rgba[i] + 3);
  if (!RVL_WriteToFileRGB24(rgb.data(), sheet.width, sheet.height, outPath.c_str(), ".png", 96)) {
    std::fprintf(stderr, "effects-gallery: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
