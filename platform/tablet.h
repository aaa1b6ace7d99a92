// The pen tablet, as the desktop system's tablet interface offers it: the pressure axis of
// the attached device, a context opened for a window that queues the pen's packets, the
// queue's size, and the queue read in batches, oldest packet first.
//
// On an X display with XInput 2 the tablet is the first input device with a pressure
// valuator ("Abs Pressure"); its range is the pressure axis. While a context is open, an
// event thread of its own reads the pen's motion and button events (of every device with a
// pressure valuator, so the separate eraser device some drivers create counts too) and
// queues them as packets of status, screen x and y in pixels and raw pressure. A packet's
// status has kTabletStatusInvert when the event came from the eraser end: a device whose
// driver names its tool type ERASER, or, where libwacom knows the device, whose current
// tool libwacom lists as an eraser.
//
// Without a display, or with no pressure device, there is no tablet: the axis query
// answers 0 and no context opens. Tests install a stand-in tablet, which takes the place
// of the display while installed: it has the pressure axis they give and queues the
// packets they inject.
//
// One context is open at a time. A full queue drops further packets; the next packet
// queued after that carries kTabletStatusQueueError.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace rvl::platform {

using TabletContext = uintptr_t;  // 0: none

// Packet status bits (the values the tablet interface uses).
inline constexpr uint32_t kTabletStatusQueueError = 0x02;
inline constexpr uint32_t kTabletStatusInvert = 0x10;

// Packet fields a context can carry; the packets here always hold these four.
inline constexpr uint32_t kPacketStatus = 0x0002;
inline constexpr uint32_t kPacketX = 0x0080;
inline constexpr uint32_t kPacketY = 0x0100;
inline constexpr uint32_t kPacketNormalPressure = 0x0400;

// Context options: a system context also moves the system cursor.
inline constexpr uint32_t kContextSystem = 0x0001;

// The largest queue a context takes.
inline constexpr int32_t kTabletMaxQueue = 4096;

struct TabletPacket {
  uint32_t status;
  int32_t x;  // screen pixels
  int32_t y;  // screen pixels, growing downward
  uint32_t pressure;
};

struct TabletAxis {
  int32_t minimum;
  int32_t maximum;
};

struct TabletContextSettings {
  char name[40];
  uint32_t options;
  uint32_t packetData;
  uint32_t packetMode;  // fields reported relative to the previous packet; 0: all absolute
  uint32_t moveMask;
  uint32_t buttonDownMask;
  uint32_t buttonUpMask;
  int32_t outOriginX, outOriginY;
  int32_t outExtentX, outExtentY;
};

// The pressure axis of the tablet: the size of the answer in bytes, 0 when no device has a
// pressure axis.
uint32_t tabletPressureAxis(TabletAxis& axis) noexcept;
// The default digitizing context's settings: every field set, buttons in both masks, the
// whole primary screen as output. False without a tablet.
bool tabletDefaultContext(TabletContextSettings& settings) noexcept;
// Opens a context for the window with the settings; its queue holds 8 packets until
// resized. 0 when it cannot be opened (no tablet, one already open, no display).
TabletContext tabletOpen(WindowHandle window, const TabletContextSettings& settings,
                         bool enabled) noexcept;
// Closes the context; false for one that is not open.
bool tabletClose(TabletContext context) noexcept;
// Resizes the context's queue (1 to kTabletMaxQueue packets), dropping what it held; false
// for another size or a context that is not open.
bool tabletQueueSizeSet(TabletContext context, int32_t packets) noexcept;
// Moves up to maxPackets of the oldest queued packets into packets, oldest first (null
// packets: they are dropped); returns how many. 0 for a context that is not open.
int32_t tabletPacketsGet(TabletContext context, int32_t maxPackets, TabletPacket* packets) noexcept;
// The screen width and height of the primary screen.
void primaryScreenSize(int32_t& width, int32_t& height) noexcept;
// The screen position of the window's client origin. A window of the engine's window table
// (or a host window made by its tests) is placed by the tests, at (0, 0) until then; on an
// X display any other handle is taken as an X window id. False for a window not known.
bool clientOriginOnScreen(WindowHandle window, int32_t& x, int32_t& y) noexcept;
// Whether this build reads an X display (false: the headless tablet only).
bool tabletReadsDisplay() noexcept;

namespace testing {
// A stand-in tablet whose pressure axis runs from minimum to maximum; it replaces the
// display's devices until removed. Removing it closes its context.
void installTablet(int32_t minimum, int32_t maximum);
void removeTablet();
// Queues a packet on the open context as the pen would; false without one.
bool injectPacket(const TabletPacket& packet);
// The settings and window the last context was opened with, and whether one is open.
TabletContextSettings lastContextSettings();
WindowHandle lastContextWindow();
bool tabletContextOpen();
// Makes the next open fail.
void failNextTabletOpen();
// Where the client origins of table windows are on the screen, and the stand-in tablet's
// screen size (1920 x 1080 at load).
void setClientOrigin(int32_t x, int32_t y);
void setScreenSize(int32_t width, int32_t height);
// Back to the load-time state: no stand-in tablet, no context, origin (0, 0).
void resetTablet();
}  // namespace testing

}  // namespace rvl::platform
