// The tablet exports: opening the tablet for the painting window, reading the pen's packets
// in batches, and each packet's pressure, position, status and eraser end.
#include <algorithm>
#include <cstring>

#include "ravelin.h"
#include "tablet/tablet.h"

namespace rvl {

namespace tablet_reader {

int32_t scaledPressure(uint32_t raw) noexcept {
  float p = static_cast<float>(raw) * tablet.pressureScale;
  // (a pen pressed past the axis maximum stays at full pressure)
  return p >= 100.0f ? 100 : static_cast<int32_t>(p);
}

}  // namespace tablet_reader

namespace {

// The packet at index of the last batch; null without a context or for an index at or
// above the count (a negative index, taken as unsigned, is above it).
const platform::TabletPacket* packetAt(int32_t index) noexcept {
  if (!tablet.context || static_cast<uint32_t>(index) >= tablet.packetCount) return nullptr;
  return &tablet.packets[static_cast<uint32_t>(index)];
}

int32_t relative(int32_t position, int32_t origin) noexcept {
  int64_t d = int64_t(position) - int64_t(origin);
  return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

// The context the tablet is opened with: the driver's default digitizing context with our
// name, a system context, packets of status, x, y and normal pressure (all absolute) on
// every move and button change, output in screen pixels with y growing downward.
bool contextSettings(platform::TabletContextSettings& settings) noexcept {
  if (!platform::tabletDefaultContext(settings)) return false;
  static constexpr char kName[] = "ravelin tablet context";
  static_assert(sizeof kName <= sizeof settings.name);
  std::memcpy(settings.name, kName, sizeof kName);
  constexpr uint32_t kFields = platform::kPacketStatus | platform::kPacketX | platform::kPacketY |
                               platform::kPacketNormalPressure;  // 0x582
  settings.options = platform::kContextSystem;
  settings.packetData = kFields;
  settings.packetMode = 0;
  settings.moveMask = kFields;
  settings.buttonUpMask = settings.buttonDownMask;
  settings.outOriginX = settings.outOriginY = 0;
  int32_t width = 0, height = 0;
  platform::primaryScreenSize(width, height);
  settings.outExtentX = width;
  settings.outExtentY = -height;
  return true;
}

}  // namespace

}  // namespace rvl

extern "C" int32_t RVL_InitTablet(RVL_Window window) noexcept {
  // A context opened earlier is closed rather than left open behind the new one.
  if (rvl::tablet.context) rvl::platform::tabletClose(rvl::tablet.context);
  rvl::tablet.context = 0;
  rvl::tablet.window = window;
  rvl::platform::TabletAxis axis{};
  if (!rvl::platform::tabletPressureAxis(axis)) return 0;
  rvl::tablet.pressureMinimum = axis.minimum;
  rvl::tablet.pressureMaximum = axis.maximum;
  uint32_t range = static_cast<uint32_t>(axis.maximum) - static_cast<uint32_t>(axis.minimum);
  rvl::tablet.pressureRange = static_cast<int32_t>(range);
  // An axis without a range reports no pressure: treated as no pressure axis.
  rvl::tablet.pressureScale = range ? 100.0f / static_cast<float>(range) : 0.0f;
  if (!range) return 0;
  rvl::platform::TabletContextSettings settings{};
  if (!rvl::contextSettings(settings)) return 0;
  rvl::tablet.context = rvl::platform::tabletOpen(window, settings, true);
  if (!rvl::tablet.context) return 0;
  rvl::tablet.origin = {0, 0};
  return rvl::platform::tabletQueueSizeSet(rvl::tablet.context, rvl::kTabletQueuePackets) ? 1 : 0;
}

extern "C" int32_t RVL_SetTabletOrigin(void) noexcept {
  if (!rvl::tablet.context) return 0;
  int32_t x = 0, y = 0;
  bool found = rvl::platform::clientOriginOnScreen(rvl::tablet.window, x, y);
  rvl::tablet.origin = found ? rvl::TabletPoint{x, y} : rvl::TabletPoint{0, 0};
  return found ? 1 : 0;
}

extern "C" int32_t RVL_CloseTablet(void) noexcept {
  if (!rvl::tablet.context) return 0;
  bool closed = rvl::platform::tabletClose(rvl::tablet.context);
  rvl::tablet.context = 0;
  return closed ? 1 : 0;
}

extern "C" int32_t RVL_ResetTabletPressure(void) noexcept {
  rvl::tablet.lastPressure = rvl::kTabletResetPressure;
  if (!rvl::tablet.context) return 0;
  return rvl::platform::tabletPacketsGet(rvl::tablet.context, rvl::kTabletResetDrop, nullptr);
}

extern "C" int32_t RVL_ReadTabletPackets(void) noexcept {
  rvl::tablet.packetCount = 0;
  if (!rvl::tablet.context) return 0;
  int32_t n = rvl::platform::tabletPacketsGet(rvl::tablet.context, rvl::kTabletPackets, rvl::tablet.packets);
  rvl::tablet.packetCount = static_cast<uint32_t>(std::clamp(n, 0, rvl::kTabletPackets));
  return static_cast<int32_t>(rvl::tablet.packetCount);
}

extern "C" int32_t RVL_ReadTabletPressure(int32_t index) noexcept {
  if (!rvl::tablet.context) return rvl::tablet.lastPressure;
  if (const rvl::platform::TabletPacket* packet = rvl::packetAt(index)) {
    int32_t p = rvl::tablet_reader::scaledPressure(packet->pressure);
    if (p == 0) p = 1;
    rvl::tablet.lastPressure = p;
    return p;
  }
  // No such packet (a mouse, or a pen that sent nothing): the pressure climbs toward full.
  int32_t p = rvl::tablet.lastPressure;
  rvl::tablet.lastPressure = std::min(p + rvl::kTabletPressureStep, 100);
  return p;
}

extern "C" int32_t RVL_ReadRawTabletPressure(int32_t index) noexcept {
  const rvl::platform::TabletPacket* packet = rvl::packetAt(index);
  return packet ? rvl::tablet_reader::scaledPressure(packet->pressure) : 0;
}

extern "C" int32_t RVL_IsPacketInvert(int32_t index) noexcept {
  const rvl::platform::TabletPacket* packet = rvl::packetAt(index);
  return packet && (packet->status & rvl::platform::kTabletStatusInvert) ? 1 : 0;
}

extern "C" int32_t RVL_PacketStatus(int32_t index) noexcept {
  const rvl::platform::TabletPacket* packet = rvl::packetAt(index);
  return packet ? static_cast<int32_t>(packet->status) : 0;
}

extern "C" int32_t RVL_ReadTabletX(int32_t index) noexcept {
  const rvl::platform::TabletPacket* packet = rvl::packetAt(index);
  return packet ? rvl::relative(packet->x, rvl::tablet.origin.x) : 0;
}

extern "C" int32_t RVL_ReadTabletY(int32_t index) noexcept {
  const rvl::platform::TabletPacket* packet = rvl::packetAt(index);
  return packet ? rvl::relative(packet->y, rvl::tablet.origin.y) : 0;
}
