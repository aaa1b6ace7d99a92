// The screen: a copy of what the primary screen shows.
//
// On an X display (DISPLAY set, the X libraries built in) the screen is the default screen's
// root window; without one there is no screen. Tests may supply the picture the screen
// shows instead.
#pragma once

#include <cstdint>

#include "platform/global_memory.h"

namespace rvl::platform {

// A copy of the screen: width * height pixels of four bytes (blue, green, red, unused),
// rows top to bottom without padding.
struct ScreenCopy {
  GlobalBlock block = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ScreenCopy() = default;
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;
  ~ScreenCopy() { globalFree(block); }
};

// Copies the screen; false (copy left empty) when there is no screen or no memory.
bool captureScreen(ScreenCopy& copy) noexcept;

// Whether this build reads an X display.
bool screenReadsDisplay() noexcept;

namespace testing {
// The screen shows the width * height RGBA32 picture from now on (the alpha bytes are not
// shown); null or a size below 1 means no screen.
void setScreenPicture(const uint8_t* rgba32, int32_t width, int32_t height);
// Back to the system's screen.
void useSystemScreen();
// Fills a rectangle of the X display's root window with the colour (red, green, blue);
// false without a display.
bool paintRootRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t red, uint8_t green,
                        uint8_t blue);
}  // namespace testing

}  // namespace rvl::platform
