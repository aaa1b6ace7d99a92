// Flood fill, colour-match masks and colour replacement: one distance (the summed squared
// difference of the compared channels), one scanline fill over a work list of runs, and
// two ways of telling which pixels the fill has taken (the new colour itself, or a map).
#include "external/imaging/fill.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "external/imaging/image_view.h"
#include "external/imaging/memory.h"
#include "external/imaging/row_bands.h"

namespace rvl::imaging {

namespace {

constexpr PixelSizes kFillFormats = kGrey8 | kRGB24 | kRGBA32;

// The colour channels of a pixel of bpp bytes.
constexpr int64_t colourChannels(int64_t bpp) { return bpp == 1 ? 1 : 3; }

// Byte n of a packed value.
constexpr uint8_t byteOf(uint32_t packed, int n) { return static_cast<uint8_t>(packed >> (8 * n)); }

// Whether a pixel lies within the tolerance of the reference over the compared channels.
template <int Bpp>
struct Within {
  int32_t reference[4] = {};
  bool compared[4] = {};
  uint32_t tolerance = 0;
  bool operator()(const uint8_t* p) const {
    uint32_t sum = 0;
    for (int c = 0; c < Bpp; ++c) {
      const int32_t d = compared[c] ? int32_t(p[c]) - reference[c] : 0;
      sum += uint32_t(d * d);
    }
    return sum <= tolerance;
  }
};

// The exact test on RGBA32: the compared bytes of the pixel's word equal the reference's.
struct Exact32 {
  uint32_t reference = 0;
  uint32_t bytes = 0;  // 0xff in each compared byte
  bool operator()(const uint8_t* p) const {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return ((word ^ reference) & bytes) == 0;
  }
};

template <int Bpp>
Within<Bpp> within(const uint8_t* reference, const bool compared[4], uint32_t tolerance) {
  Within<Bpp> m;
  for (int c = 0; c < Bpp; ++c) {
    m.reference[c] = reference[c];
    m.compared[c] = compared[c];
  }
  m.tolerance = tolerance;
  return m;
}

Exact32 exact32(const uint8_t* reference, const bool compared[4]) {
  Exact32 m;
  std::memcpy(&m.reference, reference, 4);
  for (int c = 0; c < 4; ++c)
    if (compared[c]) m.bytes |= 0xffu << (8 * c);
  return m;
}

// Calls f(match) with the fastest test for the picture's pixel size, the compared
// channels and the tolerance.
template <class F>
auto withMatch(int64_t bpp, const uint8_t* reference, const bool compared[4], uint32_t tolerance, F&& f) {
  if (bpp == 4 && tolerance == 0) return f(exact32(reference, compared));
  if (bpp == 4) return f(within<4>(reference, compared, tolerance));
  if (bpp == 3) return f(within<3>(reference, compared, tolerance));
  return f(within<1>(reference, compared, tolerance));
}

// ---- the work list --------------------------------------------------------------------

// A run of taken pixels, left..right of row y, found from the run parentLeft..parentRight
// of row parentY (parentY == y for the seed's run, which has no parent).
struct Run {
  int32_t y, left, right;
  int32_t parentY, parentLeft, parentRight;
};

// A stack of runs from the library's allocator, grown by doubling up to limit entries.
class RunList {
 public:
  explicit RunList(size_t limit) : limit_(limit) {}
  ~RunList() { deallocate(runs_); }
  RunList(const RunList&) = delete;
  RunList& operator=(const RunList&) = delete;

  bool push(const Run& run) {
    if (count_ == capacity_ && !grow()) return false;
    runs_[count_++] = run;
    return true;
  }
  bool empty() const { return count_ == 0; }
  Run pop() { return runs_[--count_]; }

 private:
  bool grow() {
    if (capacity_ >= limit_) return false;
    const size_t capacity = std::min(limit_, std::max<size_t>(256, capacity_ * 2));
    Run* runs = allocateArray<Run>(capacity);
    if (!runs) return false;
    if (count_) std::memcpy(runs, runs_, count_ * sizeof(Run));
    deallocate(runs_);
    runs_ = runs;
    capacity_ = capacity;
    return true;
  }

