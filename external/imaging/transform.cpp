// The transform chain and the push warp: inverse mappings from destination to source
// points, sampled by the warps' one bilinear sampler (warp_sampling.h).
//
// A transform is a kind, the numbers its Add call stored and, where it needs one, its own
// copy of a map. Its inverse mapping is one function in kInverseMaps, indexed by kind,
// that maps a run of points in place, so a new transform is a kind, one mapping function
// and an Add call that checks its arguments and calls addTransform. An Add call whose
// numbers make it the identity (radius 0, strength 0, ...) stores TransformKind::Identity,
// which processing skips.
#include "external/imaging/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>

#include "external/imaging/image_view.h"
#include "external/imaging/lattice_hash.h"
#include "external/imaging/memory.h"
#include "external/imaging/warp_sampling.h"

namespace rvl::imaging {

static_assert(kEdgeClamp == kSampleClamp && kEdgeWrap == kSampleWrap && kEdgeFill == kSampleFill);

namespace {
constexpr PixelSizes kWarpFormats = kGrey8 | kRGB24 | kRGBA32;
constexpr size_t kMaxChainData = size_t{1} << 30;
constexpr size_t kMaxParameters = 8;
constexpr double kPi = std::numbers::pi;
constexpr double kRadiansPerDegree = kPi / 180.0;

enum class TransformKind : uint8_t {
  Identity,
  BumpDisplacement,
  Elliptical,
  Lens,
  Marble,
  Offset,
  Pinch,
  Ripple,
  Spin,
  SpinWave,
  Wave,
  Wow,
  ZigZag,
  Random,
  Count
};

struct Transform {
  TransformKind kind;
  uint32_t style;                     // the Add call's style (or the seed of Random)
  int64_t width, height;              // the picture it was added for
  double p[kMaxParameters];           // as its Add call worked them out
  uint8_t* data;                      // its own map, packed rows (or null)
  int64_t dataWidth, dataHeight;
};

// ---- the inverse mappings: destination point (x, y) → source point ----

// floor(v) for |v| below 2^52 (whole numbers beyond), by the conversion to an integer.
double wholeBelow(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1.0 : t;
}

// (dx, dy) turned by theta radians: (dx cos θ − dy sin θ, dx sin θ + dy cos θ).
void turn(double& dx, double& dy, double theta) {
  double s, c;
  ::sincos(theta, &s, &c);
  const double tx = dx * c - dy * s;
  dy = dx * s + dy * c;
  dx = tx;
}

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

// p[0]: strength. The point moves by strength / 127.5 × the map's gradient.
void bumpDisplacementSource(const Transform& t, double& x, double& y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const int64_t mw = t.dataWidth, mh = t.dataHeight;
  const int64_t ix = tiledIndex(x, mw), iy = tiledIndex(y, mh);
  const double scale = t.p[0] / 127.5;
  const double gx = slope(t.data + iy * mw, mw, 1, ix);
  const double gy = slope(t.data + ix, mh, mw, iy);
  x += scale * gx;
  y += scale * gy;
}

// p: cx, cy, 1 / radiusX, 1 / radiusY.
void ellipticalSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double u = dx * t.p[2], v = dy * t.p[3];
  const double rho2 = u * u + v * v;
  if (!(rho2 < 1.0) || rho2 == 0.0) return;
  const double rho = std::sqrt(rho2);
  const double scaled = t.style == 0 ? std::asin(rho) * (2.0 / kPi) : std::sin(rho * (kPi / 2.0));
  const double f = scaled / rho;
  x = t.p[0] + dx * f;
  y = t.p[1] + dy * f;
}

// p: cx, cy, 1 / radius².
void lensSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double q = (dx * dx + dy * dy) * t.p[2];
  if (!(q < 1.0)) return;
  const double f = (1.0 + q) / 2.0;
  x = t.p[0] + dx * f;
  y = t.p[1] + dy * f;
}

// Value noise: a value in −1..1 at every lattice point (its hash), blended with the quintic
// smoothstep in between. Coordinates are held to ±2^30 (where the lattice repeats anyway).
// The corners of the last cell are kept, since neighbouring points mostly share a cell.
class ValueNoise {
 public:
  explicit ValueNoise(uint32_t seed) : seed_(seed) {}

