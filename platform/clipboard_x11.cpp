// The CLIPBOARD selection behind the clipboard: one connection, one hidden window and one
// event thread, which alone talks to the server; the callers post requests to it and wait
// for the answers. Also the conversions of a DIB block to and from the PNG and BMP files
// the selection carries, which need no display.
#include "platform/clipboard_x11.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/little_endian.h"

#ifndef RAVELIN_TABLET_X
#define RAVELIN_TABLET_X 0
#endif

#if RAVELIN_TABLET_X
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace rvl::platform {

namespace {

// Pictures other programs hand us: the largest side and pixel count a DIB may have, and
// the most bytes one transfer may bring.
constexpr int32_t kMaxSide = 30000;
constexpr size_t kMaxPixels = size_t(1) << 28;
constexpr size_t kMaxTransferBytes = (size_t(1) << 30) + (size_t(1) << 20);

// A byte buffer from the platform heap that grows by doubling; null data when empty.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { deallocate(data_); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }
  // Sets the size (content kept up to the old size); false when no memory.
  bool resize(size_t bytes) {
    if (bytes > capacity_) {
      size_t capacity = std::max(bytes, capacity_ * 2);
      auto* grown = static_cast<uint8_t*>(allocate(capacity));
      if (!grown) {
        capacity = bytes;
        grown = static_cast<uint8_t*>(allocate(capacity));
        if (!grown) return false;
      }
      if (size_) std::memcpy(grown, data_, size_);
      deallocate(data_);
      data_ = grown;
      capacity_ = capacity;
    }
    size_ = bytes;
    return true;
  }
  bool append(const uint8_t* bytes, size_t count) {
    if (count > kMaxTransferBytes - size_ || size_ > kMaxTransferBytes) return false;
    const size_t at = size_;
    if (!resize(size_ + count)) return false;
    if (count) std::memcpy(data_ + at, bytes, count);
    return true;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// --- DIB blocks ---

// The layout of a DIB this layer converts: 24 or 32 bits, BI_RGB or (at 32 bits) bit
// fields, an info, V2, V3, V4 or V5 header, either row order, every row in the block.
struct DibForm {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  bool bitFields = false;
  uint32_t masks[4] = {};  // red, green, blue, alpha (alpha 0: none)
  size_t pixelOffset = 0;  // header, masks and colour table
  size_t rowBytes = 0;
  size_t end = 0;  // past the last row
};

bool contiguous(uint32_t mask) {
  if (!mask) return true;
  const uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

bool readDibForm(const uint8_t* b, size_t size, DibForm& f) {
  if (!b || size < 40) return false;
  const uint32_t headerBytes = read32(b);
  if (headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 &&
      headerBytes != 124)
    return false;
  if (headerBytes > size) return false;
  const int32_t width = int32_t(read32(b + 4));
  const int32_t height = int32_t(read32(b + 8));
  const uint32_t planes = read16(b + 12), bits = read16(b + 14);
  const uint32_t compression = read32(b + 16), coloursUsed = read32(b + 32);
  if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) return false;
  if (planes != 1 || (bits != 24 && bits != 32) || coloursUsed > 256) return false;
  f.width = width;
  f.height = height < 0 ? -height : height;
  if (size_t(f.width) * size_t(f.height) > kMaxPixels) return false;
  f.topDown = height < 0;
  f.bits = bits;
  size_t offset = headerBytes;
  f.bitFields = compression == 3;
  if (f.bitFields) {
    if (bits != 32) return false;
    if (headerBytes == 40) {
      if (size < 52) return false;
      offset += 12;
    }
    for (int i = 0; i < 3; ++i) f.masks[i] = read32(b + 40 + 4 * i);
    f.masks[3] = headerBytes >= 56 ? read32(b + 52) : 0;
    if (!f.masks[0] || !f.masks[1] || !f.masks[2]) return false;
    for (uint32_t m : f.masks)
      if (!contiguous(m)) return false;
  } else if (compression == 0) {
    f.masks[0] = 0x00FF0000u, f.masks[1] = 0x0000FF00u, f.masks[2] = 0x000000FFu;
    f.masks[3] = bits == 32 ? 0xFF000000u : 0;
  } else {
    return false;
  }
  offset += size_t(coloursUsed) * 4;
  f.pixelOffset = offset;
  f.rowBytes = (size_t(width) * bits + 31) / 32 * 4;
  if (offset > size || f.rowBytes * size_t(f.height) > size - offset) return false;
  f.end = offset + f.rowBytes * size_t(f.height);
  return true;
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  return uint8_t(v * 255u / ((1u << bits) - 1u));
}

// The DIB's pixels as top-down RGBA32 (out holds width * height * 4 bytes). A 32-bit
// BI_RGB DIB whose fourth bytes are all 0 has no alpha: its pixels get 255.
void dibPixels(const uint8_t* b, const DibForm& f, uint8_t* out) {
  const size_t stride = size_t(f.bits / 8);
  bool alpha = f.masks[3] != 0;
  if (alpha && !f.bitFields) {
    alpha = false;
    for (int32_t y = 0; y < f.height && !alpha; ++y) {
      const uint8_t* row = b + f.pixelOffset + size_t(y) * f.rowBytes;
      for (int32_t x = 0; x < f.width; ++x)
        if (row[size_t(x) * 4 + 3]) {
          alpha = true;
          break;
        }
    }
  }
  for (int32_t y = 0; y < f.height; ++y) {
    const int32_t stored = f.topDown ? y : f.height - 1 - y;
    const uint8_t* row = b + f.pixelOffset + size_t(stored) * f.rowBytes;
    uint8_t* o = out + size_t(y) * size_t(f.width) * 4;
    for (int32_t x = 0; x < f.width; ++x, o += 4) {
      const uint8_t* p = row + size_t(x) * stride;
      const uint32_t pixel = stride == 4 ? read32(p) : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      o[0] = channel(pixel, f.masks[0]);
      o[1] = channel(pixel, f.masks[1]);
      o[2] = channel(pixel, f.masks[2]);
      o[3] = alpha ? channel(pixel, f.masks[3]) : 255;
    }
  }
}

// A PNG file of the DIB (8-bit RGBA); false when the DIB is not one this layer reads or no
// memory.
bool pngFromDib(const uint8_t* dib, size_t size, ByteBuffer& out) {
  out.clear();
  DibForm f;
  if (!readDibForm(dib, size, f)) return false;
  ByteBuffer rgba;
  if (!rgba.resize(size_t(f.width) * size_t(f.height) * 4)) return false;
  dibPixels(dib, f, rgba.data());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(f.width);
  image.height = png_uint_32(f.height);
  image.format = PNG_FORMAT_RGBA;
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(image);
  if (!out.resize(bytes)) return false;
  const bool done = png_image_write_to_memory(&image, out.data(), &bytes, 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!done) {
    out.clear();
    return false;
  }
  out.resize(bytes);
  return true;
}

// A BMP file of the DIB: the file header, then the DIB up to its last row.
bool bmpFromDib(const uint8_t* dib, size_t size, ByteBuffer& out) {
  out.clear();
  DibForm f;
  if (!readDibForm(dib, size, f) || f.end > 0xFFFFFFFFu - 14) return false;
  if (!out.resize(14 + f.end)) return false;
  uint8_t* o = out.data();
  o[0] = 'B';
  o[1] = 'M';
  write32(o + 2, uint32_t(14 + f.end));
  write32(o + 6, 0);
  write32(o + 10, uint32_t(14 + f.pixelOffset));
  std::memcpy(o + 14, dib, f.end);
  return true;
}

// The DIB of a PNG file: a V5 header with bit fields (alpha in the top byte), rows
// bottom-up. Null for what libpng cannot read whole, a picture too large, or no memory.
GlobalBlock dibFromPng(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 8) return nullptr;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    png_image_free(&image);
    return nullptr;
  }
  const size_t w = image.width, h = image.height;
  if (w < 1 || h < 1 || w > size_t(kMaxSide) || h > size_t(kMaxSide) || w * h > kMaxPixels) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_BGRA;
  constexpr size_t kHeader = 124;
  GlobalBlock block = globalAlloc(kHeader + w * h * 4, true);
  if (!block) {
    png_image_free(&image);
    return nullptr;
  }
  auto* o = static_cast<uint8_t*>(globalLock(block));
  write32(o, kHeader);
  write32(o + 4, uint32_t(w));
  write32(o + 8, uint32_t(h));
  write16(o + 12, 1);
  write16(o + 14, 32);
  write32(o + 16, 3);  // BI_BITFIELDS
  write32(o + 20, uint32_t(w * h * 4));
  write32(o + 24, 2835);
  write32(o + 28, 2835);
  write32(o + 40, 0x00FF0000u);
  write32(o + 44, 0x0000FF00u);
  write32(o + 48, 0x000000FFu);
  write32(o + 52, 0xFF000000u);
  write32(o + 56, 0x73524742u);  // "sRGB"
  write32(o + 108, 4);           // the picture rendering intent
  // (a negative stride asks libpng for the rows bottom-up)
  const bool done =
      png_image_finish_read(&image, nullptr, o + kHeader, -static_cast<png_int_32>(w * 4), nullptr) != 0;
  png_image_free(&image);
  globalUnlock(block);
  if (!done) {
    globalFree(block);
    return nullptr;
  }
  return block;
}

// The DIB of a BMP file: its info header and tables, then its rows wherever the file
// header puts them. Null for a file that is not a DIB this layer reads.
GlobalBlock dibFromBmp(const uint8_t* bytes, size_t size) {
  if (!bytes || size < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  const size_t pixels = read32(bytes + 10);
  const uint8_t* info = bytes + 14;
  const size_t infoSize = size - 14;
  DibForm f;
  const uint32_t headerBytes = read32(info);
  if (headerBytes < 40 || headerBytes > infoSize) return nullptr;
  size_t tables = headerBytes + size_t(read32(info + 32)) * 4;
  if (headerBytes == 40 && read32(info + 16) == 3) tables += 12;
  if (read32(info + 32) > 256 || pixels < 14 + tables || pixels > size) return nullptr;
  const size_t total = tables + (size - pixels);
  GlobalBlock block = globalAlloc(total, false);
  if (!block) return nullptr;
  auto* o = static_cast<uint8_t*>(globalLock(block));
  std::memcpy(o, info, tables);
  std::memcpy(o + tables, bytes + pixels, size - pixels);
  const bool good = readDibForm(o, total, f) && f.pixelOffset == tables;
  globalUnlock(block);
  if (!good) {
    globalFree(block);
    return nullptr;
  }
  return block;
}

std::vector<uint8_t> copyOut(const ByteBuffer& b) {
  return b.size() ? std::vector<uint8_t>(b.data(), b.data() + b.size()) : std::vector<uint8_t>{};
}

// --- what the callers and the event thread share ---

struct Shared {
  std::mutex lock;
  std::condition_variable answered;
  GlobalBlock offered = nullptr;  // the clipboard's block (the clipboard owns it)
  uint64_t generation = 0;        // counts the changes of offered
  bool taken = false;             // another program took the selection
  uint64_t claimsAsked = 0, claimsAnswered = 0;
  bool claimResult = false;
  uint64_t fetchesAsked = 0, fetchesAnswered = 0;
  DesktopFetch fetchResult = DesktopFetch::none;
  GlobalBlock fetched = nullptr;
  bool threadEnded = true;
  std::atomic<bool> enabled{true};
  std::atomic<size_t> chunk{0};
  std::mutex connecting;  // one caller opens or closes the connection at a time
};

// Constructed on first use and never destroyed: it must outlive every caller at exit.
Shared& shared() {
  static Shared* instance = new Shared;
  return *instance;
}

}  // namespace

void offerDesktopClipboard(GlobalBlock dib) noexcept {
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.offered != dib) ++s.generation;
  s.offered = dib;
}