  Run* runs_ = nullptr;
  size_t count_ = 0, capacity_ = 0, limit_;
};

// ---- regions --------------------------------------------------------------------------
// A region hands out rows; a row's take(x) tells whether pixel x still belongs to the
// region and, when it does, takes it (paints or marks it) so that it never does again.

// The first Bytes bytes of colour into the pixel: its colour channels, or with alpha.
template <int Bytes>
void paintPixel(uint8_t* p, const uint8_t* colour) {
  std::memcpy(p, colour, Bytes);
}

// Taken pixels are painted in the new colour, which does not match: a painted pixel is
// therefore no longer part of the region, and no other record is needed.
template <int Bpp, class Match, int PaintBytes>
struct PaintRegion {
  ImageView image;
  Match match;
  uint8_t colour[4];
  struct Row {
    uint8_t* pixels;
    const PaintRegion* region;
    bool take(int64_t x) const {
      uint8_t* p = pixels + x * Bpp;
      if (!region->match(p)) return false;
      paintPixel<PaintBytes>(p, region->colour);
      return true;
    }
  };
  Row row(int64_t y) const { return {image.row(y), this}; }
};

// Taken pixels are marked 1 in a byte map (and painted too when PaintBytes is not 0).
template <int Bpp, class Match, int PaintBytes>
struct MapRegion {
  using Byte = std::conditional_t<PaintBytes != 0, uint8_t, const uint8_t>;
  BasicImageView<Byte> image;
  ImageView map;
  Match match;
  uint8_t colour[4];
  struct Row {
    Byte* pixels;
    uint8_t* marks;
    const MapRegion* region;
    bool take(int64_t x) const {
      Byte* p = pixels + x * Bpp;
      if (marks[x] || !region->match(p)) return false;
      marks[x] = 1;
      if constexpr (PaintBytes != 0) paintPixel<PaintBytes>(p, region->colour);
      return true;
    }
  };
  Row row(int64_t y) const { return {image.row(y), map.row(y), this}; }
};

// ---- the scanline fill ----------------------------------------------------------------

template <class Region>
class ScanFill {
 public:
  ScanFill(const Region& region, int64_t width, int64_t height)
      : region_(region),
        width_(width),
        height_(height),
        // Each run is listed once, and a row holds at most ⌈width / 2⌉ of them: two runs of
        // a row never touch, since the one found first would have taken the other's pixels.
        list_(static_cast<size_t>(height) * static_cast<size_t>((width + 1) / 2)) {}

  // Takes the region of (x, y); false when the work list could not grow.
  bool run(int64_t x, int64_t y) {
    const auto row = region_.row(y);
    if (!row.take(x)) return true;
    int64_t left = x, right = x;
    while (left > 0 && row.take(left - 1)) --left;
    while (right + 1 < width_ && row.take(right + 1)) ++right;
    const int32_t y32 = static_cast<int32_t>(y);
    if (!list_.push({y32, static_cast<int32_t>(left), static_cast<int32_t>(right), y32, 0, -1})) return false;
    while (!list_.empty()) {
      const Run r = list_.pop();
      if (r.parentY == r.y) {
        if (!scan(r.y - 1, r.left, r.right, r) || !scan(r.y + 1, r.left, r.right, r)) return false;
        continue;
      }
      // Away from the parent: the whole run. Towards it: only where the run reaches past
      // the parent run, whose own pixels are taken already.
      const int64_t away = 2 * int64_t(r.y) - r.parentY;
      if (!scan(away, r.left, r.right, r)) return false;
      if (!scan(r.parentY, r.left, std::min<int64_t>(r.right, int64_t(r.parentLeft) - 1), r)) return false;
      if (!scan(r.parentY, std::max<int64_t>(r.left, int64_t(r.parentRight) + 1), r.right, r)) return false;
    }
    return true;
  }

 private:
  // Takes every run of row y that meets columns a..b, listing each with parent as its
  // parent run.
  bool scan(int64_t y, int64_t a, int64_t b, const Run& parent) {
    if (y < 0 || y >= height_ || a > b) return true;
    const auto row = region_.row(y);
    int64_t x = a;
    while (x <= b) {
      if (!row.take(x)) {
        ++x;
        continue;
      }
      // Only a run met at a can reach left of the columns: left of any later x lies a
      // pixel already looked at.
      int64_t left = x;
      if (x == a)
        while (left > 0 && row.take(left - 1)) --left;
      int64_t right = x;
      while (right + 1 < width_ && row.take(right + 1)) ++right;
      if (!list_.push({static_cast<int32_t>(y), static_cast<int32_t>(left), static_cast<int32_t>(right),
                       parent.y, parent.left, parent.right}))
        return false;
      x = right + 2;  // right + 1 is not in the region
    }
    return true;
  }

