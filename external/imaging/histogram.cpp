// The histogram family: one pass counts brightness or channel values, the tables built
// from the counts then go through IS40_ApplyLUTsToImage.
#include <algorithm>
#include <cmath>

#include "external/imaging/image_view.h"
#include "external/imaging/tone.h"

namespace rvl::imaging {

namespace {

constexpr PixelSizes kColourFormats = kRGB24 | kRGBA32;

using Histogram = uint64_t[256];

// ---- kernels: the view already valid ----

template <int kBytes>
void brightnessCounts(ConstImageView image, Histogram& counts) {
  // Only the first three bytes of a pixel are read; with kBytes 4 the stride steps over alpha.
  for (int64_t y = 0; y < image.height; ++y) {
    const uint8_t* p = image.row(y);
    for (int64_t x = 0; x < image.width; ++x, p += kBytes)
      ++counts[toneBrightness(p[0], p[1], p[2])];
  }
}

void brightnessHistogram(ConstImageView image, Histogram& counts) {
  // The view has already passed pictureView, so anything not 3 bytes per pixel is the 4-byte case.
  if (image.bytesPerPixel == 3)
    brightnessCounts<3>(image, counts);
  else
    brightnessCounts<4>(image, counts);
}

// The histogram of every channel in channels (bit c: channel c).
void channelHistograms(ConstImageView image, uint32_t channels, Histogram (&counts)[4]) {
  // Makes one full pass over the picture for each selected channel. The callers build channels
  // with toneChannels.
  for (int c = 0; c < 4; ++c) {
    if (!((channels >> c) & 1u)) continue;
    for (int64_t y = 0; y < image.height; ++y) {
      const uint8_t* p = image.row(y) + c;
      for (int64_t x = 0; x < image.width; ++x, p += image.bytesPerPixel) ++counts[c][*p];
    }
  }
}

// ---- tables ----

// Histogram equalization into low..high (bytes): value v becomes
// low ± round(|high − low| × (cdf(v) − cdf(first)) / (total − cdf(first))), halves away
// from low, with first the smallest value present; values below it become low. False
// for a histogram of one value: there is nothing to spread.
bool equalizeTable(const Histogram& counts, uint64_t total, int32_t low, int32_t high,
                   uint8_t* table) {
  // first stops at 255, so an empty histogram gives atFirst 0, spread 0 and false.
  int first = 0;
  while (first < 255 && counts[first] == 0) ++first;
  const uint64_t atFirst = counts[first];
  const uint64_t spread = total - atFirst;
  if (spread == 0) return false;
  const bool rising = high >= low;
  // span is at most 255. The 128-bit type keeps 2 × span × below from overflowing when the pixel
  // count is near 2^64.
  const unsigned __int128 span = static_cast<uint32_t>(rising ? high - low : low - high);
  uint64_t cdf = 0;
  for (int v = 0; v < 256; ++v) {
    cdf += counts[v];
    if (v < first) {
      table[v] = static_cast<uint8_t>(low);
      continue;
    }
    const unsigned __int128 below = cdf - atFirst;
    // (2 × span × below + spread) / (2 × spread) rounds span × below / spread half up, and step
    // never exceeds span. Example: 10 pixels at 50 and 30 at 100, low 0, high 255. Then spread is
    // 30, values 50..99 get 0, and 100 gets 15330 / 60 = 255.
    const auto step = static_cast<int32_t>((2 * span * below + spread) /
                                           (2 * static_cast<unsigned __int128>(spread)));
    table[v] = static_cast<uint8_t>(rising ? low + step : low - step);
  }
  return true;
}

// The stretch of lo..hi (lo < hi) onto 0..255: (v − lo) × 255 / (hi − lo), halves up.
void stretchTable(int32_t lo, int32_t hi, uint8_t* table) {
  // Example: lo 10, hi 20, v 15 gives (5 × 510 + 10) / 20 = 128, the half of 127.5 rounded up.
  const int32_t range = hi - lo;
  for (int32_t v = 0; v < 256; ++v)
    table[v] = v <= lo   ? 0
               : v >= hi ? 255
                         : static_cast<uint8_t>(((v - lo) * 510 + range) / (2 * range));
}

bool pictureView(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                 uint32_t pitch, ImageView& view) {
  view = imageView(image, width, height, pitch, bytesPerPixel);
  return validView(view, kColourFormats);
}

int32_t clampByte(int32_t v) { return std::clamp<int32_t>(v, 0, 255); }

// Widened before multiplying so that width × height cannot wrap in 32 bits.
uint64_t pixelCount(ImageView view) { return uint64_t(view.width) * uint64_t(view.height); }

// One table on the channels of a mask, through the table call.
uint32_t applyToChannels(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                         uint32_t pitch, const uint8_t* table, uint32_t channels) {
  // Channels outside the mask keep a null table.
  const uint8_t* t[4] = {};
  for (int c = 0; c < 4; ++c)
    if ((channels >> c) & 1u) t[c] = table;
  return IS40_ApplyLUTsToImage(image, width, height, bytesPerPixel, pitch, t[0], t[1], t[2], t[3],
                               0);
}

}  // namespace

// lo is the first bin where the running count passes floor(total × lowPercent / 100); hi is found
// the same way from the top with highPercent. Example: total 1000, lowPercent 1 gives lowClip 10,
// so lo is the first bin where the count from the bottom exceeds 10.
bool toneStretchBounds(const uint64_t* histogram, size_t bins, uint64_t total, double lowPercent,
                       double highPercent, int32_t& lo, int32_t& hi) {
  // (fmax and fmin drop a NaN: it counts as 0.)
  lowPercent = std::fmin(std::fmax(lowPercent, 0.0), 100.0);
  highPercent = std::fmin(std::fmax(highPercent, 0.0), 100.0);
  const auto clip = [total](double percent) {
    return static_cast<uint64_t>(std::floor(static_cast<double>(total) * percent / 100.0));
  };
  const uint64_t lowClip = clip(lowPercent), highClip = clip(highPercent);
  // These sentinels survive when no bin passes the clip, for instance at 100%, so hi > lo then
  // fails.
  lo = static_cast<int32_t>(bins);
  uint64_t seen = 0;
  for (size_t i = 0; i < bins; ++i) {
    seen += histogram[i];
    if (seen > lowClip) {
      lo = static_cast<int32_t>(i);
      break;
    }
  }
  hi = -1;
  seen = 0;
  for (size_t i = bins; i-- > 0;) {
    seen += histogram[i];
    if (seen > highClip) {
      hi = static_cast<int32_t>(i);
      break;
    }
  }
  // False also for a picture of one value, where lo equals hi.
  return hi > lo;
}

// ---- the calls: build the view, check the arguments, count, build tables, apply ----

uint32_t IS40_BrightnessHistogramEqualizeImage(uint8_t* image, uint32_t width, uint32_t height,
                                               uint32_t bytesPerPixel, uint32_t pitch, int32_t low,
                                               int32_t high, uint32_t channelMask) {
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15)
    return badArgument();
  Histogram counts = {};
  brightnessHistogram(view, counts);
  uint8_t table[256];
  // A one-value picture cannot be equalized: 1 is returned and the pixels are left as they are.
  if (!equalizeTable(counts, pixelCount(view), clampByte(low), clampByte(high), table)) return 1;
  return applyToChannels(image, width, height, bytesPerPixel, pitch, table,
                         toneChannels(channelMask, bytesPerPixel));
}