  double at(double u, double v) {
    u = std::clamp(u, -1073741824.0, 1073741824.0);
    v = std::clamp(v, -1073741824.0, 1073741824.0);
    double tu = u - cellU_, tv = v - cellV_;
    if (!(tu >= 0 && tu < 1 && tv >= 0 && tv < 1)) {  // another cell (or the first)
      cellU_ = std::floor(u);
      cellV_ = std::floor(v);
      const int64_t i = static_cast<int64_t>(cellU_), j = static_cast<int64_t>(cellV_);
      c00_ = corner(i, j);
      c10_ = corner(i + 1, j);
      c01_ = corner(i, j + 1);
      c11_ = corner(i + 1, j + 1);
      tu = u - cellU_;
      tv = v - cellV_;
      v_ = std::numeric_limits<double>::quiet_NaN();
    }
    const double su = smooth(tu);
    if (v != v_) {  // points along a row share v
      v_ = v;
      sv_ = smooth(tv);
    }
    const double sv = sv_;
    const double top = c00_ + (c10_ - c00_) * su;
    const double bottom = c01_ + (c11_ - c01_) * su;
    return top + (bottom - top) * sv;
  }

 private:
  double corner(int64_t i, int64_t j) const { return latticeHash(seed_, i, j) * (2.0 / 4294967295.0) - 1.0; }
  static double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

  uint32_t seed_;
  double cellU_ = std::numeric_limits<double>::quiet_NaN(), cellV_ = 0;  // the cell's corner
  double c00_ = 0, c10_ = 0, c01_ = 0, c11_ = 0;
  double v_ = std::numeric_limits<double>::quiet_NaN(), sv_ = 0;
};

// sin(x) by two parabolas, corrected (within 0.0011 of it, exactly 0 at every multiple of
// π and ±1 halfway between): with u = x / π brought into −1..1, y = 4u (1 − |u|) and the
// result 0.225 (y |y| − y) + y. Cheaper than the library's sine and the same everywhere.
double swing(double x) {
  double u = x * (1.0 / kPi);
  if (!(std::fabs(u) < 4503599627370496.0)) return 0.0;  // 2^52: a whole multiple of π
  u -= 2.0 * wholeBelow(u * 0.5 + 0.5);  // −1..1
  const double y = 4.0 * u * (1.0 - std::fabs(u));
  return 0.225 * (y * std::fabs(y) - y) + y;
}

// p: 1 / scale, π × turbulence, amount, step. The swing of two fields, each noise plus half
// of it at twice the frequency, worked out at the columns that are whole multiples of the
// step and taken linearly in between (points along a row reuse the last two).
void marbleRun(const Transform& t, double* xs, double* ys, int64_t n) {
  ValueNoise a(0x2545F491u), aFine(0x2545F491u + 0x9E3779B9u), b(0x6C8E9CF5u), bFine(0x6C8E9CF5u + 0x9E3779B9u);
  auto swingAt = [&](double x, double y, double& dx, double& dy) {
    const double u = x * t.p[0], v = y * t.p[0];
    dx = t.p[2] * swing(t.p[1] * (a.at(u, v) + 0.5 * aFine.at(2 * u, 2 * v)));
    dy = t.p[2] * swing(t.p[1] * (b.at(u, v) + 0.5 * bFine.at(2 * u, 2 * v)));
  };
  const double step = t.p[3], perStep = 1.0 / step;
  double left = std::numeric_limits<double>::quiet_NaN(), row = 0;
  double leftX = 0, leftY = 0, rightX = 0, rightY = 0;
  for (int64_t k = 0; k < n; ++k) {
    double& x = xs[k];
    double& y = ys[k];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const double column = wholeBelow(x * perStep) * step;
    if (column != left || y != row) {
      if (column == left + step && y == row) {
        leftX = rightX;
        leftY = rightY;
      } else {
        swingAt(column, y, leftX, leftY);
      }
      swingAt(column + step, y, rightX, rightY);
      left = column;
      row = y;
    }
    const double f = (x - column) * perStep;
    x += leftX + (rightX - leftX) * f;
    y += leftY + (rightY - leftY) * f;
  }
}

// v wrapped into 0..n.
double wrapped(double v, double n) {
  const double r = v - n * std::floor(v / n);
  return r >= 0 && r < n ? r : 0.0;
}

// p: offsetX, offsetY.
void offsetSource(const Transform& t, double& x, double& y) {
  x -= t.p[0];
  y -= t.p[1];
  if (t.style == 1 && std::isfinite(x) && std::isfinite(y)) {
    x = wrapped(x, double(t.width));
    y = wrapped(y, double(t.height));
  }
}

