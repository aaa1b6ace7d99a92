// Scanners, through the system's scanner service (SANE).
//
// A scanner is available when the service starts and lists at least one device. Choosing
// a source has nobody to ask on a headless system: the first device listed is taken, or
// the one a test names. Acquiring opens the chosen device (the first one when none was
// chosen, or when the chosen one is gone), asks for colour, scans one picture and hands
// it back as RGB24 rows. The service is started for each call and shut down after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvl::platform {

// Largest side of a scanned picture, in pixels; a larger scan is refused.
inline constexpr int32_t kMaxScanSide = 10000;

struct ScannedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width × height × 3 bytes, top row first
};

// True when the scanner service runs and lists a device.
bool scannerAvailable() noexcept;
// Chooses the source; true when one was chosen.
bool selectScannerSource() noexcept;
// Scans one colour picture into picture. False, with picture untouched, when no device
// can be opened, the scan fails or is cancelled, or the picture is empty or too large.
bool acquireScan(ScannedPicture& picture) noexcept;

namespace testing {

// The device the source choice takes (empty: the first listed); it must be listed.
void setScannerChoice(const std::string& deviceName);
// The device chosen last (empty when none).
std::string chosenScanner();
// Back to load-time: no device chosen, the first one taken.
void resetScannerHooks();

}  // namespace testing

}  // namespace rvl::platform
