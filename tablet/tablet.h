// Tablet input: the pen's position, pressure and eraser end, read from the tablet's packet
// queue in batches while the user paints.
#pragma once

#include <cstdint>

#include "platform/tablet.h"

namespace rvl {

inline constexpr int32_t kTabletPackets = 256;      // packets read in one batch
inline constexpr int32_t kTabletQueuePackets = 256;  // the context's queue
inline constexpr int32_t kTabletResetDrop = 1000;    // packets a reset removes at most
inline constexpr int32_t kTabletInitialPressure = 100;
inline constexpr int32_t kTabletResetPressure = 10;
inline constexpr int32_t kTabletPressureStep = 25;  // climb of the fallback pressure

struct TabletPoint {
  int32_t x, y;
};

// The engine-wide tablet state.
struct TabletState {
  platform::TabletContext context;  // 0: none
  platform::WindowHandle window;    // the window given to RVL_InitTablet
  int32_t pressureMinimum;
  int32_t pressureMaximum;
  int32_t pressureRange;  // maximum - minimum
  float pressureScale;    // 100 / range, the range taken as unsigned; 0 for an empty range
  platform::TabletPacket packets[kTabletPackets];  // the last batch read
  uint32_t packetCount;                             // how many of them are valid
  TabletPoint origin;  // screen position of the window's client origin
  int32_t lastPressure;
};

extern TabletState tablet;

// The load-time state: no context, no packets, origin (0, 0), last pressure 100.
TabletState initialTabletState();
// Closes an open context and returns the subsystem to its load-time state.
void resetTabletState();

namespace tablet_reader {
// A raw pressure on the 0-to-100 scale, truncated; at most 100.
int32_t scaledPressure(uint32_t raw) noexcept;
}  // namespace tablet_reader

}  // namespace rvl