// p: cx, cy, radius, amount / 100.
void pinchSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < t.p[2]) || r == 0.0) return;
  const double inside = 1.0 - r / t.p[2];
  const double f = 1.0 / (1.0 - t.p[3] * inside * inside);
  x = t.p[0] + dx * f;
  y = t.p[1] + dy * f;
}

// The point moved by the shift s along its radius (style 0) or its ring (style 1).
void shiftAbout(const Transform& t, double dx, double dy, double r, double s, double& x, double& y) {
  if (t.style == 0) {
    if (r == 0.0) return;
    const double f = (r + s) / r;
    dx *= f;
    dy *= f;
  } else {
    turn(dx, dy, s / std::max(r, 1.0));
  }
  x = t.p[0] + dx;
  y = t.p[1] + dy;
}

// p: cx, cy, radius, amplitude, 2π / wavelength.
void rippleSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < t.p[2])) return;
  const double s = t.p[3] * (1.0 - r / t.p[2]) * std::sin(t.p[4] * r);
  shiftAbout(t, dx, dy, r, s, x, y);
}

// p: cx, cy, radius, angle in radians.
void spinSource(const Transform& t, double& x, double& y) {
  double dx = x - t.p[0], dy = y - t.p[1];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < t.p[2])) return;
  const double fade = 1.0 - r / t.p[2];
  turn(dx, dy, t.p[3] * fade * fade);
  x = t.p[0] + dx;
  y = t.p[1] + dy;
}

// p: cx, cy, radius, angle in radians, 2π / wavelength.
void spinWaveSource(const Transform& t, double& x, double& y) {
  double dx = x - t.p[0], dy = y - t.p[1];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < t.p[2])) return;
  turn(dx, dy, t.p[3] * std::sin(t.p[4] * r) * (1.0 - r / t.p[2]));
  x = t.p[0] + dx;
  y = t.p[1] + dy;
}

// p: amplitude, 2π / wavelength. The shift of rows is worked out once for a run of points
// on one row.
void waveRun(const Transform& t, double* xs, double* ys, int64_t n) {
  double row = std::numeric_limits<double>::quiet_NaN(), across = 0;
  for (int64_t k = 0; k < n; ++k) {
    double& x = xs[k];
    double& y = ys[k];
    const double down = t.style != 0 ? t.p[0] * std::sin(t.p[1] * x) : 0.0;
    if (t.style != 1) {
      if (y != row) {
        row = y;
        across = t.p[0] * std::sin(t.p[1] * y);
      }
      x += across;
    }
    y += down;
  }
}

// p: cx, cy, amount / R³.
void wowSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double q = 1.0 + t.p[2] * (dx * dx + dy * dy);
  double f = q;
  if (t.style == 1) {
    if (!(q > 0.0)) {
      x = y = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    f = 1.0 / q;
  }
  x = t.p[0] + dx * f;
  y = t.p[1] + dy * f;
}

// The triangle wave: 0 at 0, 1 at a quarter period, −1 at three quarters.
double triangleWave(double v) {
  const double u = v - wholeBelow(v);
  return u < 0.25 ? 4.0 * u : u < 0.75 ? 2.0 - 4.0 * u : 4.0 * u - 4.0;
}

// p: cx, cy, ridges / R, amplitude.
void zigZagSource(const Transform& t, double& x, double& y) {
  const double dx = x - t.p[0], dy = y - t.p[1];
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(r)) return;
  shiftAbout(t, dx, dy, r, t.p[3] * triangleWave(t.p[2] * r), x, y);
}

// A whole number in −n..n from 32 bits of a hash (n at most 2^30).
int64_t spread(uint32_t h, int64_t n) {
  return static_cast<int64_t>((uint64_t{h} * static_cast<uint64_t>(2 * n + 1)) >> 32) - n;
}