uint32_t IS40_HistogramEqualizeImage(uint8_t* image, uint32_t width, uint32_t height,
                                     uint32_t bytesPerPixel, uint32_t pitch, int32_t low,
                                     int32_t high, uint32_t channelMask) {
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15)
    return badArgument();
  const uint32_t channels = toneChannels(channelMask, bytesPerPixel);
  Histogram counts[4] = {};
  channelHistograms(view, channels, counts);
  uint8_t tables[4][256];
  const uint8_t* used[4] = {};
  // A channel whose histogram holds a single value keeps a null table.
  for (int c = 0; c < 4; ++c)
    if (((channels >> c) & 1u) &&
        equalizeTable(counts[c], pixelCount(view), clampByte(low), clampByte(high), tables[c]))
      used[c] = tables[c];
  return IS40_ApplyLUTsToImage(image, width, height, bytesPerPixel, pitch, used[0], used[1],
                               used[2], used[3], 0);
}

uint32_t IS40_BrightnessHistogramStretchImage(uint8_t* image, uint32_t width, uint32_t height,
                                              uint32_t bytesPerPixel, uint32_t pitch,
                                              double lowPercent, double highPercent, uint32_t flags,
                                              uint32_t channelMask) {
  (void)flags;
  ImageView view;
  // NaN is refused here, even though toneStretchBounds itself would read it as 0.
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15 ||
      std::isnan(lowPercent) || std::isnan(highPercent))
    return badArgument();
  Histogram counts = {};
  brightnessHistogram(view, counts);
  int32_t lo, hi;
  // With no clipped range wider than one value, the call succeeds without changing the picture.
  if (!toneStretchBounds(counts, 256, pixelCount(view), lowPercent, highPercent, lo, hi)) return 1;
  uint8_t table[256];
  stretchTable(lo, hi, table);
  return applyToChannels(image, width, height, bytesPerPixel, pitch, table,
                         toneChannels(channelMask, bytesPerPixel));
}

uint32_t IS40_HistogramStretchImage(uint8_t* image, uint32_t width, uint32_t height,
                                    uint32_t bytesPerPixel, uint32_t pitch, double lowPercent,
                                    double highPercent, uint32_t flags, uint32_t channelMask) {
  (void)flags;
  ImageView view;
  if (!pictureView(image, width, height, bytesPerPixel, pitch, view) || channelMask > 15 ||
      std::isnan(lowPercent) || std::isnan(highPercent))
    return badArgument();
  const uint32_t channels = toneChannels(channelMask, bytesPerPixel);
  Histogram counts[4] = {};
  channelHistograms(view, channels, counts);
  uint8_t tables[4][256];
  const uint8_t* used[4] = {};
  for (int c = 0; c < 4; ++c) {
    int32_t lo, hi;
    // Each channel gets its own bounds from its own histogram, so the channels are stretched
    // independently.
    if (((channels >> c) & 1u) &&
        toneStretchBounds(counts[c], 256, pixelCount(view), lowPercent, highPercent, lo, hi)) {
      stretchTable(lo, hi, tables[c]);
      used[c] = tables[c];
    }
  }
  return IS40_ApplyLUTsToImage(image, width, height, bytesPerPixel, pitch, used[0], used[1],
                               used[2], used[3], 0);
}

}  // namespace rvl::imaging
