// The tone family: each call builds one 256-entry table (or takes the caller's), then
// maps the chosen channels through it row by row.
#include "external/imaging/tone.h"

#include <cmath>
#include <numbers>

#include "external/imaging/image_view.h"

namespace rvl::imaging {

namespace {

// The tone calls accept both packed formats; pictureView checks each call's picture against this
// set.
constexpr PixelSizes kColourFormats = kRGB24 | kRGBA32;

// Lets applyTables drop a table that maps every byte to itself, so a call whose table changes
// nothing makes no pass over its channel.
bool isIdentity(const uint8_t* table) {
  for (uint32_t v = 0; v < 256; ++v)
    if (table[v] != v) return false;
  return true;
}

// ---- kernels: the view already valid ----

// Channel c of every pixel through tables[c], for each non-null table.
template <int kBytes>
void tablesKernel(ImageView image, const uint8_t* const tables[4]) {
  // Rows are reached through image.row(y), so each row starts at its pitch and any padding past
  // width × kBytes is never touched.
  for (int64_t y = 0; y < image.height; ++y) {
    uint8_t* const row = image.row(y);
    for (int c = 0; c < kBytes; ++c) {
      const uint8_t* const table = tables[c];
      if (!table) continue;
      uint8_t* p = row + c;
      // Indexing by a byte always stays inside the 256-entry table, and each byte is read once
      // before it is written, so in-place mapping is exact.
      for (int64_t x = 0; x < image.width; ++x, p += kBytes) *p = table[*p];
    }
  }
}

// Tables that change nothing are left out; tables past the picture's channels are not
// read.
void applyTables(ImageView image, const uint8_t* const tables[4]) {
  const uint8_t* used[4] = {};
  bool any = false;
  // Stopping at bytesPerPixel keeps table 3 unread for RGB24; used stays null for every other
  // channel, and tablesKernel skips null entries.
  for (int64_t c = 0; c < image.bytesPerPixel && c < 4; ++c)
    if (tables[c] && !isIdentity(tables[c])) {
      used[c] = tables[c];
      any = true;
    }
  if (!any) return;
  // Only 3 or 4 reaches here, since every caller validated the view against RGB24 or RGBA32 first.
  if (image.bytesPerPixel == 3)
    tablesKernel<3>(image, used);
  else
    tablesKernel<4>(image, used);
}

// One table on the channels of a mask (bit c: channel c).
void applyTable(ImageView image, const uint8_t* table, uint32_t channels) {
  const uint8_t* tables[4] = {};
  // Only bits 0..3 are looked at; a bit for alpha on an RGB24 picture is dropped later by
  // applyTables.
  for (int c = 0; c < 4; ++c)
    if ((channels >> c) & 1u) tables[c] = table;
  applyTables(image, tables);
}

// The view of a tone call's picture; false when it is not a valid RGB24 or RGBA32 view.
bool pictureView(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t pitch, ImageView& view) {
  view = imageView(image, width, height, pitch, bytesPerPixel);
  return validView(view, kColourFormats);
}

}  // namespace

uint8_t toneByte(double value) {
  // The negated test sends NaN as well as zero and negatives to 0. Halves round up: 127.5 becomes
  // floor(128.0) = 128.
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<uint8_t>(std::floor(value + 0.5));
}

// ---- the calls: build the view, check the arguments, build the table, apply it ----

uint32_t IS3AdjustBrightnessContrast(uint8_t* image, uint32_t width, uint32_t height,
                                     uint32_t bytesPerPixel, uint32_t pitch, double brightness,
                                     double contrast, uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || std::isnan(brightness) ||
      std::isnan(contrast))
    return badArgument();
  // The NaN check has to come first: fmax(NaN, -1) returns -1, so clamping would silently turn NaN
  // into a valid strength.
  brightness = std::fmin(std::fmax(brightness, -1.0), 1.0);
  contrast = std::fmin(std::fmax(contrast, -1.0), 1.0);
  // The slope of the contrast line through mid-grey: 0 at -1, 1 at 0, vertical at 1.
  const double slope = std::tan((contrast + 1.0) * (std::numbers::pi / 4.0));
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) {
    double x = v / 255.0;
    // Negative brightness scales towards black and positive moves towards white: brightness -0.5
    // takes 255 to 0.5, and brightness 0.5 takes 0 to 0.5.
    x = brightness < 0.0 ? x * (1.0 + brightness) : x + (1.0 - x) * brightness;
    // At contrast 1 the slope is huge, so bytes below mid-grey go to 0 and those above to 255;
    // toneByte does the clamping.
    x = (x - 0.5) * slope + 0.5;
    table[v] = toneByte(x * 255.0);
  }
  // Mask 7 selects red, green and blue, so alpha is kept.
  applyTable(view, table, 7);
  return 1;
}