bool desktopClipboardTaken() noexcept {
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.lock);
  const bool taken = s.taken;
  s.taken = false;
  return taken;
}

namespace testing {
void setDesktopClipboardEnabled(bool enabled) noexcept {
  shared().enabled.store(enabled);
  if (!enabled) closeDesktopClipboard();
}
void setDesktopTransferChunk(size_t bytes) noexcept { shared().chunk.store(bytes); }
}  // namespace testing

#if RAVELIN_TABLET_X

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kAnswerTime{1000};      // the longest wait for one answer of the server or owner
constexpr milliseconds kTransferIdle{5000};    // an INCR transfer out that stalls this long is dropped
constexpr milliseconds kCallerPatience{30000};  // a caller's wait for the thread, whatever it does
constexpr milliseconds kReconnectPause{1000};   // between attempts to reach a display that failed
constexpr size_t kDefaultChunk = size_t(256) << 10;

// --- X errors: failed requests on our connection (a requestor window gone) are ignored;
// a lost server marks the connection lost; other connections keep their handlers ---

std::atomic<Display*> ourDisplay{nullptr};
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIOErrorHandler = nullptr;
std::once_flag handlersInstalled;

int onXError(Display* display, XErrorEvent* error) {
  if (display == ourDisplay.load()) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

int onXIOError(Display* display) {
  if (display == ourDisplay.load()) return 0;
  return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void onConnectionLost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

// A finished picture shared by the transfers that send it.
struct Picture {
  ByteBuffer bytes;
};

// An INCR transfer to another program: the next piece goes when it deletes the property.
struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::shared_ptr<Picture> picture;
  size_t offset;
  Clock::time_point last;
};

enum AtomIndex { kClipboard, kTargets, kTimestamp, kIncr, kPng, kBmp, kReceive, kStamp, kAtomCount };
const char* const kAtomNames[kAtomCount] = {"CLIPBOARD", "TARGETS",   "TIMESTAMP",          "INCR",
                                            "image/png", "image/bmp", "RAVELIN_SELECTION", "RAVELIN_TIME"};

struct Desktop {
  std::string name;
  Display* display = nullptr;
  Window window = None;
  Atom atoms[kAtomCount] = {};
  size_t requestBytes = 0;  // the largest request the server takes
  int wake = -1;            // written when a request is posted or the thread must stop
  std::atomic<bool> lost{false};
  std::atomic<bool> stop{false};
  std::thread thread;

  // The event thread's own.
  bool owner = false;
  Time ownedSince = CurrentTime;
  std::vector<Transfer> transfers;
  uint64_t cachedGeneration = ~uint64_t(0);
  std::shared_ptr<Picture> png, bmp;
  bool notified = false;
  XSelectionEvent notice{};
  uint64_t incoming = 0;  // new values of the receiving property
  bool stamped = false;
  Time stampTime = CurrentTime;
};

// The open connection (guarded by Shared::connecting), and the last display that failed.
Desktop* desktop = nullptr;
std::string failedName;
Clock::time_point failedAt;

Atom atom(const Desktop& d, AtomIndex i) { return d.atoms[i]; }

size_t chunkBytes(const Desktop& d) {
  const size_t asked = shared().chunk.load();
  return std::max<size_t>(1, std::min(asked ? asked : kDefaultChunk, d.requestBytes));
}

// Encodes the offered block again when it changed since the last request.
void refreshPictures(Desktop& d) {
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.lock);
  if (d.cachedGeneration == s.generation) return;
  d.png.reset();
  d.bmp.reset();
  d.cachedGeneration = s.generation;
  if (!s.offered) return;
  const auto* dib = static_cast<const uint8_t*>(globalLock(s.offered));
  const size_t size = globalSize(s.offered);
  try {
    auto png = std::make_shared<Picture>();
    if (pngFromDib(dib, size, png->bytes)) d.png = std::move(png);
    auto bmp = std::make_shared<Picture>();
    if (bmpFromDib(dib, size, bmp->bytes)) d.bmp = std::move(bmp);
  } catch (const std::bad_alloc&) {
    d.png.reset();
    d.bmp.reset();
  }
  globalUnlock(s.offered);
}

