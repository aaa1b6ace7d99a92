// The screen: the X display's root window, or the picture tests supply.
#include "platform/screen.h"

#include <bit>
#include <cstring>
#include <vector>

#if RAVELIN_TABLET_X
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace rvl::platform {

namespace {

// When supplied is true, captureScreen copies bgrx instead of reading the display; a supplied
// state with no size makes capture fail.
struct ScreenState {
  bool supplied = false;      // tests supply the picture
  std::vector<uint8_t> bgrx;  // what the supplied screen shows
  int32_t width = 0;
  int32_t height = 0;
};

ScreenState screen;

// Copies width × height BGRX pixels, 4 bytes each, into a new global block that copy then owns;
// false, with copy untouched, when the block cannot be allocated.
bool copyBytes(ScreenCopy& copy, const uint8_t* bgrx, int32_t width, int32_t height) {
  const size_t bytes = size_t(width) * size_t(height) * 4;
  GlobalBlock block = globalAlloc(bytes, false);
  if (!block) return false;
  std::memcpy(globalLock(block), bgrx, bytes);
  globalUnlock(block);
  copy.block = block;
  copy.width = width;
  copy.height = height;
  return true;
}

#if RAVELIN_TABLET_X
// Largest side of a screen copy.
constexpr int32_t kMaxScreenSide = 30000;

// One channel of an X pixel on 0..255 from its mask.
uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  // The mask gives the channel's position and width: the field is shifted down, its top 8 bits
  // kept when wider, or scaled up when narrower, so a 5-bit 31 becomes 255 and 16 becomes 131.
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long v = (pixel & mask) >> shift;
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  return uint8_t(v * 255 / ((1ul << bits) - 1));
}

bool captureRootWindow(ScreenCopy& copy) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const int number = DefaultScreen(display);
  const int width = DisplayWidth(display, number), height = DisplayHeight(display, number);
  bool done = false;
  // The size check keeps the byte count bounded and rules out a zero or negative screen.
  if (width >= 1 && height >= 1 && width <= kMaxScreenSide && height <= kMaxScreenSide) {
    XImage* image = XGetImage(display, RootWindow(display, number), 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (image) {
      const size_t bytes = size_t(width) * size_t(height) * 4;
      GlobalBlock block = globalAlloc(bytes, false);
      if (block) {
        auto* out = static_cast<uint8_t*>(globalLock(block));
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x, out += 4) {
            // Reading each pixel through XGetPixel copes with whatever depth and byte order the
            // image has.
            const unsigned long pixel = XGetPixel(image, x, y);
            out[0] = channel(pixel, image->blue_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->red_mask);
            out[3] = 0;
          }
        globalUnlock(block);
        copy.block = block;
        copy.width = width;
        copy.height = height;
        done = true;
      }
      XDestroyImage(image);
    }
  }
  // The display is closed on every path once it was opened.
  XCloseDisplay(display);
  return done;
}
#endif

}  // namespace

#if RAVELIN_TABLET_X
bool screenReadsDisplay() noexcept { return true; }
#else
bool screenReadsDisplay() noexcept { return false; }
#endif

bool captureScreen(ScreenCopy& copy) noexcept {
  // Any block copy holds is freed first, so after a failure copy is empty rather than keeping an
  // old picture.
  globalFree(copy.block);
  copy.block = nullptr;
  copy.width = copy.height = 0;
  if (screen.supplied) {
    if (screen.width < 1 || screen.height < 1) return false;
    return copyBytes(copy, screen.bgrx.data(), screen.width, screen.height);
  }
#if RAVELIN_TABLET_X
  return captureRootWindow(copy);
#else
  return false;
#endif
}

namespace testing {

void setScreenPicture(const uint8_t* rgba32, int32_t width, int32_t height) {
  screen = ScreenState{};
  screen.supplied = true;
  // The screen counts as supplied even for null or empty input, so capture then fails instead of
  // reading the display.
  if (!rgba32 || width < 1 || height < 1) return;
  const size_t n = size_t(width) * size_t(height);
  screen.bgrx.resize(n * 4);
  // RGBA becomes BGRX: red and blue swap places and alpha is replaced by 0.
  for (size_t i = 0; i < n; ++i) {
    screen.bgrx[i * 4 + 0] = rgba32[i * 4 + 2];
    screen.bgrx[i * 4 + 1] = rgba32[i * 4 + 1];
    screen.bgrx[i * 4 + 2] = rgba32[i * 4 + 0];
    screen.bgrx[i * 4 + 3] = 0;
  }
  screen.width = width;
  screen.height = height;
}

void useSystemScreen() { screen = ScreenState{}; }

bool paintRootRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t red, uint8_t green,
                        uint8_t blue) {
#if RAVELIN_TABLET_X
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const int number = DefaultScreen(display);
  XColor colour{};
  // Xlib colours use 16 bits per channel; multiplying by 257 maps 255 to 65535 and 128 to 32896.
  colour.red = uint16_t(red * 257);
  colour.green = uint16_t(green * 257);
  colour.blue = uint16_t(blue * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  bool done = false;
  // When the colour cannot be allocated in the default colormap, nothing is drawn and the result
  // is false.
  if (XAllocColor(display, DefaultColormap(display, number), &colour)) {
    const Window root = RootWindow(display, number);
    GC gc = XCreateGC(display, root, 0, nullptr);
    // IncludeInferiors makes the fill cover child windows too, not only the root's uncovered area.
    XSetSubwindowMode(display, gc, IncludeInferiors);
    XSetForeground(display, gc, colour.pixel);
    XFillRectangle(display, root, gc, x, y, unsigned(width), unsigned(height));
    XFreeGC(display, gc);
    // XSync sends the fill to the server and waits before the display is closed.
    XSync(display, False);
    done = true;
  }
  XCloseDisplay(display);
  return done;
#else
  (void)x, (void)y, (void)width, (void)height, (void)red, (void)green, (void)blue;
  return false;
#endif
}

}  // namespace testing

}  // namespace rvl::platform
