// The desktop clipboard: the DIB conversions behind the X selection (without a display),
// and the CLIPBOARD selection itself on an Xvfb server against xclip, an independent
// client, with ImageMagick writing and reading the picture files.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exchange/clipboard.h"
#include "exchange/exchange.h"
#include "platform/clipboard.h"
#include "platform/clipboard_x11.h"
#include "platform/global_memory.h"
#include "platform/screen.h"
#include "support/file_scratch.h"
#include "support/image_magick.h"
#include "support/layer_fixture.h"
#include "support/xvfb.h"

namespace rvl::test {
namespace {

// A picture of width x height whose pixels differ in every channel, alpha included
// (alpha from 1 up, or 0 as well when withClear is set); noise when noisy.
std::vector<uint8_t> picture(int w, int h, bool noisy, bool withClear = false) {
  std::vector<uint8_t> out(size_t(w) * h * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = out.data() + (size_t(y) * w + x) * 4;
      if (noisy) {
        for (int c = 0; c < 4; ++c) {
          seed = seed * 1664525u + 1013904223u;
          p[c] = uint8_t(seed >> 24);
        }
        p[3] |= 1;
      } else {
        p[0] = uint8_t(x * 15);
        p[1] = uint8_t(y * 20);
        p[2] = uint8_t(7 + x * y);
        p[3] = uint8_t(1 + (x * 13 + y * 29) % 255);
      }
    }
  if (withClear) out[3] = 0;
  return out;
}

// The engine's DIB of a picture.
std::vector<uint8_t> engineDib(const std::vector<uint8_t>& rgba, int w, int h) {
  std::vector<uint8_t> dib(dibBlockBytes(w, h));
  writeDIB(rgba.data(), w, h, dib.data());
  return dib;
}

// The picture the engine's DIB reader finds in a block (empty when it refuses it).
std::vector<uint8_t> readDib(platform::GlobalBlock block, int& w, int& h) {
  w = h = 0;
  const auto* bytes = static_cast<const uint8_t*>(platform::globalLock(block));
  const size_t size = platform::globalSize(block);
  dibSize(bytes, size, w, h);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  if (w < 1 || !dibToRGBA32(bytes, size, out.data(), 255)) out.clear();
  platform::globalUnlock(block);
  return out;
}

// The PNG file libpng writes of a picture of the given size (pixels of any bytes).
std::vector<uint8_t> pngOfSize(int w, int h) {
  const std::vector<uint8_t> rgba = picture(w, h, false);
  return platform::testing::pngFromDib(engineDib(rgba, w, h).data(), dibBlockBytes(w, h));
}

TEST(DesktopClipboardConversions, DibThroughPngAndBmpKeepsEveryPixel) {
  struct Case {
    const char* name;
    int w, h;
    bool noisy, withClear;
  };
  const Case cases[] = {{"one pixel", 1, 1, false, false},
                        {"odd width with a clear pixel", 7, 5, false, true},
                        {"noise", 33, 17, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rgba = picture(c.w, c.h, c.noisy, c.withClear);
    const auto dib = engineDib(rgba, c.w, c.h);
    const auto png = platform::testing::pngFromDib(dib.data(), dib.size());
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    platform::GlobalBlock fromPng = platform::testing::dibFromPng(png.data(), png.size());
    ASSERT_NE(fromPng, nullptr);
    int w, h;
    EXPECT_EQ(readDib(fromPng, w, h), rgba);  // (the clear pixel keeps its colour and its 0)
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    platform::globalFree(fromPng);

    const auto bmp = platform::testing::bmpFromDib(dib.data(), dib.size());
    ASSERT_EQ(bmp.size(), 14 + 40 + size_t(c.w) * c.h * 4);  // (the block's spare bytes left off)
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    platform::GlobalBlock fromBmp = platform::testing::dibFromBmp(bmp.data(), bmp.size());
    ASSERT_NE(fromBmp, nullptr);
    EXPECT_EQ(readDib(fromBmp, w, h), rgba);
    platform::globalFree(fromBmp);
  }
}

TEST(DesktopClipboardConversions, OpaqueAndTwentyFourBitDibsBecomeOpaquePng) {
  // 2 x 1: a 24-bit DIB and a 32-bit BI_RGB DIB whose fourth bytes are all 0.
  const uint8_t header24[40] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24};
  std::vector<uint8_t> dib24(header24, header24 + 40);
  for (uint8_t b : {30, 20, 10, 60, 50, 40, 0, 0}) dib24.push_back(b);  // (row padded to 8)
  std::vector<uint8_t> dib32(header24, header24 + 40);
  dib32[14] = 32;
  for (uint8_t b : {30, 20, 10, 0, 60, 50, 40, 0}) dib32.push_back(b);
  for (const auto* dib : {&dib24, &dib32}) {
    const auto png = platform::testing::pngFromDib(dib->data(), dib->size());
    platform::GlobalBlock block = platform::testing::dibFromPng(png.data(), png.size());
    ASSERT_NE(block, nullptr);
    int w, h;
    EXPECT_EQ(readDib(block, w, h), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    platform::globalFree(block);
  }
}

TEST(DesktopClipboardConversions, RefusesWhatItCannotReadWhole) {
  const int64_t live = platform::testing::liveGlobalBlocks();
  const std::vector<uint8_t> png = pngOfSize(6, 4);
  ASSERT_FALSE(png.empty());
  // A PNG cut short, one with a broken byte in its pixel data, and one that claims 40000
  // columns (its header's check sum made right again).
  std::vector<uint8_t> cut(png.begin(), png.end() - 20);
  std::vector<uint8_t> broken = png;
  broken[png.size() - 16] ^= 0x5A;
  std::vector<uint8_t> wide = png;
  wide[16] = 0, wide[17] = 0, wide[18] = 0x9C, wide[19] = 0x40;  // IHDR width 40000
  const uLong crc = crc32(0, wide.data() + 12, 17);
  for (int i = 0; i < 4; ++i) wide[29 + i] = uint8_t(crc >> (24 - 8 * i));
  for (const auto* bytes : {&cut, &broken, &wide}) {
    EXPECT_EQ(platform::testing::dibFromPng(bytes->data(), bytes->size()), nullptr);
    EXPECT_EQ(platform::testing::dibFromBmp(bytes->data(), bytes->size()), nullptr);
  }
  EXPECT_EQ(platform::testing::dibFromPng(nullptr, 0), nullptr);

  const auto dib = engineDib(picture(3, 2, false), 3, 2);
  const auto bmp = platform::testing::bmpFromDib(dib.data(), dib.size());
  auto withOffset = [&](uint32_t offset) {
    auto b = bmp;
    for (int i = 0; i < 4; ++i) b[10 + i] = uint8_t(offset >> (8 * i));
    return b;
  };
  auto shortBy = [&](size_t n) { return std::vector<uint8_t>(bmp.begin(), bmp.end() - std::ptrdiff_t(n)); };
  auto withHeaderSize = [&](uint32_t size) {
    auto b = bmp;
    b[14] = uint8_t(size);
    b[15] = uint8_t(size >> 8);
    return b;
  };
  const std::vector<std::vector<uint8_t>> badBmps = {
      withOffset(0), withOffset(40), withOffset(uint32_t(bmp.size()) + 1), withOffset(0xFFFFFFFFu),
      shortBy(1), shortBy(bmp.size() - 20), withHeaderSize(0), withHeaderSize(20), withHeaderSize(4000)};
  for (const auto& b : badBmps) EXPECT_EQ(platform::testing::dibFromBmp(b.data(), b.size()), nullptr);
  // Rows further into the file than the tables end: still read, from where the file says.
  auto gap = bmp;
  gap.insert(gap.begin() + 54, 6, 0xEE);
  for (int i = 0; i < 4; ++i) gap[10 + i] = uint8_t((54 + 6) >> (8 * i));
  platform::GlobalBlock block = platform::testing::dibFromBmp(gap.data(), gap.size());
  ASSERT_NE(block, nullptr);
  int w, h;
  EXPECT_EQ(readDib(block, w, h), picture(3, 2, false));
  platform::globalFree(block);
  // DIBs this layer cannot turn into a PNG give nothing to offer.
  auto eightBit = dib;
  eightBit[14] = 8;
  EXPECT_TRUE(platform::testing::pngFromDib(eightBit.data(), eightBit.size()).empty());
  EXPECT_TRUE(platform::testing::bmpFromDib(dib.data(), 39).empty());
  EXPECT_EQ(platform::testing::liveGlobalBlocks(), live);
}

// --- the X selection ---

// Runs a program (stdin from inPath, stdout to outPath; empty: /dev/null) and returns its
// exit status; -1 when it could not run or took longer than 20 seconds (it is then killed).
int run(const std::vector<std::string>& args, const std::string& outPath = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.empty() ? "/dev/null" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (null >= 0) dup2(null, STDERR_FILENO), dup2(null, STDIN_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  for (int i = 0; i < 2000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

class DesktopClipboardTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    if (!platform::screenReadsDisplay()) GTEST_SKIP() << "built without the X libraries";
    if (std::system("command -v xclip > /dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    server_ = std::make_unique<Xvfb>("64x48x24");
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    display_ = std::make_unique<DisplayVariable>(server_->display().c_str());
    // A loaded machine may take a moment to let the first client in.
    bool connected = false;
    for (int attempt = 0; attempt < 200 && !connected; ++attempt) {
      if (attempt > 0) usleep(50000);
      connected = platform::desktopClipboardActive();
    }
    ASSERT_TRUE(connected);
    live_ = platform::testing::liveGlobalBlocks();
  }
  void TearDown() override {
    for (pid_t pid : holders_) stopHolder(pid);
    platform::testing::setDesktopTransferChunk(0);
    platform::closeDesktopClipboard();
    display_.reset();
    server_.reset();
    platform::testing::resetClipboard();
    LayerFixture::TearDown();
  }

  // xclip holding the file as CLIPBOARD in target (in the foreground, so the test can end
  // it); waits until it owns the selection.
  pid_t holdWithXclip(const std::string& path, const char* target) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) dup2(null, STDOUT_FILENO), dup2(null, STDERR_FILENO), dup2(null, STDIN_FILENO);
      execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", path.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid > 0) holders_.push_back(pid);
    // It owns the selection once it answers TARGETS with its one target (the engine's
    // answer, while it still owns the selection, names TIMESTAMP too).
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, scratch_.path("targets")) == 0) {
        const std::string targets = readText("targets");
        if (targets.find(target) != std::string::npos && targets.find("TIMESTAMP") == std::string::npos) return pid;
      }
      usleep(25000);
    }
    ADD_FAILURE() << "xclip did not take the selection";
    return pid;
  }
  void stopHolder(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::erase(holders_, pid);
  }
  std::string readText(const char* name) {
    const auto bytes = readBytes(scratch_.path(name));
    return std::string(bytes.begin(), bytes.end());
  }
  // The selection as xclip reads it in target, decoded by ImageMagick.
  std::vector<uint8_t> readWithXclip(const char* target, const char* file, const char* map, int& w, int& h) {
    const std::string path = scratch_.path(file);
    w = h = 0;
    if (run({"xclip", "-selection", "clipboard", "-t", target, "-o"}, path) != 0) return {};
    return decodeWithImageMagick(path, map, w, h);
  }
  // A picture file ImageMagick writes (format "png" or "bmp").
  std::string writeWithImageMagick(const std::vector<uint8_t>& rgba, int w, int h, const char* format) {
    const std::string raw = scratch_.path("picture.rgba");
    writeBytes(raw, rgba);
    const std::string path = scratch_.path(std::string("picture.") + format);
    const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 'rgba:" +
                                raw + "' '" + format + ":" + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }
  // The current layer's RGBA32.
  static std::vector<uint8_t> layer32() {
    std::vector<uint8_t> out(size_t(page.pageWidth) * page.pageHeight * 4);
    RVL_GetRGBA32Layer(out.data(), page.pageWidth * 4, page.currentLayerIndex);
    return out;
  }
  // The clipboard picture as the engine pastes it (empty when none).
  static std::vector<uint8_t> pasted(int& w, int& h) {
    w = h = 0;
    if (!RVL_FromClipboard()) return {};
    w = newRGBA.width;
    h = newRGBA.height;
    std::vector<uint8_t> out(newRGBA.pixels.get(), newRGBA.pixels.get() + size_t(w) * h * 4);
    deleteNewRGBA();
    return out;
  }
  static std::vector<uint8_t> withoutAlpha(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); ++i)
      if (i % 4 != 3) rgb.push_back(rgba[i]);
    return rgb;
  }

  Scratch scratch_{"desktop-clipboard"};
  std::unique_ptr<Xvfb> server_;
  std::unique_ptr<DisplayVariable> display_;
  std::vector<pid_t> holders_;
  int64_t live_ = 0;
};