void stopWatching(Desktop& d, Window requestor) {
  for (const Transfer& t : d.transfers)
    if (t.requestor == requestor) return;
  XSelectInput(d.display, requestor, NoEventMask);
}

// Puts the picture into the requestor's property, at once or as the first step of INCR.
bool sendPicture(Desktop& d, Window requestor, Atom property, Atom type, const std::shared_ptr<Picture>& picture) {
  const size_t size = picture->bytes.size();
  if (size <= chunkBytes(d)) {
    XChangeProperty(d.display, requestor, property, type, 8, PropModeReplace, picture->bytes.data(), int(size));
    return true;
  }
  try {
    d.transfers.push_back({requestor, property, type, picture, 0, Clock::now()});
  } catch (const std::bad_alloc&) {
    return false;
  }
  XSelectInput(d.display, requestor, PropertyChangeMask);
  long total = long(size);
  XChangeProperty(d.display, requestor, property, atom(d, kIncr), 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&total), 1);
  return true;
}

// The requestor deleted a property: the next piece of its transfer (an empty one ends it).
void continueTransfer(Desktop& d, Window requestor, Atom property) {
  for (size_t i = 0; i < d.transfers.size(); ++i) {
    Transfer& t = d.transfers[i];
    if (t.requestor != requestor || t.property != property) continue;
    const size_t n = std::min(chunkBytes(d), t.picture->bytes.size() - t.offset);
    XChangeProperty(d.display, requestor, property, t.type, 8, PropModeReplace, t.picture->bytes.data() + t.offset,
                    int(n));
    t.offset += n;
    t.last = Clock::now();
    if (n == 0) {
      d.transfers.erase(d.transfers.begin() + std::ptrdiff_t(i));
      stopWatching(d, requestor);
    }
    return;
  }
}

