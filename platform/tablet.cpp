#include "platform/tablet.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#ifndef RAVELIN_TABLET_X
#define RAVELIN_TABLET_X 0
#endif

#if RAVELIN_TABLET_X
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
extern "C" {  // (the header declares no C linkage of its own)
#include <libwacom/libwacom.h>
}
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace rvl::platform {

namespace {

constexpr int32_t kDefaultQueue = 8;
constexpr int32_t kStandInScreenWidth = 1920;
constexpr int32_t kStandInScreenHeight = 1080;

// The open context's queue: a ring of up to capacity packets.
struct PacketQueue {
  TabletPacket packets[kTabletMaxQueue];
  int32_t capacity = kDefaultQueue;
  int32_t head = 0;
  int32_t count = 0;
  bool overflowed = false;

  void clear(int32_t newCapacity) {
    capacity = newCapacity;
    head = count = 0;
    overflowed = false;
  }
  void push(TabletPacket packet) {
    if (count == capacity) {
      overflowed = true;
      return;
    }
    if (overflowed) {
      packet.status |= kTabletStatusQueueError;
      overflowed = false;
    }
    packets[(head + count) % capacity] = packet;
    ++count;
  }
  int32_t pop(int32_t most, TabletPacket* out) {
    int32_t n = std::min(most, count);
    for (int32_t i = 0; i < n; ++i) {
      if (out) out[i] = packets[head];
      head = (head + 1) % capacity;
    }
    count -= n;
    return n;
  }
};

#if RAVELIN_TABLET_X
struct EventReader;
void stopReader(EventReader* reader) noexcept;
#endif

struct TabletState {
  std::mutex lock;  // the event thread queues packets while the caller reads them
  bool standIn = false;
  TabletAxis standInAxis{};
  int32_t screenWidth = kStandInScreenWidth;
  int32_t screenHeight = kStandInScreenHeight;
  int32_t originX = 0, originY = 0;
  bool failNextOpen = false;
  TabletContext open = 0;
  uintptr_t lastHandle = 0;
  TabletContextSettings lastSettings{};
  WindowHandle lastWindow = nullptr;
  PacketQueue queue;
#if RAVELIN_TABLET_X
  EventReader* reader = nullptr;
#endif
};

// Constructed on first use and never destroyed: the event thread may outlive static
// destruction at exit.
TabletState& state() {
  static TabletState* instance = new TabletState;
  return *instance;
}

void queuePacket(const TabletPacket& packet) {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.open) s.queue.push(packet);
}

#if RAVELIN_TABLET_X

// --- X errors ---
// A failed request on one of our own connections (a window that is gone, a property a
// device lacks, a button selection another client holds) is counted, never fatal; errors
// on other connections go to the handler that was there before ours.

constexpr int kConnectionSlots = 8;
std::atomic<Display*> ourDisplays[kConnectionSlots];
std::atomic<int> ourErrors[kConnectionSlots];
XErrorHandler previousErrorHandler = nullptr;
std::once_flag errorHandlerInstalled;

int onXError(Display* display, XErrorEvent* error) {
  for (int i = 0; i < kConnectionSlots; ++i)
    if (ourDisplays[i].load() == display) {
      ourErrors[i].fetch_add(1);
      return 0;
    }
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

bool ourDisplay(Display* display) {
  for (int i = 0; i < kConnectionSlots; ++i)
    if (ourDisplays[i].load() == display) return true;
  return false;
}

// The server went away: on our connections the loss is noted and their users stop (the
// process goes on); other connections get the handler that was there before ours.
XIOErrorHandler previousIOErrorHandler = nullptr;

int onXIOError(Display* display) {
  if (ourDisplay(display)) return 0;
  return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void onXConnectionLost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

// One connection to the display named by the environment, with XInput 2.
class XConnection {
 public:
  XConnection() {
    std::call_once(errorHandlerInstalled, [] {
      previousErrorHandler = XSetErrorHandler(onXError);
      previousIOErrorHandler = XSetIOErrorHandler(onXIOError);
    });
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    for (int i = 0; i < kConnectionSlots; ++i) {
      Display* none = nullptr;
      if (ourDisplays[i].compare_exchange_strong(none, display_)) {
        slot_ = i;
        ourErrors[i].store(0);
        break;
      }
    }
    XSetIOErrorExitHandler(display_, onXConnectionLost, &lost_);
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (slot_ < 0 || !XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
      close();
    }
  }
  ~XConnection() { close(); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  int opcode() const { return opcode_; }
  bool lost() const { return lost_.load(); }
  // Waits for the server's answers to everything sent; true when none was an error since
  // the last call.
  bool settled() {
    if (!display_ || lost()) return false;
    XSync(display_, False);
    return ourErrors[slot_].exchange(0) == 0 && !lost();
  }

 private:
  void close() {
    if (display_) XCloseDisplay(display_);
    if (slot_ >= 0) ourDisplays[slot_].store(nullptr);
    display_ = nullptr;
    slot_ = -1;
  }
  Display* display_ = nullptr;
  int slot_ = -1;
  int opcode_ = 0;
  std::atomic<bool> lost_{false};
};

// --- the pen devices ---

constexpr int kMaxPenDevices = 16;

struct PenDevice {
  int id;
  int pressureNumber;  // the valuator that reports pressure
  double minimum, maximum;
  bool eraser;
  double lastPressure;
};

int32_t toInt32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Every slave pointer with a pressure valuator, in the server's order.
int findPenDevices(Display* display, PenDevice* devices) {
  Atom pressure = XInternAtom(display, "Abs Pressure", True);
  if (pressure == None) return 0;
  int count = 0, found = 0;
  XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; info && i < count && found < kMaxPenDevices; ++i) {
    if (info[i].use != XISlavePointer && info[i].use != XIFloatingSlave) continue;
    for (int c = 0; c < info[i].num_classes; ++c) {
      if (info[i].classes[c]->type != XIValuatorClass) continue;
      auto* v = reinterpret_cast<XIValuatorClassInfo*>(info[i].classes[c]);
      if (v->label != pressure || !(v->max > v->min)) continue;
      devices[found++] = {info[i].deviceid, v->number, v->min, v->max, false, 0.0};
      break;
    }
  }
  if (info) XIFreeDeviceInfo(info);
  return found;
}

// Reads a device property of the given type and format; the caller frees data with XFree.
bool deviceProperty(Display* display, int device, const char* name, Atom type, int format,
                    unsigned long* items, unsigned char** data) {
  Atom property = XInternAtom(display, name, True);
  if (property == None) return false;
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long after = 0;
  *data = nullptr;
  if (XIGetProperty(display, device, property, 0, 256, False, type, &actualType, &actualFormat,
                    items, &after, data) != Success)
    return false;
  if (actualType != type || actualFormat != format || *items == 0) {
    if (*data) XFree(*data);
    *data = nullptr;
    return false;
  }
  return true;
}

// Whether the device's current tool is the eraser end: the driver's tool type, or, where
// libwacom knows the tablet behind the device node, the tool id the driver reports.
bool eraserEnd(Display* display, int device, WacomDeviceDatabase*& wacom) {
  unsigned long items = 0;
  unsigned char* data = nullptr;
  if (deviceProperty(display, device, "Wacom Tool Type", XA_ATOM, 32, &items, &data)) {
    // (device properties of format 32 come as 32-bit items)
    uint32_t atom = 0;
    std::memcpy(&atom, data, sizeof atom);
    XFree(data);
    char* name = XGetAtomName(display, atom);
    bool eraser = name && std::strcmp(name, "ERASER") == 0;
    if (name) XFree(name);
    if (eraser) return true;
  }
  if (!deviceProperty(display, device, "Device Node", XA_STRING, 8, &items, &data)) return false;
  char node[256] = {};
  std::memcpy(node, data, std::min<unsigned long>(items, sizeof node - 1));
  XFree(data);
  if (!wacom) wacom = libwacom_database_new();
  if (!wacom) return false;
  WacomDevice* tablet = libwacom_new_from_path(wacom, node, WFALLBACK_NONE, nullptr);
  if (!tablet) return false;  // a device libwacom does not know
  libwacom_destroy(tablet);
  if (!deviceProperty(display, device, "Wacom Serial IDs", XA_INTEGER, 32, &items, &data))
    return false;
  int32_t ids[5] = {};
  std::memcpy(ids, data, std::min<unsigned long>(items, 5) * sizeof(int32_t));
  XFree(data);
  const WacomStylus* stylus = items >= 5 && ids[4] ? libwacom_stylus_get_for_id(wacom, ids[4]) : nullptr;
  return stylus && libwacom_stylus_is_eraser(stylus);
}

// --- the event thread of the open context ---

struct EventReader {
  XConnection connection;
  PenDevice devices[kMaxPenDevices];
  int deviceCount = 0;
  int wake = -1;  // written to stop the thread
  WacomDeviceDatabase* wacom = nullptr;
  std::thread thread;
};

// The pressure value as raw pressure on the first device's axis.
uint32_t rawPressure(const PenDevice& device, const PenDevice& tablet, double value) {
  double v = value;
  if (&device != &tablet)
    v = tablet.minimum + (value - device.minimum) * (tablet.maximum - tablet.minimum) /
                             (device.maximum - device.minimum);
  if (!(v == v) || v <= 0.0) return 0;
  return static_cast<uint32_t>(std::lround(std::min(v, 4294967295.0)));
}

void readEvent(EventReader& r, XGenericEventCookie& cookie) {
  if (cookie.extension != r.connection.opcode() || !XGetEventData(r.connection.display(), &cookie))
    return;
  if (cookie.evtype == XI_Motion || cookie.evtype == XI_ButtonPress || cookie.evtype == XI_ButtonRelease) {
    auto* e = static_cast<XIDeviceEvent*>(cookie.data);
    PenDevice* device = nullptr;
    for (int i = 0; i < r.deviceCount; ++i)
      if (r.devices[i].id == e->sourceid && e->deviceid == e->sourceid) device = &r.devices[i];
    if (device) {
      if (cookie.evtype == XI_ButtonPress) device->eraser = eraserEnd(r.connection.display(), device->id, r.wacom);
      // The event carries only the valuators that changed, packed in mask order.
      int n = device->pressureNumber, index = 0;
      if (n < e->valuators.mask_len * 8 && XIMaskIsSet(e->valuators.mask, n)) {
        for (int b = 0; b < n; ++b)
          if (XIMaskIsSet(e->valuators.mask, b)) ++index;
        device->lastPressure = e->valuators.values[index];
      }
      queuePacket({device->eraser ? kTabletStatusInvert : 0u, toInt32(e->root_x), toInt32(e->root_y),
                   rawPressure(*device, r.devices[0], device->lastPressure)});
    }
  }
  XFreeEventData(r.connection.display(), &cookie);
}

void runReader(EventReader* r) {
  Display* display = r->connection.display();
  pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {r->wake, POLLIN, 0}};
  while (!r->connection.lost()) {
    while (XPending(display) > 0 && !r->connection.lost()) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.xcookie.type == GenericEvent) readEvent(*r, event.xcookie);
    }
    if (r->connection.lost()) break;
    if (poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[1].revents) break;
    if (waits[0].revents & (POLLHUP | POLLERR)) break;
  }
}

