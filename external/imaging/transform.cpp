// The transform chain and the push warp: inverse mappings from destination to source
// points, and one bilinear sampler for both.
//
// A transform is a kind, the numbers its Add call stored and, where it needs one, its own
// copy of a map. Its inverse mapping is one function in kInverseMaps, indexed by kind, so
// a new transform is a kind, one mapping function and an Add call that checks its
// arguments and calls addTransform.
#include "external/imaging/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "external/imaging/image_view.h"
#include "external/imaging/memory.h"

namespace rvl::imaging {

namespace {
constexpr PixelSizes kWarpFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr size_t kMaxChainData = size_t{1} << 30;
constexpr size_t kMaxParameters = 8;

enum class TransformKind : uint8_t { BumpDisplacement, Count };

struct Transform {
  TransformKind kind;
  int64_t width, height;              // the picture it was added for
  double parameters[kMaxParameters];  // as its Add call stored them
  uint8_t* data;                      // its own map, packed rows (or null)
  int64_t dataWidth, dataHeight;
};

// ---- the inverse mappings: destination point (x, y) → source point ----

// The index of point v on a row of n pixels tiled without end: the nearest pixel, wrapped.
int64_t tiledIndex(double v, int64_t n) {
  double r = std::fmod(std::floor(v + 0.5), double(n));
  if (r < 0) r += double(n);
  const int64_t i = static_cast<int64_t>(r);
  return i >= n ? 0 : i;
}

// The map's slope at index i of a line of n samples step apart: central difference, one-sided
// at the ends, 0 on a line of one sample.
double slope(const uint8_t* line, int64_t n, int64_t step, int64_t i) {
  if (n < 2) return 0.0;
  if (i == 0) return double(line[step]) - line[0];
  if (i == n - 1) return double(line[i * step]) - line[(i - 1) * step];
  return (double(line[(i + 1) * step]) - line[(i - 1) * step]) / 2.0;
}

// parameters[0]: strength. The point moves by strength / 127.5 × the map's gradient.
void bumpDisplacementSource(const Transform& t, double& x, double& y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const int64_t mw = t.dataWidth, mh = t.dataHeight;
  const int64_t ix = tiledIndex(x, mw), iy = tiledIndex(y, mh);
  const double scale = t.parameters[0] / 127.5;
  const double gx = slope(t.data + iy * mw, mw, 1, ix);
  const double gy = slope(t.data + ix, mh, mw, iy);
  x += scale * gx;
  y += scale * gy;
}

using InverseMap = void (*)(const Transform&, double& x, double& y);
constexpr InverseMap kInverseMaps[] = {
    bumpDisplacementSource,  // TransformKind::BumpDisplacement
};
static_assert(std::size(kInverseMaps) == static_cast<size_t>(TransformKind::Count),
              "one inverse mapping for every kind of transform");

// ---- the chain ----

struct Chain {
  Transform* transforms = nullptr;  // kMaxTransforms records, allocated at the first add
  size_t count = 0;
  size_t dataBytes = 0;  // the maps' bytes, at most kMaxChainData
};
Chain chain;

void clearChain() {
  for (size_t i = 0; i < chain.count; ++i) deallocate(chain.transforms[i].data);
  deallocate(chain.transforms);
  chain = Chain{};
}

// Appends a transform of kind for a width × height picture with its parameters and, when
// map.data is set, a packed copy of map (a valid 1-byte view). Fails with kOutOfMemory,
// the chain unchanged, when a bound is reached or memory cannot be had.
uint32_t addTransform(TransformKind kind, int64_t width, int64_t height,
                      std::initializer_list<double> parameters, ConstImageView map = {}) {
  const size_t mapBytes = map.data ? map.rowBytes() * static_cast<size_t>(map.height) : 0;
  if (chain.count == kMaxTransforms || mapBytes > kMaxChainData - chain.dataBytes) {
    setLastError(kOutOfMemory);
    return 0;
  }
  if (!chain.transforms) {
    chain.transforms = allocateArray<Transform>(kMaxTransforms);
    if (!chain.transforms) {
      setLastError(kOutOfMemory);
      return 0;
    }
  }
  Transform t{kind, width, height, {}, nullptr, 0, 0};
  std::copy_n(parameters.begin(), std::min(parameters.size(), kMaxParameters), t.parameters);
  if (map.data) {
    t.data = allocateArray<uint8_t>(mapBytes);
    if (!t.data) {
      setLastError(kOutOfMemory);
      return 0;
    }
    for (int64_t y = 0; y < map.height; ++y)
      std::memcpy(t.data + y * map.width, map.row(y), map.rowBytes());
    t.dataWidth = map.width;
    t.dataHeight = map.height;
  }
  chain.transforms[chain.count++] = t;
  chain.dataBytes += mapBytes;
  return 1;
}

// ---- sampling ----

// Reads source points of a picture bilinearly, with pixels outside it from the edge mode.
class Sampler {
 public:
  Sampler(ConstImageView src, uint32_t edgeMode, uint32_t fillColour) : src_(src), edge_(edgeMode) {
    for (int n = 0; n < 4; ++n) fill_[n] = static_cast<uint8_t>(fillColour >> (8 * n));
  }