// The splitmix64 finalizer of the seed and a pixel: 64 bits, all of them mixed.
uint64_t pixelHash(uint32_t seed, int64_t x, int64_t y) {
  uint64_t z = (uint64_t{seed} << 32 ^ static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// p: n (whole). style: the seed.
void randomSource(const Transform& t, double& x, double& y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  constexpr double kReach = 1099511627776.0;  // 2^40: far outside any picture
  const double px = std::floor(std::clamp(x, -kReach, kReach) + 0.5);
  const double py = std::floor(std::clamp(y, -kReach, kReach) + 0.5);
  const uint64_t h = pixelHash(t.style, static_cast<int64_t>(px), static_cast<int64_t>(py));
  const int64_t n = static_cast<int64_t>(t.p[0]);
  x = px + double(spread(static_cast<uint32_t>(h), n));
  y = py + double(spread(static_cast<uint32_t>(h >> 32), n));
}

using PointMap = void (*)(const Transform&, double& x, double& y);
using InverseMap = void (*)(const Transform&, double* xs, double* ys, int64_t n);

template <PointMap Map>
void eachPoint(const Transform& t, double* xs, double* ys, int64_t n) {
  for (int64_t i = 0; i < n; ++i) Map(t, xs[i], ys[i]);
}

void noMapping(const Transform&, double*, double*, int64_t) {}

constexpr InverseMap kInverseMaps[] = {
    noMapping,                          // Identity
    eachPoint<bumpDisplacementSource>,  // BumpDisplacement
    eachPoint<ellipticalSource>,        // Elliptical
    eachPoint<lensSource>,              // Lens
    marbleRun,                          // Marble
    eachPoint<offsetSource>,            // Offset
    eachPoint<pinchSource>,             // Pinch
    eachPoint<rippleSource>,            // Ripple
    eachPoint<spinSource>,              // Spin
    eachPoint<spinWaveSource>,          // SpinWave
    waveRun,                            // Wave
    eachPoint<wowSource>,               // Wow
    eachPoint<zigZagSource>,            // ZigZag
    eachPoint<randomSource>,            // Random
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
uint32_t transformSeed = 0;

void clearChain() {
  for (size_t i = 0; i < chain.count; ++i) deallocate(chain.transforms[i].data);
  deallocate(chain.transforms);
  chain = Chain{};
}

// Appends a transform of kind for a width × height picture with its parameters and, when
// map.data is set, a packed copy of map (a valid 1-byte view). Fails with kOutOfMemory,
// the chain unchanged, when a bound is reached or memory cannot be had.
uint32_t addTransform(TransformKind kind, int64_t width, int64_t height, std::initializer_list<double> parameters,
                      uint32_t style = 0, ConstImageView map = {}) {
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
  Transform t{kind, style, width, height, {}, nullptr, 0, 0};
  std::copy_n(parameters.begin(), std::min(parameters.size(), kMaxParameters), t.p);
  if (map.data) {
    t.data = allocateArray<uint8_t>(mapBytes);
    if (!t.data) {
      setLastError(kOutOfMemory);
      return 0;
    }
    for (int64_t y = 0; y < map.height; ++y) std::memcpy(t.data + y * map.width, map.row(y), map.rowBytes());
    t.dataWidth = map.width;
    t.dataHeight = map.height;
  }
  chain.transforms[chain.count++] = t;
  chain.dataBytes += mapBytes;
  return 1;
}

uint32_t addIdentity(int64_t width, int64_t height) { return addTransform(TransformKind::Identity, width, height, {}); }

// The checks every parametric Add call makes: the picture's size and finite numbers.
bool validTransform(uint32_t width, uint32_t height, std::initializer_list<double> numbers) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  return std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); });
}

// The centre of the centred transforms.
double centre(uint32_t side, double offset) { return (double(side) - 1.0 + offset) / 2.0; }

// Half the diagonal between the corner pixels' centres.
double halfDiagonal(uint32_t width, uint32_t height) {
  return std::hypot(double(width) - 1.0, double(height) - 1.0) / 2.0;
}

// 2π / wavelength, the wavelength at least one pixel.
double waveNumber(double wavelength) { return 2.0 * kPi / std::max(wavelength, 1.0); }

// ---- processing ----

constexpr int64_t kRunLength = 128;

void copyRows(ConstImageView src, ImageView dst) {
  for (int64_t y = 0; y < src.height; ++y) std::memcpy(dst.row(y), src.row(y), src.rowBytes());
}

// dst through the transforms (last first) and the sampler of the source: in bands of rows,
// each band in tiles of kTileRows rows by kRunLength columns (so the source pixels a tile
// reads are read again by its next rows while still close at hand), a run of one tile row
// at a time.
void processKernel(ImageView dst, const Sampler& sampler, const Transform* const* transforms, size_t count) {
  constexpr int64_t kTileRows = 16;
  eachBand(dst.height, dst.width, [&](int64_t firstRow, int64_t endRow) noexcept {
    double xs[kRunLength], ys[kRunLength];
    for (int64_t tileRow = firstRow; tileRow < endRow; tileRow += kTileRows)
      for (int64_t x0 = 0; x0 < dst.width; x0 += kRunLength)
        for (int64_t y = tileRow; y < std::min(tileRow + kTileRows, endRow); ++y) {
          const int64_t n = std::min(kRunLength, dst.width - x0);
          for (int64_t i = 0; i < n; ++i) {
            xs[i] = double(x0 + i);
            ys[i] = double(y);
          }
          for (size_t k = count; k-- > 0;) {
            const Transform& t = *transforms[k];
            kInverseMaps[static_cast<size_t>(t.kind)](t, xs, ys, n);
          }
          sampler.sampleRow(xs, ys, n, dst.at(x0, y));
        }
  });
}