// Opens the reader: every pen device selected on the root window, the thread started. Null
// without a display or a pen device.
EventReader* startReader() noexcept {
  auto* r = new (std::nothrow) EventReader;
  if (!r) return nullptr;
  Display* display = r->connection.display();
  if (display) r->deviceCount = findPenDevices(display, r->devices);
  if (!display || r->deviceCount == 0) {
    delete r;
    return nullptr;
  }
  Window root = DefaultRootWindow(display);
  for (int i = 0; i < r->deviceCount; ++i) {
    r->devices[i].eraser = eraserEnd(display, r->devices[i].id, r->wacom);
    // Each pen device by its own id, so the master pointer's events (and the host's core
    // events) are left alone. Only one client may select button presses on a window: when
    // another holds them, motion and button releases are enough.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{r->devices[i].id, static_cast<int>(sizeof bits), bits};
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_ButtonPress);
    XISelectEvents(display, root, &mask, 1);
    if (!r->connection.settled()) {
      std::memset(bits, 0, sizeof bits);
      XISetMask(bits, XI_Motion);
      XISetMask(bits, XI_ButtonRelease);
      XISelectEvents(display, root, &mask, 1);
      r->connection.settled();
    }
  }
  r->wake = eventfd(0, EFD_CLOEXEC);
  if (r->wake >= 0) {
    try {
      r->thread = std::thread(runReader, r);
    } catch (...) {
    }
  }
  if (!r->thread.joinable()) {
    stopReader(r);
    return nullptr;
  }
  return r;
}

