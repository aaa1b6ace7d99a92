// The registry of numbered built-in effects: the rows below, then each family's table
// (effect_families.h). A new effect adds one row to its family's table.
#include "external/fxscript/effect_families.h"
#include "external/fxscript/effects.h"

namespace rvl::fxscript {

namespace {

constexpr SlotDefault kRotateDefaults[] = {{kRotateAngleSlot, 0}, {kRotateScaleSlot, 100}};

constexpr SlotDefault kColorizeDefaults[] = {{kColorizeSaturationSlot, 128}, {kColorizeLightnessSlot, 128}};

constexpr EffectEntry kEffects[] = {
    {kColorizeEffect, "Colorize", colorizePicture, kColorizeDefaults},
    {kRotateEffect, "Rotate", rotatePicture, kRotateDefaults},
};

// Every family's table (built at the first look-up, after every table exists).
std::span<const std::span<const EffectEntry>> families() noexcept {
  static const std::span<const EffectEntry> all[] = {kEffects, kDistortionScriptEffects, kArtisticScriptEffects,
                                                     kGeneratorScriptEffects};
  return all;
}

}  // namespace

const EffectEntry* findEffect(int32_t number) noexcept {
  for (std::span<const EffectEntry> family : families())
    for (const EffectEntry& entry : family)
      if (entry.number == number) return &entry;
  return nullptr;
}

std::vector<int32_t> effectNumbers() {
  std::vector<int32_t> numbers;
  for (std::span<const EffectEntry> family : families())
    for (const EffectEntry& entry : family) numbers.push_back(entry.number);
  return numbers;
}

EffectValues defaultValues(const EffectEntry& entry) noexcept {
  EffectValues values{};
  for (const SlotDefault& d : entry.defaults)
    if (d.slot >= 0 && d.slot < kEffectSlots) values.slot[d.slot] = d.value;
  return values;
}

}  // namespace rvl::fxscript