void dropStalledTransfers(Desktop& d) {
  const auto now = Clock::now();
  for (size_t i = d.transfers.size(); i-- > 0;) {
    if (now - d.transfers[i].last < kTransferIdle) continue;
    const Window requestor = d.transfers[i].requestor;
    d.transfers.erase(d.transfers.begin() + std::ptrdiff_t(i));
    stopWatching(d, requestor);
  }
}

void answerRequest(Desktop& d, const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  reply.property = None;
  const Atom property = r.property != None ? r.property : r.target;  // (older clients name none)
  if (r.selection == atom(d, kClipboard) && r.owner == d.window && d.owner) {
    refreshPictures(d);
    if (r.target == atom(d, kTargets)) {
      Atom list[4];
      int n = 0;
      list[n++] = atom(d, kTargets);
      list[n++] = atom(d, kTimestamp);
      if (d.png) list[n++] = atom(d, kPng);
      if (d.bmp) list[n++] = atom(d, kBmp);
      XChangeProperty(d.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), n);
      reply.property = property;
    } else if (r.target == atom(d, kTimestamp)) {
      long time = long(d.ownedSince);
      XChangeProperty(d.display, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&time), 1);
      reply.property = property;
    } else if (r.target == atom(d, kPng) && d.png) {
      if (sendPicture(d, r.requestor, property, r.target, d.png)) reply.property = property;
    } else if (r.target == atom(d, kBmp) && d.bmp) {
      if (sendPicture(d, r.requestor, property, r.target, d.bmp)) reply.property = property;
    }
  }
  XSendEvent(d.display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

void dispatch(Desktop& d, XEvent& e) {
  switch (e.type) {
    case SelectionRequest:
      answerRequest(d, e.xselectionrequest);
      break;
    case SelectionClear:
      if (e.xselectionclear.selection == atom(d, kClipboard) && e.xselectionclear.window == d.window &&
          XGetSelectionOwner(d.display, atom(d, kClipboard)) != d.window) {
        d.owner = false;
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        s.taken = true;
      }
      break;
    case SelectionNotify:
      if (e.xselection.requestor == d.window) {
        d.notified = true;
        d.notice = e.xselection;
      }
      break;
    case PropertyNotify: {
      const XPropertyEvent& p = e.xproperty;
      if (p.window == d.window) {
        if (p.atom == atom(d, kStamp) && p.state == PropertyNewValue) {
          d.stamped = true;
          d.stampTime = p.time;
        }
        if (p.atom == atom(d, kReceive) && p.state == PropertyNewValue) ++d.incoming;
      } else if (p.state == PropertyDelete) {
        continueTransfer(d, p.window, p.atom);
      }
      break;
    }
    default:
      break;
  }
}

void drainEvents(Desktop& d) {
  while (!d.lost.load() && XPending(d.display) > 0 && !d.lost.load()) {
    XEvent event;
    XNextEvent(d.display, &event);
    dispatch(d, event);
  }
}

// Waits on the connection and the wake-up; false when the connection is gone.
bool waitForInput(Desktop& d, int timeoutMs) {
  XFlush(d.display);
  pollfd waits[2] = {{ConnectionNumber(d.display), POLLIN, 0}, {d.wake, POLLIN, 0}};
  if (poll(waits, 2, timeoutMs) < 0 && errno != EINTR) return false;
  if (waits[1].revents & POLLIN) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(d.wake, &count, sizeof count);
  }
  if (waits[0].revents & (POLLHUP | POLLERR)) {
    d.lost.store(true);
    return false;
  }
  return true;
}