void stopReader(EventReader* r) noexcept {
  if (!r) return;
  if (r->thread.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(r->wake, &one, sizeof one);
    r->thread.join();
  }
  if (r->wake >= 0) ::close(r->wake);
  if (r->wacom) libwacom_database_destroy(r->wacom);
  delete r;
}

uint32_t displayPressureAxis(TabletAxis& axis) {
  XConnection connection;
  if (!connection.display()) return 0;
  PenDevice devices[kMaxPenDevices];
  if (findPenDevices(connection.display(), devices) == 0) return 0;
  axis = {toInt32(devices[0].minimum), toInt32(devices[0].maximum)};
  return sizeof(TabletAxis);
}

bool displayScreenSize(int32_t& width, int32_t& height) {
  XConnection connection;
  Display* display = connection.display();
  if (!display) return false;
  width = DisplayWidth(display, DefaultScreen(display));
  height = DisplayHeight(display, DefaultScreen(display));
  return true;
}

bool displayClientOrigin(WindowHandle window, int32_t& x, int32_t& y) {
  XConnection connection;
  Display* display = connection.display();
  if (!display || !window) return false;
  int atX = 0, atY = 0;
  Window child = None;
  XTranslateCoordinates(display, static_cast<Window>(reinterpret_cast<uintptr_t>(window)),
                        DefaultRootWindow(display), 0, 0, &atX, &atY, &child);
  if (!connection.settled()) return false;
  x = atX;
  y = atY;
  return true;
}