// dst is src with the pixels within R of `to` resampled (see ISE3PushImage).
void pushKernel(ConstImageView src, ImageView dst, double fromX, double fromY, double toX, double toY) {
  copyRows(src, dst);
  const double dx = toX - fromX, dy = toY - fromY;
  const double reach = 2.0 * std::hypot(dx, dy);
  if (reach == 0) return;
  const double reach2 = reach * reach;
  const Sampler sampler(src, kEdgeClamp, 0);
  auto first = [](double v, int64_t n) { return static_cast<int64_t>(std::clamp(std::ceil(v), 0.0, double(n - 1))); };
  auto last = [](double v, int64_t n) { return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, double(n - 1))); };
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

void resetTransformChain() noexcept {
  clearChain();
  transformSeed = 0;
}

uint32_t ISE3SetTransformSeed(int32_t seed) noexcept {
  transformSeed = static_cast<uint32_t>(seed);
  return 1;
}

uint32_t ISE3BumpMapDisplacementTransform(uint32_t width, uint32_t height, double strength, const uint8_t* map,
                                          uint32_t mapPitch, uint32_t mapHeight) noexcept {
  const ConstImageView bumps = imageView(map, width, mapHeight, mapPitch, 1);
  if (!validView(bumps, kGrey8) || height < 1 || height > kMaxSide || !std::isfinite(strength))
    return badArgument();
  return addTransform(TransformKind::BumpDisplacement, width, height, {strength}, 0, bumps);
}

uint32_t ISE3AddEllipticalTransform(uint32_t width, uint32_t height, double radiusX, double radiusY, double offsetX,
                                    double offsetY, uint32_t style) noexcept {
  if (!validTransform(width, height, {radiusX, radiusY, offsetX, offsetY}) || style > 1) return badArgument();
  if (radiusX <= 0 || radiusY <= 0) return addIdentity(width, height);
  return addTransform(TransformKind::Elliptical, width, height,
                      {centre(width, offsetX), centre(height, offsetY), 1.0 / radiusX, 1.0 / radiusY}, style);
}

uint32_t ISE3AddLensTransform(uint32_t width, uint32_t height, double radius, double offsetX,
                              double offsetY) noexcept {
  if (!validTransform(width, height, {radius, offsetX, offsetY})) return badArgument();
  const double inverse = 1.0 / (radius * radius);
  if (radius <= 0 || !std::isfinite(inverse) || inverse == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Lens, width, height, {centre(width, offsetX), centre(height, offsetY), inverse});
}

uint32_t ISE3AddMarbleTransform(uint32_t width, uint32_t height, double turbulence, double scale,
                                double amount) noexcept {
  if (!validTransform(width, height, {turbulence, scale, amount})) return badArgument();
  if (turbulence == 0 || amount == 0) return addIdentity(width, height);
  const double cells = std::max(scale, 1.0);
  return addTransform(TransformKind::Marble, width, height,
                      {1.0 / cells, kPi * turbulence, amount, std::clamp(std::floor(cells / 8), 1.0, 8.0)});
}

uint32_t ISE3AddOffsetTransform(uint32_t width, uint32_t height, double offsetX, double offsetY,
                                uint32_t style) noexcept {
  if (!validTransform(width, height, {offsetX, offsetY}) || style > 1) return badArgument();
  if (offsetX == 0 && offsetY == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Offset, width, height, {offsetX, offsetY}, style);
}

uint32_t ISE3AddPinchTransform(uint32_t width, uint32_t height, double radius, double amount, double offsetX,
                               double offsetY) noexcept {
  if (!validTransform(width, height, {radius, amount, offsetX, offsetY})) return badArgument();
  const double a = std::clamp(amount / 100.0, -1.0, 1.0);
  if (radius <= 0 || a == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Pinch, width, height, {centre(width, offsetX), centre(height, offsetY), radius, a});
}