  // The source point (x, y) into the bytesPerPixel bytes at out.
  void sample(double x, double y, uint8_t* out) const {
    const int64_t bpp = src_.bytesPerPixel;
    if (!std::isfinite(x) || !std::isfinite(y)) {
      std::memcpy(out, fill_, static_cast<size_t>(bpp));
      return;
    }
    x = bounded(x, src_.width);
    y = bounded(y, src_.height);
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const double fx = x - fx0, fy = y - fy0;
    const int64_t x0 = static_cast<int64_t>(fx0), y0 = static_cast<int64_t>(fy0);
    const uint8_t* taps[4] = {pixel(x0, y0), pixel(x0 + 1, y0), pixel(x0, y0 + 1),
                              pixel(x0 + 1, y0 + 1)};
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int64_t c = 0; c < bpp; ++c) {
      double v = 0;
      for (int i = 0; i < 4; ++i) v += weights[i] * taps[i][c];
      out[c] = v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v + 0.5);
    }
  }

 private:
  // A coordinate brought into a range where its pixels are the same: into 0..n for
  // tiling, otherwise to at most two pixels beyond either edge.
  double bounded(double v, int64_t n) const {
    if (edge_ == kEdgeWrap) {
      v -= double(n) * std::floor(v / double(n));
      return v >= 0 && v < double(n) ? v : 0.0;
    }
    return std::clamp(v, -2.0, double(n) + 1.0);
  }
  // The pixel at (x, y), which may lie up to two pixels outside (or one row past a tile).
  const uint8_t* pixel(int64_t x, int64_t y) const {
    const int64_t w = src_.width, h = src_.height;
    if (edge_ == kEdgeWrap) return src_.at(x % w, y % h);
    if (edge_ == kEdgeClamp)
      return src_.at(std::clamp<int64_t>(x, 0, w - 1), std::clamp<int64_t>(y, 0, h - 1));
    if (x < 0 || y < 0 || x >= w || y >= h) return fill_;
    return src_.at(x, y);
  }

  ConstImageView src_;
  uint32_t edge_;
  uint8_t fill_[4];
};

bool overlaps(ConstImageView a, ConstImageView b) {
  const uint8_t* aEnd = a.row(a.height - 1) + a.rowBytes();
  const uint8_t* bEnd = b.row(b.height - 1) + b.rowBytes();
  return a.data < bEnd && b.data < aEnd;
}

void copyRows(ConstImageView src, ImageView dst) {
  for (int64_t y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.rowBytes());
}

void processKernel(ConstImageView src, ImageView dst, const Sampler& sampler) {
  const int64_t bpp = src.bytesPerPixel;
  for (int64_t y = 0; y < dst.height; ++y) {
    uint8_t* out = dst.row(y);
    for (int64_t x = 0; x < dst.width; ++x, out += bpp) {
      double sx = double(x), sy = double(y);
      for (size_t i = chain.count; i-- > 0;) {
        const Transform& t = chain.transforms[i];
        kInverseMaps[static_cast<size_t>(t.kind)](t, sx, sy);
      }
      sampler.sample(sx, sy, out);
    }
  }
}

// dst is src with the pixels within R of `to` resampled (see ISE3PushImage).
void pushKernel(ConstImageView src, ImageView dst, double fromX, double fromY, double toX,
                double toY) {
  copyRows(src, dst);
  const double dx = toX - fromX, dy = toY - fromY;
  const double reach = 2.0 * std::hypot(dx, dy);
  if (reach == 0) return;
  const double reach2 = reach * reach;
  const Sampler sampler(src, kEdgeClamp, 0);
  auto first = [](double v, int64_t n) {
    return static_cast<int64_t>(std::clamp(std::ceil(v), 0.0, double(n - 1)));
  };
  auto last = [](double v, int64_t n) {
    return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, double(n - 1)));
  };
  const int64_t x0 = first(toX - reach, src.width), x1 = last(toX + reach, src.width);
  const int64_t y0 = first(toY - reach, src.height), y1 = last(toY + reach, src.height);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      const double ex = double(x) - toX, ey = double(y) - toY;
      const double d2 = ex * ex + ey * ey;
      if (d2 >= reach2) continue;
      const double fade = (1.0 - d2 / reach2) * (1.0 - d2 / reach2);
      sampler.sample(double(x) - dx * fade, double(y) - dy * fade, dst.at(x, y));
    }
}
}  // namespace

uint32_t ISE3ClearAllTransforms() noexcept {
  clearChain();
  return 1;
}

void resetTransformChain() noexcept { clearChain(); }

uint32_t ISE3BumpMapDisplacementTransform(uint32_t width, uint32_t height, double strength,
                                          const uint8_t* map, uint32_t mapPitch,
                                          uint32_t mapHeight) noexcept {
  const ConstImageView bumps = imageView(map, width, mapHeight, mapPitch, 1);
  if (!validView(bumps, kGrey8) || height < 1 || height > kMaxSide || !std::isfinite(strength))
    return badArgument();
  return addTransform(TransformKind::BumpDisplacement, width, height, {strength}, bumps);
}

uint32_t ISE3TransformProcess(const uint8_t* src, uint32_t width, uint32_t height,
                              uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                              uint32_t bytesPerPixel, uint32_t edgeMode,
                              uint32_t fillColour) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(in, kWarpFormats) || !validView(out, kWarpFormats) || overlaps(in, out) ||
      edgeMode > kEdgeFill)
    return badArgument();
  if (chain.count == 0)
    copyRows(in, out);
  else
    processKernel(in, out, Sampler(in, edgeMode, fillColour));
  return 1;
}

uint32_t ISE3PushImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t pitch, uint8_t* dst, const int32_t* from, const int32_t* to,
                       uint32_t mode) noexcept {
  (void)mode;
  const ConstImageView in = imageView(src, width, height, pitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, pitch, bytesPerPixel);
  if (!validView(in, kWarpFormats) || !validView(out, kWarpFormats) || overlaps(in, out) || !from ||
      !to)
    return badArgument();
  pushKernel(in, out, from[0], from[1], to[0], to[1]);
  return 1;
}

}  // namespace rvl::imaging
