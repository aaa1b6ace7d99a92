// The keyboard's asynchronous key state: whether a key is down now, and whether it went
// down since its state was last asked for.
//
// The desktop keeps two bits for every key: "down" while it is held, and "pressed since
// the last query", which asking for the state clears. A headless system has no keyboard,
// so no key is ever down or pressed, until a test presses one with the hooks below. The
// state may be asked for and changed from any thread.
#pragma once

#include <cstdint>

namespace rvl::platform {

// Key numbers (the values the desktop system uses).
inline constexpr int kKeyEscape = 0x1B;

// The bits of a key state.
inline constexpr uint16_t kKeyDown = 0x8000;
inline constexpr uint16_t kKeyPressedSinceQuery = 0x0001;

// The state of the key: kKeyDown while it is held, kKeyPressedSinceQuery when it went
// down since the previous query of this key (this query clears that bit). 0 for a key
// number outside 0 to 255.
uint16_t asyncKeyState(int key) noexcept;

namespace testing {
// The key goes down and up again: it counts as pressed until its state is next asked for.
void pressKey(int key) noexcept;
// The key is held down (going down counts as a press) or let go.
void holdKey(int key, bool down) noexcept;
// No key down, none pressed.
void resetKeyboard() noexcept;
}  // namespace testing

}  // namespace rvl::platform
