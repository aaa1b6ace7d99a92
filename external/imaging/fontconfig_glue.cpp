// fontconfig behind the text call: the installed face that best matches a request.
#include <fontconfig/fontconfig.h>

#include <cstring>

#include "external/imaging/text_glue.h"

namespace rvl::imaging::text {

namespace {

// The configuration is loaded once (the font list comes from fontconfig's caches) and
// released when the process ends or the library is unloaded. It is our own, never the
// process's current one, so a host that uses fontconfig itself keeps its state.
struct Configuration {
  FcConfig* config = FcInitLoadConfigAndFonts();
  Configuration() = default;
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  ~Configuration() {
    if (config) FcConfigDestroy(config);
  }
};

FcConfig* configuration() {
  static Configuration instance;
  return instance.config;
}

}  // namespace

bool findFont(const FontRequest& request, FontFile& file) noexcept {
  FcConfig* config = configuration();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const char* family = request.family && *request.family ? request.family : "sans-serif";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (request.pixelSize > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  bool found = false;
  if (FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      FcChar8* path = nullptr;
      int index = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
          std::strlen(reinterpret_cast<const char*>(path)) < sizeof file.path) {
        std::strcpy(file.path, reinterpret_cast<const char*>(path));
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        file.index = index;
        found = true;
      }
      FcPatternDestroy(match);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace rvl::imaging::text