TEST_F(DesktopClipboardTest, EngineCopyIsReadByXclipAsPngAndBmp) {
  const auto rgba = picture(W, H, false);
  RVL_LoadRGBA32Layer(rgba.data(), W * 4, page.currentLayerIndex, 0, 0, W, H, 0);
  // At once, and in INCR pieces of 100 bytes.
  for (size_t chunk : {size_t(0), size_t(100)}) {
    SCOPED_TRACE(chunk);
    platform::testing::setDesktopTransferChunk(chunk);
    RVL_ToClipboard();
    int w, h;
    EXPECT_EQ(readWithXclip("image/png", "copy.png", "rgba", w, h), rgba);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ(readWithXclip("image/bmp", "copy.bmp", "rgb", w, h), withoutAlpha(rgba));
    EXPECT_EQ(w, W);
  }
  // TARGETS names both pictures.
  ASSERT_EQ(run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, scratch_.path("targets")), 0);
  const std::string targets = readText("targets");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
  EXPECT_NE(targets.find("TARGETS"), std::string::npos) << targets;
  // The engine still pastes its own copy.
  int w, h;
  EXPECT_EQ(pasted(w, h), rgba);
}

TEST_F(DesktopClipboardTest, LargeCopyGoesInIncrPiecesAtTheServersSize) {
  // 600 x 500 of noise: a PNG of more than a megabyte, above the default piece size.
  makePage(600, 500);
  const auto rgba = picture(600, 500, true);
  RVL_LoadRGBA32Layer(rgba.data(), 600 * 4, page.currentLayerIndex, 0, 0, 600, 500, 0);
  RVL_ToClipboard();
  int w, h;
  EXPECT_EQ(readWithXclip("image/png", "large.png", "rgba", w, h), rgba);
  EXPECT_EQ(w, 600);
}