// Handles events until done() holds; false when the time ran out first, the connection
// was lost or the thread must stop.
template <class Done>
bool waitFor(Desktop& d, Done done, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    drainEvents(d);
    if (done()) return true;
    if (d.lost.load() || d.stop.load()) return false;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !waitForInput(d, int(left) + 1)) return false;
  }
}

// Takes CLIPBOARD with a time stamp from the server (an empty append to our own property).
bool claimOwnership(Desktop& d) {
  d.stamped = false;
  XChangeProperty(d.display, d.window, atom(d, kStamp), atom(d, kStamp), 8, PropModeAppend, nullptr, 0);
  if (!waitFor(d, [&] { return d.stamped; }, kAnswerTime)) return false;
  XSetSelectionOwner(d.display, atom(d, kClipboard), d.window, d.stampTime);
  if (XGetSelectionOwner(d.display, atom(d, kClipboard)) != d.window) return false;
  d.owner = true;
  d.ownedSince = d.stampTime;
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.lock);
  s.taken = false;
  return true;
}

enum class PropertyRead { missing, read, failed };

// Reads (and deletes) the receiving property: its type, and its bytes when it has 8-bit
// items.
PropertyRead readProperty(Desktop& d, Atom& type, ByteBuffer& out) {
  constexpr long kPieceLongs = long(1) << 18;  // 1 MiB per reply
  long offset = 0;
  for (;;) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d.display, d.window, atom(d, kReceive), offset, kPieceLongs, True, AnyPropertyType,
                           &actualType, &format, &items, &after, &data) != Success)
      return PropertyRead::failed;
    bool good = true;
    if (actualType == None) {
      if (data) XFree(data);
      return offset == 0 ? PropertyRead::missing : PropertyRead::failed;
    }
    type = actualType;
    if (format == 8 && items) good = out.append(data, items);
    if (data) XFree(data);
    if (!good) {
      XDeleteProperty(d.display, d.window, atom(d, kReceive));
      return PropertyRead::failed;
    }
    if (after == 0) return PropertyRead::read;
    if (format != 8) {
      XDeleteProperty(d.display, d.window, atom(d, kReceive));
      return PropertyRead::failed;
    }
    offset += long(items / 4);
  }
}