  const Region& region_;
  int64_t width_, height_;
  RunList list_;
};

template <class Region>
bool scanFill(const Region& region, int64_t width, int64_t height, int64_t x, int64_t y) {
  ScanFill<Region> fill(region, width, height);
  return fill.run(x, y);
}

// A byte map of the picture's size from the library's allocator, all 0; null without memory.
struct ByteMap {
  uint8_t* bytes = nullptr;
  ByteMap(int64_t width, int64_t height) {
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    bytes = allocateArray<uint8_t>(size);
    if (bytes) std::memset(bytes, 0, size);
  }
  ~ByteMap() { deallocate(bytes); }
  ByteMap(const ByteMap&) = delete;
  ByteMap& operator=(const ByteMap&) = delete;
};

bool inside(const ConstImageView& view, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < view.width && y < view.height;
}

void colourBytes(uint32_t packed, uint8_t out[4]) {
  for (int n = 0; n < 4; ++n) out[n] = byteOf(packed, n);
}

// The colour channels of a picture of bpp bytes, as a compared-channel set.
void colourChannelSet(int64_t bpp, bool compared[4]) {
  for (int c = 0; c < 4; ++c) compared[c] = c < colourChannels(bpp);
}

uint32_t outOfMemory() {
  setLastError(kOutOfMemory);
  return 0;
}

template <int Bpp, int PaintBytes, class Match>
bool floodKernel(ImageView image, int64_t x, int64_t y, const Match& match, const uint8_t colour[4],
                 bool colourMatches) {
  if (!colourMatches) {
    PaintRegion<Bpp, Match, PaintBytes> region{image, match, {}};
    std::memcpy(region.colour, colour, 4);
    return scanFill(region, image.width, image.height, x, y);
  }
  // The new colour still matches: painted pixels must be told apart from the rest.
  ByteMap map(image.width, image.height);
  if (!map.bytes) return false;
  MapRegion<Bpp, Match, PaintBytes> region{image, imageView(map.bytes, image.width, image.height, image.width, 1), match,
                                     {}};
  std::memcpy(region.colour, colour, 4);
  return scanFill(region, image.width, image.height, x, y);
}

template <int Bpp, class Match>
bool connectedMaskKernel(ConstImageView image, ImageView mask, int64_t x, int64_t y, const Match& match) {
  for (int64_t row = 0; row < mask.height; ++row) std::memset(mask.row(row), 0, mask.rowBytes());
  MapRegion<Bpp, Match, 0> region{image, mask, match, {}};
  return scanFill(region, image.width, image.height, x, y);
}

template <int Bpp, class Match>
void everyMatchKernel(ConstImageView image, ImageView mask, const Match& match) {
  eachBand(image.height, image.width, [&](int64_t first, int64_t end) noexcept {
    for (int64_t y = first; y < end; ++y) {
      const uint8_t* p = image.row(y);
      uint8_t* m = mask.row(y);
      for (int64_t x = 0; x < image.width; ++x, p += Bpp) m[x] = match(p) ? 1 : 0;
    }
  });
}

template <int Bpp, class Match>
void replaceKernel(ImageView image, const Match& match, const uint8_t colour[4], bool opaque) {
  eachBand(image.height, image.width, [&](int64_t first, int64_t end) noexcept {
    for (int64_t y = first; y < end; ++y) {
      uint8_t* p = image.row(y);
      for (int64_t x = 0; x < image.width; ++x, p += Bpp) {
        if (!match(p)) continue;
        paintPixel<colourChannels(Bpp)>(p, colour);
        if constexpr (Bpp == 4) {
          if (opaque) p[3] = 255;
        }
      }
    }
  });
}

// Calls f(std::integral_constant<int, bpp>{}, match) for the picture's pixel size.
template <class F>
auto dispatch(int64_t bpp, const uint8_t* reference, const bool compared[4], uint32_t tolerance, F&& f) {
  return withMatch(bpp, reference, compared, tolerance, [&](const auto& match) {
    using M = std::decay_t<decltype(match)>;
    if constexpr (std::is_same_v<M, Exact32> || std::is_same_v<M, Within<4>>)
      return f(std::integral_constant<int, 4>{}, match);
    else if constexpr (std::is_same_v<M, Within<3>>)
      return f(std::integral_constant<int, 3>{}, match);
    else
      return f(std::integral_constant<int, 1>{}, match);
  });
}

}  // namespace

uint32_t IS3FloodFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                           uint32_t pitch, int32_t x, int32_t y, uint32_t colour, uint32_t tolerance,
                           uint32_t fill) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kFillFormats) || !inside(view, x, y) || fill < 1 || fill > 2) return badArgument();
  bool compared[4];
  colourChannelSet(view.bytesPerPixel, compared);
  uint8_t reference[4] = {};
  std::memcpy(reference, view.at(x, y), size_t(view.bytesPerPixel));
  uint8_t paint[4];
  colourBytes(colour, paint);
  paint[3] = 255;
  const bool opaque = fill == 2 && view.bytesPerPixel == 4;
  const bool done = dispatch(view.bytesPerPixel, reference, compared, tolerance, [&](auto bpp, const auto& match) {
    constexpr int Bpp = decltype(bpp)::value;
    uint8_t probe[4] = {};
    std::memcpy(probe, paint, size_t(colourChannels(Bpp)));
    const bool colourMatches = match(probe);
    if (opaque) return floodKernel<Bpp, 4>(view, x, y, match, paint, colourMatches);
    // The exact colour painted over its own exact region: nothing would change.
    if (colourMatches && tolerance == 0) return true;
    return floodKernel<Bpp, int(colourChannels(Bpp))>(view, x, y, match, paint, colourMatches);
  });
  return done ? 1 : outOfMemory();
}