TEST_F(DesktopClipboardTest, XclipPicturesArePastedByTheEngine) {
  struct Case {
    const char* name;
    int w, h;
    bool noisy;
    const char* format;
    const char* target;
  };
  // The large noise PNG is more than xclip sends at once: it comes in INCR pieces.
  const Case cases[] = {{"small PNG", 9, 7, false, "png", "image/png"},
                        {"large PNG", 720, 540, true, "png", "image/png"},
                        {"BMP", 9, 7, false, "bmp", "image/bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rgba = picture(c.w, c.h, c.noisy);
    const pid_t holder = holdWithXclip(writeWithImageMagick(rgba, c.w, c.h, c.format), c.target);
    int w, h;
    const auto got = pasted(w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_TRUE(got == rgba);
    // Into the layer as well, cut at the page's edges.
    if (c.w == 9) {
      ASSERT_EQ(RVL_FromClipboardInto(0, 0, 0), 1);
      const auto layer = layer32();
      EXPECT_EQ(std::vector<uint8_t>(layer.begin(), layer.begin() + 9 * 4),
                std::vector<uint8_t>(rgba.begin(), rgba.begin() + 9 * 4));
    }
    stopHolder(holder);
  }
  EXPECT_EQ(platform::testing::liveGlobalBlocks(), live_);
}

TEST_F(DesktopClipboardTest, OwnershipMovesBetweenTheEngineAndOtherPrograms) {
  const auto ours = picture(5, 3, false);
  RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 5, 3, 0);
  // xclip takes the selection with text that is no picture: nothing to paste, nothing
  // leaked, and what the engine held is dropped.
  writeText(scratch_.path("text.txt"), "no picture here");
  const pid_t holder = holdWithXclip(scratch_.path("text.txt"), "image/png");
  int w, h;
  EXPECT_TRUE(pasted(w, h).empty());
  EXPECT_EQ(RVL_FromClipboardInto(0, 0, 0), 0);
  EXPECT_TRUE(platform::testing::clipboardBytes().empty());
  EXPECT_EQ(platform::testing::liveGlobalBlocks(), live_);
  // The engine copies again: xclip loses the selection (and ends) and reads the copy.
  RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 5, 3, 0);
  bool ended = false;
  for (int i = 0; i < 500 && !(ended = waitpid(holder, nullptr, WNOHANG) == holder); ++i) usleep(10000);
  EXPECT_TRUE(ended) << "xclip still holds the selection";
  if (ended) std::erase(holders_, holder);
  EXPECT_EQ(readWithXclip("image/png", "again.png", "rgba", w, h), ours);
  // An engine reset closes the connection and the selection goes with it.
  rvl::resetEngine();
  EXPECT_NE(run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}), 0);
  makePage(W, H);
  EXPECT_TRUE(pasted(w, h).empty());  // (no owner: nothing)
  // Copies after the reset connect again.
  RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 5, 3, 0);
  EXPECT_EQ(readWithXclip("image/png", "after-reset.png", "rgba", w, h), ours);
}

