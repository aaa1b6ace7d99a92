/*
 * Joins every family's effect table into one array at compile time, in catalogue order, and
 * refuses to build when two rows share a name. findEffect scans that array linearly for an exact
 * name match, and allEffects hands out the same array as a span.
 */
#include "effects/effect_registry.h"

#include <array>
#include <algorithm>
#include <cstddef>

#include "effects/effects_artistic.h"
#include "effects/effects_blur.h"
#include "effects/effects_distortion.h"
#include "effects/effects_generators.h"
#include "effects/effects_script.h"
#include "effects/effects_tone.h"

namespace rvl {

namespace {

// Each family is copied in after the one before it, with at advanced by its size. For example,
// families of 3 and 2 rows give 5 rows, the second family at 3..4.
template <size_t... N>
constexpr auto join(const std::array<Effect, N>&... families) {
  std::array<Effect, (N + ...)> all{};
  size_t at = 0;
  ((std::copy(families.begin(), families.end(), all.begin() + at), at += N), ...);
  return all;
}

// The families in catalogue order; a new family is one more argument.
constexpr auto kEffects =
    join(kToneEffects, kBlurEffects, kDistortionEffects, kArtisticEffects, kGeneratorEffects, kScriptEffects);

constexpr bool namesAreUnique() {
  for (size_t i = 0; i < kEffects.size(); ++i)
    for (size_t j = i + 1; j < kEffects.size(); ++j)
      if (kEffects[i].name == kEffects[j].name) return false;
  return true;
}
// A duplicate name fails the build. findEffect returns the first match, so a later row with the
// same name could never be reached.
static_assert(namesAreUnique(), "two effects share a name");

}  // namespace

// Linear scan; the first row whose name matches is returned.
const Effect* findEffect(std::string_view name) {
  for (const Effect& effect : kEffects)
    if (effect.name == name) return &effect;
  return nullptr;
}

std::span<const Effect> allEffects() { return kEffects; }

}  // namespace rvl