#endif  // RAVELIN_TABLET_X

}  // namespace

uint32_t tabletPressureAxis(TabletAxis& axis) noexcept {
  TabletState& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.standIn) {
      axis = s.standInAxis;
      return sizeof(TabletAxis);
    }
  }
#if RAVELIN_TABLET_X
  try {
    return displayPressureAxis(axis);
  } catch (...) {
  }
#endif
  return 0;
}

bool tabletDefaultContext(TabletContextSettings& settings) noexcept {
  TabletAxis axis{};
  if (!tabletPressureAxis(axis)) return false;
  settings = {};
  std::strcpy(settings.name, "Default Digitizing");
  settings.packetData = settings.moveMask = 0xFFFF;
  settings.buttonDownMask = settings.buttonUpMask = 0xFFFFFFFFu;
  primaryScreenSize(settings.outExtentX, settings.outExtentY);
  return true;
}

TabletContext tabletOpen(WindowHandle window, const TabletContextSettings& settings,
                         bool enabled) noexcept {
  TabletState& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  s.lastSettings = settings;
  s.lastSettings.name[sizeof s.lastSettings.name - 1] = '\0';
  s.lastWindow = window;
  if (s.open || std::exchange(s.failNextOpen, false)) return 0;
  if (!s.standIn) {
#if RAVELIN_TABLET_X
    hold.unlock();
    EventReader* reader = startReader();
    hold.lock();
    if (!reader) return 0;
    if (s.open) {  // (another open won meanwhile)
      hold.unlock();
      stopReader(reader);
      return 0;
    }
    s.reader = reader;
#else
    return 0;
#endif
  }
  (void)enabled;  // a disabled context would queue nothing; the engine always enables
  s.queue.clear(kDefaultQueue);
  s.open = ++s.lastHandle;
  return s.open;
}

bool tabletClose(TabletContext context) noexcept {
  TabletState& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  if (!context || context != s.open) return false;
  s.open = 0;
  s.queue.clear(kDefaultQueue);
#if RAVELIN_TABLET_X
  EventReader* reader = std::exchange(s.reader, nullptr);
  hold.unlock();
  stopReader(reader);  // (the thread may be waiting for the lock to queue a packet)
#endif
  return true;
}

bool tabletQueueSizeSet(TabletContext context, int32_t packets) noexcept {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!context || context != s.open || packets < 1 || packets > kTabletMaxQueue) return false;
  s.queue.clear(packets);
  return true;
}

int32_t tabletPacketsGet(TabletContext context, int32_t maxPackets, TabletPacket* packets) noexcept {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!context || context != s.open || maxPackets <= 0) return 0;
  return s.queue.pop(maxPackets, packets);
}

void primaryScreenSize(int32_t& width, int32_t& height) noexcept {
  TabletState& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    width = s.screenWidth;
    height = s.screenHeight;
    if (s.standIn) return;
  }
#if RAVELIN_TABLET_X
  try {
    displayScreenSize(width, height);
  } catch (...) {
  }
#endif
}

bool clientOriginOnScreen(WindowHandle window, int32_t& x, int32_t& y) noexcept {
  if (isWindow(window)) {
    TabletState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    x = s.originX;
    y = s.originY;
    return true;
  }
#if RAVELIN_TABLET_X
  try {
    return displayClientOrigin(window, x, y);
  } catch (...) {
  }
#endif
  return false;
}

bool tabletReadsDisplay() noexcept { return RAVELIN_TABLET_X != 0; }

namespace testing {

void installTablet(int32_t minimum, int32_t maximum) {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.standIn = true;
  s.standInAxis = {minimum, maximum};
}

void removeTablet() {
  TabletState& s = state();
  TabletContext open = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.standIn = false;
    open = s.open;
  }
  tabletClose(open);
}

bool injectPacket(const TabletPacket& packet) {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!s.open) return false;
  s.queue.push(packet);
  return true;
}

TabletContextSettings lastContextSettings() {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.lastSettings;
}

WindowHandle lastContextWindow() {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.lastWindow;
}

bool tabletContextOpen() {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.open != 0;
}

void failNextTabletOpen() {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.failNextOpen = true;
}

void setClientOrigin(int32_t x, int32_t y) {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.originX = x;
  s.originY = y;
}

void setScreenSize(int32_t width, int32_t height) {
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.screenWidth = width;
  s.screenHeight = height;
}

void resetTablet() {
  removeTablet();
  TabletState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.screenWidth = kStandInScreenWidth;
  s.screenHeight = kStandInScreenHeight;
  s.originX = s.originY = 0;
  s.failNextOpen = false;
  s.lastSettings = {};
  s.lastWindow = nullptr;
}

}  // namespace testing

}  // namespace rvl::platform