uint32_t IS3AdjustGamma(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                        uint32_t pitch, double gamma, uint32_t mode) {
  (void)mode;
  ImageView view;
  // !(gamma > 0) rejects NaN, zero and negatives; isfinite then rejects +infinity.
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || !(gamma > 0.0) ||
      !std::isfinite(gamma))
    return badArgument();
  const double exponent = 1.0 / gamma;
  uint8_t table[256];
  table[0] = 0;
  // For example, gamma 2: v = 64 gives 255 × sqrt(64 / 255) ≈ 127.75, which rounds to 128.
  for (int v = 1; v < 256; ++v) table[v] = toneByte(255.0 * std::pow(v / 255.0, exponent));
  applyTable(view, table, 7);
  return 1;
}

uint32_t IS40_ApplyLUTsToImage(uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t bytesPerPixel, uint32_t pitch, const uint8_t* table0,
                               const uint8_t* table1, const uint8_t* table2, const uint8_t* table3,
                               uint32_t mode) {
  (void)mode;
  ImageView view;
  // mode is ignored; only the view is checked, and any null table leaves its channel unchanged.
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view)) return badArgument();
  const uint8_t* const tables[4] = {table0, table1, table2, table3};
  applyTables(view, tables);
  return 1;
}

uint32_t ISE3ThresholdFilter(uint8_t* image, uint32_t width, uint32_t height,
                             uint32_t bytesPerPixel, uint32_t pitch, int32_t low, int32_t high,
                             uint32_t channelMask) {
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15)
    return badArgument();
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v)
    table[v] = v < low ? 0 : v > high ? 255 : static_cast<uint8_t>(v);
  // toneChannels turns mask 0 into 7 and removes the alpha bit for RGB24.
  applyTable(view, table, toneChannels(channelMask, bytesPerPixel));
  return 1;
}

uint32_t ISE3InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                         uint32_t pitch, uint32_t mode) {
  (void)mode;
  // Forwarding mask 7 inverts the colour channels and keeps alpha, and it always passes the mask
  // check.
  return ISE40_InvertImage(image, width, height, bytesPerPixel, pitch, 7);
}

uint32_t ISE40_InvertImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t channelMask) {
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15)
    return badArgument();
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(255 - v);
  applyTable(view, table, toneChannels(channelMask, bytesPerPixel));
  return 1;
}

uint32_t ISE3PosterizeRGB(uint8_t* rgb, uint32_t width, uint32_t height, uint32_t pitch,
                          uint32_t mode) {
  (void)mode;
  const ImageView view = imageView(rgb, width, height, pitch, 3);
  if (!validView(view, kRGB24)) return badArgument();
  uint8_t table[256];
  // For example, v = 100 gives 1 × 85 = 85, and v = 200 gives 3 × 85 = 255.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>((v >> 6) * 85);
  applyTable(view, table, 7);
  return 1;
}

uint32_t ISE3SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, uint32_t mode) {
  (void)mode;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view)) return badArgument();
  uint8_t table[256];
  // The table rises to 127 and then falls again: 128 becomes 127, and 200 becomes 55.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v >= 128 ? 255 - v : v);
  applyTable(view, table, 7);
  return 1;
}

}  // namespace rvl::imaging
