/*
 * Keeps one atomic 16-bit state per key number 0 to 255. Atomic bit operations let any thread
 * query or change it without a lock.
 */
#include "platform/keyboard.h"

#include <atomic>

namespace rvl::platform {

namespace {

constexpr int kKeys = 256;
std::atomic<uint16_t> keys[kKeys];

bool known(int key) { return key >= 0 && key < kKeys; }

}  // namespace

uint16_t asyncKeyState(int key) noexcept {
  if (!known(key)) return 0;
  // fetch_and returns the state from before the clear, so the caller still sees the press it
  // clears.
  return keys[key].fetch_and(uint16_t(~kKeyPressedSinceQuery));
}

namespace testing {

void pressKey(int key) noexcept {
  if (known(key)) keys[key].fetch_or(kKeyPressedSinceQuery);
}

void holdKey(int key, bool down) noexcept {
  if (!known(key)) return;
  if (down)
    keys[key].fetch_or(uint16_t(kKeyDown | kKeyPressedSinceQuery));
  else
    keys[key].fetch_and(uint16_t(~kKeyDown));
}

void resetKeyboard() noexcept {
  for (auto& key : keys) key.store(0);
}

}  // namespace testing

}  // namespace rvl::platform
