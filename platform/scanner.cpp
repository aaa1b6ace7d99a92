/*
 * Drives a SANE scanner for one picture at a time. Each public call makes a Service, which starts
 * SANE in its constructor and shuts it down in its destructor, so nothing stays open between
 * calls. The only state kept across calls is the device a test names and the one the source choice
 * took. acquireScan opens the device through Device, switches it to colour when it can and reads
 * frames with readFrame. These are either one RGB or grey frame, or separate red, green and blue
 * frames merged into the same RGB24 buffer. The picture is built locally and moved out only on
 * success.
 */
#include "platform/scanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sane/sane.h>
#include <sane/saneopts.h>

namespace rvl::platform {

namespace {

struct ScannerState {
  std::string wanted;  // the device a test names for the source choice
  std::string chosen;  // the device the source choice took
};
ScannerState state;

// The scanner service for the length of one call.
class Service {
 public:
  Service() {
    SANE_Int version = 0;
    // Only a good status counts as running, so the destructor calls sane_exit just when sane_init
    // succeeded.
    running_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  }
  ~Service() {
    if (running_) sane_exit();
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // The devices on this machine (none when the service did not start).
  std::vector<std::string> devices() const {
    std::vector<std::string> names;
    const SANE_Device** list = nullptr;
    // SANE_TRUE limits the list to local devices; entries without a name are skipped.
    if (!running_ || sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return names;
    for (; *list; ++list)
      if ((*list)->name) names.emplace_back((*list)->name);
    return names;
  }

 private:
  bool running_ = false;
};

class Device {
 public:
  explicit Device(const std::string& name) {
    // A failed open leaves handle_ null; callers check handle() before use, and the destructor
    // then does nothing.
    if (sane_open(name.c_str(), &handle_) != SANE_STATUS_GOOD) handle_ = nullptr;
  }
  ~Device() {
    if (!handle_) return;
    // Cancelling before closing ends any scan still running, as when readFrame returns partway
    // through a frame.
    sane_cancel(handle_);
    sane_close(handle_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  SANE_Handle handle() const { return handle_; }

 private:
  SANE_Handle handle_ = nullptr;
};

// Asks the device for colour scans when its scan mode offers "Color".
void askForColour(SANE_Handle handle) {
  SANE_Int count = 0;
  const SANE_Option_Descriptor* first = sane_get_option_descriptor(handle, 0);
  // Option 0 holds the number of options, so the search runs over options 1 to count − 1.
  if (!first || sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* o = sane_get_option_descriptor(handle, i);
    if (!o || !o->name || std::strcmp(o->name, SANE_NAME_SCAN_MODE) != 0) continue;
    // Only the first option named for the scan mode is looked at; when it is not a settable,
    // active string list, the device keeps its own mode.
    if (o->type != SANE_TYPE_STRING || o->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
        !SANE_OPTION_IS_SETTABLE(o->cap) || !SANE_OPTION_IS_ACTIVE(o->cap))
      return;
    for (const SANE_String_Const* m = o->constraint.string_list; *m; ++m) {
      if (std::strcmp(*m, SANE_VALUE_SCAN_MODE_COLOR) != 0) continue;
      // The buffer holds the option's size plus "Color" with its terminator and is zero-filled, so
      // the backend can read o->size bytes and still meet a terminated string.
      std::vector<char> value(size_t(o->size > 0 ? o->size : 0) + sizeof SANE_VALUE_SCAN_MODE_COLOR, 0);
      std::memcpy(value.data(), SANE_VALUE_SCAN_MODE_COLOR, sizeof SANE_VALUE_SCAN_MODE_COLOR);
      // The status is ignored: a device that refuses colour is scanned in whatever mode it keeps.
      sane_control_option(handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
      return;
    }
    return;
  }
}

// One sample of a row as 8 bits: depth 1 (set bit = full, or black for grey lineart), 8 or
// 16 (host byte order; the high byte).
uint8_t sample(const uint8_t* row, size_t index, int depth, bool lineart) {
  if (depth == 1) {
    // Bits are packed most significant first: index 10 reads byte 1, shifted right by 5.
    const bool set = (row[index / 8] >> (7 - index % 8)) & 1;
    // For grey lineart a set bit is black (0); otherwise a set bit is full intensity (255).
    return (set != lineart) ? 255 : 0;
  }
  if (depth == 16) {
    uint16_t v;
    std::memcpy(&v, row + index * 2, 2);
    // Only the high byte is kept, so 0xABCD becomes 0xAB.
    return uint8_t(v >> 8);
  }
  return row[index];
}

// Reads one frame (all of it, or its single channel) into picture. False on any failure.
bool readFrame(SANE_Handle handle, ScannedPicture& picture, bool firstFrame, bool& lastFrame) {
  if (sane_start(handle) != SANE_STATUS_GOOD) return false;
  SANE_Parameters p;
  if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD) return false;
  lastFrame = p.last_frame;
  const int depth = p.depth;
  if (depth != 1 && depth != 8 && depth != 16) return false;
  // A negative line count (length not known in advance) passes here; the row limit in the read
  // loop caps such scans.
  if (p.pixels_per_line < 1 || p.pixels_per_line > kMaxScanSide || p.lines > kMaxScanSide) return false;
  int channel = -1;  // -1: all three (or grey)
  const bool rgb = p.format == SANE_FRAME_RGB;
  switch (p.format) {
    case SANE_FRAME_GRAY:
    case SANE_FRAME_RGB:
      break;
    case SANE_FRAME_RED:
      channel = 0;
      break;
    case SANE_FRAME_GREEN:
      channel = 1;
      break;
    case SANE_FRAME_BLUE:
      channel = 2;
      break;
    default:
      return false;
  }
  const size_t width = size_t(p.pixels_per_line);
  const size_t samplesPerRow = width * (rgb ? 3 : 1);
  // For example, 100 RGB pixels at depth 1 take 300 bits, or 38 bytes; bytes_per_line may be
  // larger with padding, so rows are read at that length.
  const size_t lineBytes = (samplesPerRow * size_t(depth) + 7) / 8;
  if (p.bytes_per_line < 1 || size_t(p.bytes_per_line) < lineBytes) return false;
  // The first frame fixes the width and empties the picture; later frames (green and blue of a
  // three-pass scan) must match that width and write into rows already made.
  if (firstFrame) {
    picture.width = int32_t(width);
    picture.height = 0;
    picture.rgb.clear();
    if (p.lines > 0) picture.rgb.reserve(width * size_t(p.lines) * 3);
  } else if (size_t(picture.width) != width) {
    return false;
  }
  const bool lineart = depth == 1 && !rgb && channel < 0;
  std::vector<uint8_t> row(size_t(p.bytes_per_line));
  std::vector<uint8_t> chunk(32768);
  size_t filled = 0, rowIndex = 0;
  for (;;) {
    SANE_Int got = 0;
    // Data arrives in chunks that ignore row boundaries, so bytes are gathered in row until a
    // whole line of bytes_per_line is there.
    const SANE_Status status = sane_read(handle, chunk.data(), SANE_Int(chunk.size()), &got);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD || got < 0) return false;
    for (size_t at = 0; at < size_t(got);) {
      const size_t take = std::min(row.size() - filled, size_t(got) - at);
      std::memcpy(row.data() + filled, chunk.data() + at, take);
      filled += take;
      at += take;
      if (filled < row.size()) continue;
      filled = 0;
      if (rowIndex >= size_t(kMaxScanSide)) return false;
      // The first frame grows the buffer by one zeroed RGB row; a later frame may not go past the
      // rows the first frame made.
      if (firstFrame) picture.rgb.resize(picture.rgb.size() + width * 3);
      else if ((rowIndex + 1) * width * 3 > picture.rgb.size()) return false;
      uint8_t* out = picture.rgb.data() + rowIndex * width * 3;
      for (size_t x = 0; x < width; ++x, out += 3) {
        if (rgb) {
          for (int c = 0; c < 3; ++c) out[c] = sample(row.data(), x * 3 + size_t(c), depth, false);
        } else if (channel >= 0) {
          // A single-channel frame writes only its own byte of each pixel, keeping the other two
          // from the other frames.
          out[channel] = sample(row.data(), x, depth, false);
        } else {
          out[0] = out[1] = out[2] = sample(row.data(), x, depth, lineart);
        }
      }
      ++rowIndex;
    }
  }
  if (firstFrame) picture.height = int32_t(rowIndex);
  // The first frame's row count becomes the height; later frames must give exactly as many rows,
  // and a frame with no rows fails.
  return rowIndex > 0 && (firstFrame || rowIndex == size_t(picture.height));
}

bool listed(const std::vector<std::string>& devices, const std::string& name) {
  for (const std::string& d : devices)
    if (d == name) return true;
  return false;
}

}  // namespace

bool scannerAvailable() noexcept {
  try {
    Service service;
    return !service.devices().empty();
  } catch (...) {
    return false;
  }
}

bool selectScannerSource() noexcept {
  try {
    Service service;
    const std::vector<std::string> devices = service.devices();
    if (devices.empty()) return false;
    // With no device named by a test, the first listed one is taken.
    if (state.wanted.empty()) {
      state.chosen = devices.front();
      return true;
    }
    // A named device that is not listed fails the choice and leaves the earlier choice as it was.
    if (!listed(devices, state.wanted)) return false;
    state.chosen = state.wanted;
    return true;
  } catch (...) {
    return false;
  }
}

bool acquireScan(ScannedPicture& picture) noexcept {
  try {
    Service service;
    const std::vector<std::string> devices = service.devices();
    if (devices.empty()) return false;
    // When state.chosen is not among the listed devices, the first one is used instead.
    const std::string name = listed(devices, state.chosen) ? state.chosen : devices.front();
    Device device(name);
    if (!device.handle()) return false;
    askForColour(device.handle());
    ScannedPicture scanned;
    bool lastFrame = false;
    for (int frame = 0; !lastFrame; ++frame) {
      if (frame == 3) return false;  // at most one frame per colour
      if (!readFrame(device.handle(), scanned, frame == 0, lastFrame)) return false;
    }
    // The result is moved out only here, so picture is left untouched on any failure.
    picture = std::move(scanned);
    return true;
  } catch (...) {
    return false;  // no memory for the picture
  }
}

namespace testing {

void setScannerChoice(const std::string& deviceName) { state.wanted = deviceName; }
std::string chosenScanner() { return state.chosen; }
void resetScannerHooks() { state = ScannerState{}; }

}  // namespace testing

}  // namespace rvl::platform