TEST_F(DesktopClipboardTest, WithoutDisplayOrSwitchedOffTheClipboardStaysInTheProcess) {
  const auto ours = picture(4, 4, false);
  {
    const DisplayVariable none(nullptr);
    EXPECT_FALSE(platform::desktopClipboardActive());
    RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 4, 4, 0);
    int w, h;
    EXPECT_EQ(pasted(w, h), ours);
  }
  // (the desktop never saw that copy)
  EXPECT_NE(run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}), 0);
  // A display nobody serves: no desktop, and the clipboard still works.
  {
    const DisplayVariable nowhere(":4071");
    EXPECT_FALSE(platform::desktopClipboardActive());
    RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 4, 4, 0);
    int w, h;
    EXPECT_EQ(pasted(w, h), ours);
  }
  platform::testing::setDesktopClipboardEnabled(false);
  EXPECT_FALSE(platform::desktopClipboardActive());
  RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 4, 4, 0);
  EXPECT_NE(run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}), 0);
  platform::testing::setDesktopClipboardEnabled(true);
}

TEST_F(DesktopClipboardTest, ServerGoingAwayLeavesTheProcessAndItsClipboard) {
  const auto ours = picture(6, 2, false);
  // The engine owns the selection and has served it in INCR pieces...
  platform::testing::setDesktopTransferChunk(16);
  RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 6, 2, 0);
  int w, h;
  ASSERT_EQ(readWithXclip("image/png", "before.png", "rgba", w, h), ours);
  // ...and the server goes while the event thread waits on it.
  server_.reset();
  // (The event thread sees the connection break in its own time: slower under load or the
  // sanitizers. Each copy meanwhile must still land somewhere.)
  bool gone = false;
  for (int attempt = 0; attempt < 100 && !gone; ++attempt) {
    usleep(50000);
    RVL_RGBA32ToClipboardRect(ours.data(), 0, 0, 6, 2, 0);
    gone = !platform::desktopClipboardActive();
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(pasted(w, h), ours);
}

}  // namespace
}  // namespace rvl::test