// The pieces of an INCR transfer in, until the empty one.
bool receiveIncrements(Desktop& d, ByteBuffer& out) {
  out.clear();
  for (;;) {
    const uint64_t seen = d.incoming;
    if (!waitFor(d, [&] { return d.incoming != seen; }, kAnswerTime)) return false;
    Atom type = None;
    const size_t before = out.size();
    switch (readProperty(d, type, out)) {
      case PropertyRead::missing:
        continue;  // (a new value we already took)
      case PropertyRead::failed:
        return false;
      case PropertyRead::read:
        if (out.size() == before) return true;
        break;
    }
  }
}

DesktopFetch fetchPicture(Desktop& d, GlobalBlock& block) {
  block = nullptr;
  const Window owner = XGetSelectionOwner(d.display, atom(d, kClipboard));
  if (owner == None) return DesktopFetch::none;
  if (owner == d.window) return DesktopFetch::ours;
  ByteBuffer bytes;
  for (AtomIndex target : {kPng, kBmp}) {
    XDeleteProperty(d.display, d.window, atom(d, kReceive));
    d.notified = false;
    XConvertSelection(d.display, atom(d, kClipboard), atom(d, target), atom(d, kReceive), d.window, CurrentTime);
    // (a late answer to an earlier question names another target)
    const Atom wanted = atom(d, target);
    if (!waitFor(d, [&] { return d.notified && d.notice.target == wanted; }, kAnswerTime))
      return DesktopFetch::none;
    if (d.notice.property == None) continue;
    Atom type = None;
    bytes.clear();
    if (readProperty(d, type, bytes) != PropertyRead::read) continue;
    if (type == atom(d, kIncr) && !receiveIncrements(d, bytes)) continue;
    block = target == kPng ? dibFromPng(bytes.data(), bytes.size()) : dibFromBmp(bytes.data(), bytes.size());
    if (block) return DesktopFetch::fetched;
  }
  return DesktopFetch::none;
}

