/*
 * Answers the font dialog without a user. chooseFont checks the request, then lets a test hook
 * answer or fills the record with configuredFont, and stores the outcome's extended error for
 * fontDialogError. configuredFont takes a font set by a test, else parses RAVELIN_FONT with
 * fontconfig, else builds the default face at 12 points. One mutex-guarded state holds the hook,
 * the configured font and the last error.
 */
#include "platform/font_dialog.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace rvl::platform {

namespace {

constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr double kDefaultPoints = 12.0;
constexpr double kPixelsPerPoint = 96.0 / 72.0;  // the desktop's 96 pixels per inch

struct DialogState {
  std::mutex lock;
  testing::FontDialogHook hook = nullptr;
  bool haveConfigured = false;
  LogFont configured{};
  uint32_t lastError = 0;
};

DialogState& dialog() {
  static DialogState* instance = new DialogState;
  return *instance;
}

void setFace(LogFont& font, const char* face) {
  std::memset(font.faceName, 0, sizeof font.faceName);
  // The array is zeroed and at most 31 bytes are copied, so the face name always ends in a zero
  // byte, even for a longer family.
  std::strncpy(font.faceName, face, sizeof font.faceName - 1);
}

LogFont defaultFont() {
  LogFont font{};
  // A negative height is a character height. 12 points times 96/72 is 16, so the default height is
  // -16.
  font.height = -static_cast<int32_t>(std::lround(kDefaultPoints * kPixelsPerPoint));
  font.weight = 400;
  setFace(font, kDefaultFace);
  return font;
}

// The record a fontconfig pattern describes; false when it names no family.
bool fontFromPattern(const char* text, LogFont& font) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(text));
  if (!pattern) return false;
  FcChar8* family = nullptr;
  bool ok = FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family && *family;
  if (ok) {
    font = defaultFont();
    setFace(font, reinterpret_cast<const char*>(family));
    double size = 0;
    // A pixel size wins over a point size, and sizes outside (0, 10000) leave the default height.
    // For example, size 14 in points gives -lround(18.67) = -19.
    if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &size) == FcResultMatch && size > 0 && size < 10000)
      font.height = -static_cast<int32_t>(std::lround(size));
    else if (FcPatternGetDouble(pattern, FC_SIZE, 0, &size) == FcResultMatch && size > 0 && size < 10000)
      font.height = -static_cast<int32_t>(std::lround(size * kPixelsPerPoint));
    int value = 0;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &value) == FcResultMatch)
      font.weight = FcWeightToOpenType(value);
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &value) == FcResultMatch)
      font.italic = value != FC_SLANT_ROMAN ? 1 : 0;
  }
  FcPatternDestroy(pattern);
  return ok;
}

}  // namespace

LogFont configuredFont() noexcept {
  DialogState& d = dialog();
  {
    std::lock_guard<std::mutex> hold(d.lock);
    // A test's font ends the search. The lock is released before the environment is read.
    if (d.haveConfigured) return d.configured;
  }
  LogFont font{};
  const char* pattern = std::getenv("RAVELIN_FONT");
  // An unset or empty RAVELIN_FONT, or one naming no family, falls through to the default.
  if (pattern && *pattern && fontFromPattern(pattern, font)) return font;
  return defaultFont();
}

int32_t chooseFont(FontDialogRequest& request) noexcept {
  DialogState& d = dialog();
  testing::FontDialogHook hook;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    // The hook is copied under the lock and called outside it, so the hook may call the other
    // functions of this state without deadlock.
    hook = d.hook;
  }
  uint32_t error = 0;
  int32_t result = 0;
  if (!request.font || request.structSize != sizeof(LogFont)) {
    error = kFontErrInitialization;
  } else if (hook) {
    result = hook(request, error);
    // A hook that chose a font leaves no error, whatever it wrote into extendedError.
    if (result) error = 0;
  } else {
    *request.font = configuredFont();
    result = 1;
  }
  // Every call, successes included, overwrites the last error, so it is 0 after a success.
  std::lock_guard<std::mutex> hold(d.lock);
  d.lastError = error;
  return result;
}

uint32_t fontDialogError() noexcept {
  DialogState& d = dialog();
  std::lock_guard<std::mutex> hold(d.lock);
  return d.lastError;
}

namespace testing {

void setFontDialogHook(FontDialogHook hook) {
  DialogState& d = dialog();
  std::lock_guard<std::mutex> hold(d.lock);
  d.hook = hook;
}

void setConfiguredFont(const LogFont* font) {
  DialogState& d = dialog();
  std::lock_guard<std::mutex> hold(d.lock);
  d.haveConfigured = font != nullptr;
  d.configured = font ? *font : LogFont{};
}

}  // namespace testing

}  // namespace rvl::platform