uint32_t IS3GetColorMatchMaskFromImage(const uint8_t* image, uint32_t width, uint32_t height,
                                       uint32_t bytesPerPixel, uint32_t pitch, uint8_t* mask,
                                       uint32_t maskPitch, int32_t x, int32_t y, uint32_t tolerance,
                                       uint32_t matchFlags, uint32_t mode) noexcept {
  const ConstImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  const ImageView maskView = imageView(mask, width, height, maskPitch, 1);
  if (!validView(view, kFillFormats) || !validView(maskView, kGrey8) || !inside(view, x, y) || mode > 1)
    return badArgument();
  bool compared[4] = {};
  bool any = false;
  for (int c = 0; c < view.bytesPerPixel; ++c) {
    compared[c] = byteOf(matchFlags, c) != 0;
    any = any || compared[c];
  }
  if (!any) return badArgument();
  uint8_t reference[4] = {};
  std::memcpy(reference, view.at(x, y), size_t(view.bytesPerPixel));
  const bool done = dispatch(view.bytesPerPixel, reference, compared, tolerance, [&](auto bpp, const auto& match) {
    constexpr int Bpp = decltype(bpp)::value;
    if (mode == 1) return connectedMaskKernel<Bpp>(view, maskView, x, y, match);
    everyMatchKernel<Bpp>(view, maskView, match);
    return true;
  });
  return done ? 1 : outOfMemory();
}

uint32_t IS3ColorReplaceImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                              uint32_t pitch, uint32_t oldColour, uint32_t newColour, uint32_t tolerance,
                              uint32_t flags) noexcept {
  const ImageView view = imageView(image, width, height, pitch, bytesPerPixel);
  if (!validView(view, kFillFormats) || (flags != 0 && flags != 2)) return badArgument();
  bool compared[4];
  colourChannelSet(view.bytesPerPixel, compared);
  uint8_t reference[4], paint[4];
  colourBytes(oldColour, reference);
  colourBytes(newColour, paint);
  dispatch(view.bytesPerPixel, reference, compared, tolerance, [&](auto bpp, const auto& match) {
    replaceKernel<decltype(bpp)::value>(view, match, paint, flags == 2);
    return true;
  });
  return 1;
}

}  // namespace rvl::imaging