uint32_t ISE3AddRippleTransform(uint32_t width, uint32_t height, double radius, double amplitude, double wavelength,
                                double offsetX, double offsetY, uint32_t style) noexcept {
  if (!validTransform(width, height, {radius, amplitude, wavelength, offsetX, offsetY}) || style > 1)
    return badArgument();
  if (radius <= 0 || amplitude == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Ripple, width, height,
                      {centre(width, offsetX), centre(height, offsetY), radius, amplitude, waveNumber(wavelength)},
                      style);
}

uint32_t ISE3AddSpinTransform(uint32_t width, uint32_t height, double radius, double angle, double offsetX,
                              double offsetY) noexcept {
  if (!validTransform(width, height, {radius, angle, offsetX, offsetY})) return badArgument();
  if (radius <= 0 || angle == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Spin, width, height,
                      {centre(width, offsetX), centre(height, offsetY), radius, angle * kRadiansPerDegree});
}

uint32_t ISE3AddSpinWaveTransform(uint32_t width, uint32_t height, double radius, double angle, double wavelength,
                                  double offsetX, double offsetY) noexcept {
  if (!validTransform(width, height, {radius, angle, wavelength, offsetX, offsetY})) return badArgument();
  if (radius <= 0 || angle == 0) return addIdentity(width, height);
  return addTransform(
      TransformKind::SpinWave, width, height,
      {centre(width, offsetX), centre(height, offsetY), radius, angle * kRadiansPerDegree, waveNumber(wavelength)});
}

uint32_t ISE3AddWaveTransform(uint32_t width, uint32_t height, double amplitude, double wavelength,
                              uint32_t style) noexcept {
  if (!validTransform(width, height, {amplitude, wavelength}) || style > 2) return badArgument();
  if (amplitude == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Wave, width, height, {amplitude, waveNumber(wavelength)}, style);
}

uint32_t ISE3AddWowTransform(uint32_t width, uint32_t height, double amount, uint32_t style) noexcept {
  if (!validTransform(width, height, {amount}) || style > 1) return badArgument();
  const double r = halfDiagonal(width, height);
  if (amount == 0 || r == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Wow, width, height,
                      {centre(width, 0), centre(height, 0), amount / (r * r * r)}, style);
}

uint32_t ISE3AddZigZagTransform(uint32_t width, uint32_t height, double amplitude, double ridges,
                                uint32_t style) noexcept {
  if (!validTransform(width, height, {amplitude, ridges}) || style > 1) return badArgument();
  const double r = halfDiagonal(width, height);
  if (amplitude == 0 || ridges == 0 || r == 0) return addIdentity(width, height);
  return addTransform(TransformKind::ZigZag, width, height,
                      {centre(width, 0), centre(height, 0), ridges / r, amplitude}, style);
}

uint32_t ISE3AddRandomTransform(uint32_t width, uint32_t height, double amount) noexcept {
  if (!validTransform(width, height, {amount})) return badArgument();
  const double n = std::min(std::trunc(std::fabs(amount)), 1073741824.0);
  if (n == 0) return addIdentity(width, height);
  return addTransform(TransformKind::Random, width, height, {n}, transformSeed);
}

uint32_t ISE3TransformProcess(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcPitch, uint8_t* dst,
                              uint32_t dstPitch, uint32_t bytesPerPixel, uint32_t edgeMode,
                              uint32_t fillColour) noexcept {
  const ConstImageView in = imageView(src, width, height, srcPitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, dstPitch, bytesPerPixel);
  if (!validView(in, kWarpFormats) || !validView(out, kWarpFormats) || viewsOverlap(in, out) || edgeMode > kEdgeFill)
    return badArgument();
  const Transform* active[kMaxTransforms];
  size_t count = 0;
  for (size_t i = 0; i < chain.count; ++i)
    if (chain.transforms[i].kind != TransformKind::Identity) active[count++] = &chain.transforms[i];
  if (count == 0)
    copyRows(in, out);
  else
    processKernel(out, Sampler(in, edgeMode, fillColour), active, count);
  return 1;
}

uint32_t ISE3PushImage(const uint8_t* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t pitch,
                       uint8_t* dst, const int32_t* from, const int32_t* to, uint32_t mode) noexcept {
  (void)mode;
  const ConstImageView in = imageView(src, width, height, pitch, bytesPerPixel);
  const ImageView out = imageView(dst, width, height, pitch, bytesPerPixel);
  if (!validView(in, kWarpFormats) || !validView(out, kWarpFormats) || viewsOverlap(in, out) || !from || !to)
    return badArgument();
  pushKernel(in, out, from[0], from[1], to[0], to[1]);
  return 1;
}

}  // namespace rvl::imaging
