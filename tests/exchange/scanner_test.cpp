// The scanner through the real scanner service and its own "test" device driver. The
// service reads its configuration from SANE_CONFIG_DIR: this test points it, once, at a
// folder of its own whose dll.conf names the test driver (or nothing, for no device).
// SANE's scanimage, where installed, scans the same device as an independent reference.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/exchange.h"
#include "platform/scanner.h"
#include "support/engine_fixture.h"
#include "support/file_scratch.h"

namespace rvl::test {
namespace {

// The configuration folder, made once for the whole test program: the service may keep its
// list of folders from the first start on.
// (never destroyed: it is removed at exit)
const std::string& configFolder() {
  static const std::string* folder = [] {
    auto* made = new std::string(std::filesystem::temp_directory_path().string() + "/ravelin-sane-XXXXXX");
    if (!mkdtemp(made->data())) {
      made->clear();
      return made;
    }
    setenv("SANE_CONFIG_DIR", made->c_str(), 1);
    // SANE's test driver lets its reader thread go without freeing its buffer when a
    // scan is cancelled before the thread has ended. Kept loaded for the whole program, its
    // frames keep their names, so the leak checker's suppressions (tools/lsan.supp) can
    // name the driver.
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"})
      if (dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE)) break;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(configFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

bool haveTestDriver() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"}) {
    const std::string lib = std::string(dir) + "/libsane-test.so.1";
    if (access(lib.c_str(), R_OK) == 0) return true;
  }
  return false;
}

// The picture scanimage scans from the device, as RGB rows; empty when it cannot.
std::vector<uint8_t> scanImage(const std::string& device, int& w, int& h) {
  w = h = 0;
  std::vector<uint8_t> bytes;
  FILE* p = popen(("scanimage -d " + device + " --mode Color --format=pnm 2>/dev/null").c_str(), "r");
  if (!p) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  pclose(p);
  // "P6", then width, height and the largest value, with comment lines between.
  size_t at = 2;
  int fields[3] = {};
  for (int& field : fields) {
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    while (at < bytes.size() && std::isdigit(bytes[at])) field = field * 10 + (bytes[at++] - '0');
  }
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || fields[2] != 255) return {};
  w = fields[0];
  h = fields[1];
  ++at;
  if (bytes.size() < at + size_t(w) * h * 3) return {};
  return std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + size_t(w) * h * 3));
}

class Scanner : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::testing::resetScannerHooks();
    ASSERT_FALSE(configFolder().empty());
  }
  void TearDown() override {
    platform::testing::resetScannerHooks();
    EngineTest::TearDown();
  }
  static void drivers(const char* lines) { writeText(configFolder() + "/dll.conf", lines); }
};

TEST_F(Scanner, TestDeviceScansIntoTheNewRGBA) {
  if (!haveTestDriver()) GTEST_SKIP() << "SANE's test driver (libsane1) is not installed";
  drivers("test\n");
  EXPECT_EQ(RVL_IsTwain(), 1);
  EXPECT_EQ(RVL_TwainSelectSource(), 1);
  EXPECT_EQ(platform::testing::chosenScanner(), "test:0");
  ASSERT_EQ(RVL_TwainAcquire(), 1);
  const int32_t w = RVL_GetNewRGBAWidth(), h = RVL_GetNewRGBAHeight();
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  RVL_GetNewRGBA32(rgba.data());
  for (size_t i = 3; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i], 255);
  if (std::system("scanimage --version > /dev/null 2>&1") != 0) {
    std::printf("scanimage is not installed: the scan is not compared\n");
    return;
  }
  int sw = 0, sh = 0;
  const auto reference = scanImage("test:0", sw, sh);
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(w, sw);
  EXPECT_EQ(h, sh);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  RVL_GetNewRGBA24(rgb.data());
  EXPECT_EQ(rgb, reference);
}

TEST_F(Scanner, TheChosenDeviceIsScanned) {
  if (!haveTestDriver()) GTEST_SKIP() << "SANE's test driver (libsane1) is not installed";
  drivers("test\n");
  platform::testing::setScannerChoice("test:1");
  EXPECT_EQ(RVL_TwainSelectSource(), 1);
  EXPECT_EQ(platform::testing::chosenScanner(), "test:1");
  EXPECT_EQ(RVL_TwainAcquire(), 1);
  platform::testing::setScannerChoice("no-such-device");
  EXPECT_EQ(RVL_TwainSelectSource(), 0);
  EXPECT_EQ(platform::testing::chosenScanner(), "test:1");
}

// Without a device every export is false, and the new RGBA keeps its picture.
TEST_F(Scanner, NoDeviceMeansFalseEverywhere) {
  drivers("");
  ASSERT_TRUE(createNewRGBA(2, 1));
  const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(newRGBA.pixels, before, 8);
  EXPECT_EQ(RVL_IsTwain(), 0);
  EXPECT_EQ(RVL_TwainSelectSource(), 0);
  EXPECT_EQ(RVL_TwainAcquire(), 0);
  EXPECT_EQ(platform::testing::chosenScanner(), "");
  ASSERT_EQ(RVL_GetNewRGBAWidth(), 2);
  EXPECT_EQ(std::memcmp(newRGBA.pixels, before, 8), 0);
}

}  // namespace
}  // namespace rvl::test