void runEvents(Desktop* d) {
  Shared& s = shared();
  while (!d->lost.load() && !d->stop.load()) {
    drainEvents(*d);
    uint64_t claims = 0, fetches = 0;
    bool claim = false, fetch = false;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      claims = s.claimsAsked;
      fetches = s.fetchesAsked;
      claim = claims != s.claimsAnswered;
      fetch = fetches != s.fetchesAnswered;
    }
    if (claim) {
      const bool ok = claimOwnership(*d);
      std::lock_guard<std::mutex> hold(s.lock);
      s.claimResult = ok;
      s.claimsAnswered = claims;
      s.answered.notify_all();
    }
    if (fetch) {
      GlobalBlock block = nullptr;
      const DesktopFetch result = fetchPicture(*d, block);
      std::lock_guard<std::mutex> hold(s.lock);
      globalFree(s.fetched);  // (one its caller gave up waiting for)
      s.fetched = block;
      s.fetchResult = result;
      s.fetchesAnswered = fetches;
      s.answered.notify_all();
    }
    dropStalledTransfers(*d);
    if (claim || fetch || d->lost.load()) continue;
    if (XPending(d->display) > 0) continue;
    if (!waitForInput(*d, d->transfers.empty() ? -1 : 1000)) break;
  }
  std::lock_guard<std::mutex> hold(s.lock);
  s.threadEnded = true;
  s.answered.notify_all();
}

void wakeThread(const Desktop& d) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(d.wake, &one, sizeof one);
}

void closeConnection(Desktop* d) {
  if (!d) return;
  if (d->thread.joinable()) {
    d->stop.store(true);
    wakeThread(*d);
    d->thread.join();
  }
  {
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    globalFree(s.fetched);
    s.fetched = nullptr;
    s.threadEnded = true;
  }
  d->transfers.clear();
  d->png.reset();
  d->bmp.reset();
  if (d->display) {
    if (!d->lost.load() && d->window != None) XDestroyWindow(d->display, d->window);
    XCloseDisplay(d->display);
  }
  ourDisplay.store(nullptr);
  if (d->wake >= 0) ::close(d->wake);
  delete d;
}

Desktop* openConnection(const std::string& name) {
  std::call_once(handlersInstalled, [] {
    previousErrorHandler = XSetErrorHandler(onXError);
    previousIOErrorHandler = XSetIOErrorHandler(onXIOError);
  });
  Display* display = XOpenDisplay(name.c_str());
  if (!display) return nullptr;
  auto* d = new (std::nothrow) Desktop;
  if (!d) {
    XCloseDisplay(display);
    return nullptr;
  }
  d->display = display;
  ourDisplay.store(display);
  XSetIOErrorExitHandler(display, onConnectionLost, &d->lost);
  try {
    d->name = name;
  } catch (const std::bad_alloc&) {
    closeConnection(d);
    return nullptr;
  }
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  d->window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attributes);
  if (!XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False, d->atoms)) {
    closeConnection(d);
    return nullptr;
  }
  long longs = XExtendedMaxRequestSize(display);
  if (longs <= 0) longs = XMaxRequestSize(display);
  // (a property change request spends 24 bytes on itself; leave room)
  d->requestBytes = longs > 256 ? size_t(longs) * 4 - 1024 : 1;
  XSync(display, False);
  d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (d->lost.load() || d->window == None || d->wake < 0) {
    closeConnection(d);
    return nullptr;
  }
  {
    Shared& s = shared();
    std::lock_guard<std::mutex> hold(s.lock);
    s.claimsAnswered = s.claimsAsked;
    s.fetchesAnswered = s.fetchesAsked;
    s.threadEnded = false;
  }
  try {
    d->thread = std::thread(runEvents, d);
  } catch (...) {
    closeConnection(d);
    return nullptr;
  }
  return d;
}

