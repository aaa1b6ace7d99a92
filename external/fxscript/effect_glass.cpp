// Effect 39: glass. The picture is seen through bumpy glass: every point is displaced by
// two fields of smooth noise drawn from the seed.
//
// Slot 3 is the seed, slot 4 the strength s in tenths of a pixel, slot 5 the size of the
// bumps: the noise lattice is 4 × max(1, slot 5) pixels wide. The pixel centre (x, y)
// shows (x, y) + s / 10 × (n(x, y, seed), n(x, y, seed + 1)), where n is value noise
// (random.h's lattice hash of the seed, in −1..1 at the lattice points, blended with the
// quintic smoothstep). Smooth sampling; past the picture's edges the edge pixels repeat.
// Strength 0 leaves the picture as it is.
#include <algorithm>
#include <cmath>

#include "external/fxscript/distortion.h"
#include "external/fxscript/random.h"
#include "external/fxscript/warp_picture.h"

namespace rvl::fxscript {

namespace {

double lattice(uint32_t seed, int32_t i, int32_t j) { return latticeHash(seed, i, j) * (2.0 / 4294967295.0) - 1.0; }

// Value noise of one seed, the corners of the last lattice cell kept (the points of a run
// mostly share a cell).
class Noise {
 public:
  explicit Noise(uint32_t seed) : seed_(seed) {}
  double at(double u, double v) {
    const double fu = std::floor(u), fv = std::floor(v);
    const int32_t i = static_cast<int32_t>(fu), j = static_cast<int32_t>(fv);
    if (!known_ || i != i_ || j != j_) {
      known_ = true;
      i_ = i;
      j_ = j;
      c00_ = lattice(seed_, i, j);
      c10_ = lattice(seed_, i + 1, j);
      c01_ = lattice(seed_, i, j + 1);
      c11_ = lattice(seed_, i + 1, j + 1);
    }
    const double tu = u - fu, tv = v - fv;
    const double su = tu * tu * tu * (tu * (tu * 6 - 15) + 10), sv = tv * tv * tv * (tv * (tv * 6 - 15) + 10);
    const double top = c00_ + (c10_ - c00_) * su;
    const double bottom = c01_ + (c11_ - c01_) * su;
    return top + (bottom - top) * sv;
  }

 private:
  uint32_t seed_;
  bool known_ = false;
  int32_t i_ = 0, j_ = 0;
  double c00_ = 0, c10_ = 0, c01_ = 0, c11_ = 0;
};

}  // namespace

bool glassPicture(uint8_t* picture, int32_t width, int32_t height, const EffectValues& values) noexcept {
  const int32_t strength = values.slot[4];
  if (strength == 0) return true;
  const uint32_t seed = static_cast<uint32_t>(values.slot[3]);
  const double amount = strength / 10.0, cell = 4.0 * std::max(1, values.slot[5]);
  return warpRuns(picture, width, height, true, Outside::Edge,
                  [&](double cy, int32_t x0, int32_t n, double* xs, double* ys) {
                    Noise across(seed), down(seed + 1);
                    const double v = cy / cell;
                    for (int32_t i = 0; i < n; ++i) {
                      const double x = x0 + i + 0.5, u = x / cell;
                      xs[i] = x + amount * across.at(u, v);
                      ys[i] = cy + amount * down.at(u, v);
                    }
                  });
}

}  // namespace rvl::fxscript