// Posts a request and waits for its answer; false when the thread ended first or took
// longer than any answer may.
bool askThread(uint64_t Shared::*asked, uint64_t Shared::*answered, std::unique_lock<std::mutex>& hold) {
  Shared& s = shared();
  if (!desktop || s.threadEnded) return false;
  const uint64_t mine = ++(s.*asked);
  wakeThread(*desktop);
  s.answered.wait_for(hold, kCallerPatience, [&] { return s.*answered >= mine || s.threadEnded; });
  return s.*answered >= mine;
}

}  // namespace

bool desktopClipboardActive() noexcept {
  Shared& s = shared();
  std::lock_guard<std::mutex> connecting(s.connecting);
  const char* name = s.enabled.load() ? std::getenv("DISPLAY") : nullptr;
  if (!name || !*name) {
    closeConnection(desktop);
    desktop = nullptr;
    return false;
  }
  try {
    if (desktop) {
      bool ended = false;
      {
        std::lock_guard<std::mutex> hold(s.lock);
        ended = s.threadEnded;
      }
      if (desktop->name == name && !ended && !desktop->lost.load()) return true;
      closeConnection(desktop);
      desktop = nullptr;
    }
    if (failedName == name && Clock::now() - failedAt < kReconnectPause) return false;
    desktop = openConnection(name);
    if (!desktop) {
      failedName = name;
      failedAt = Clock::now();
      return false;
    }
    failedName.clear();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool claimDesktopClipboard() noexcept {
  Shared& s = shared();
  std::lock_guard<std::mutex> connecting(s.connecting);
  std::unique_lock<std::mutex> hold(s.lock);
  return askThread(&Shared::claimsAsked, &Shared::claimsAnswered, hold) && s.claimResult;
}

DesktopFetch fetchDesktopClipboard(GlobalBlock& block) noexcept {
  block = nullptr;
  Shared& s = shared();
  std::lock_guard<std::mutex> connecting(s.connecting);
  std::unique_lock<std::mutex> hold(s.lock);
  if (!askThread(&Shared::fetchesAsked, &Shared::fetchesAnswered, hold)) return DesktopFetch::none;
  if (s.fetchResult == DesktopFetch::fetched) {
    block = s.fetched;
    s.fetched = nullptr;
    return block ? DesktopFetch::fetched : DesktopFetch::none;
  }
  return s.fetchResult;
}

void closeDesktopClipboard() noexcept {
  Shared& s = shared();
  std::lock_guard<std::mutex> connecting(s.connecting);
  closeConnection(desktop);
  desktop = nullptr;
}

#else  // without the X libraries there is never a desktop clipboard

bool desktopClipboardActive() noexcept { return false; }
bool claimDesktopClipboard() noexcept { return false; }
DesktopFetch fetchDesktopClipboard(GlobalBlock& block) noexcept {
  block = nullptr;
  return DesktopFetch::none;
}
void closeDesktopClipboard() noexcept {}

#endif

namespace testing {

std::vector<uint8_t> pngFromDib(const uint8_t* dib, size_t size) {
  ByteBuffer out;
  return rvl::platform::pngFromDib(dib, size, out) ? copyOut(out) : std::vector<uint8_t>{};
}

std::vector<uint8_t> bmpFromDib(const uint8_t* dib, size_t size) {
  ByteBuffer out;
  return rvl::platform::bmpFromDib(dib, size, out) ? copyOut(out) : std::vector<uint8_t>{};
}

GlobalBlock dibFromPng(const uint8_t* bytes, size_t size) { return rvl::platform::dibFromPng(bytes, size); }
GlobalBlock dibFromBmp(const uint8_t* bytes, size_t size) { return rvl::platform::dibFromBmp(bytes, size); }

}  // namespace testing

namespace {
// The library may be unloaded while the connection is open: the thread must not outlive
// its code.
struct CloseAtUnload {
  ~CloseAtUnload() { closeDesktopClipboard(); }
} closeAtUnload;
}  // namespace

}  // namespace rvl::platform
