// A page for Lua filter tests: a fixed picture in layer 2 (current) with both 32-bit
// working buffers, scripts written to a scratch folder and run through RVL_LuaFilterRun,
// and what they report collected from the debugger output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/ipl.h"
#include "platform/debug_output.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "script/script.h"
#include "support/file_scratch.h"
#include "support/layer_fixture.h"

namespace rvl::test {

// report(...) passes its values, numbers as "%.17g" (exact), others through tostring,
// separated by spaces, as one debugger-output text.
inline constexpr const char* kReportPrelude =
    "local function report(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
    "t[i] = type(v) == 'number' and string.format('%.17g', v) or tostring(v) end "
    "output_debug_string(table.concat(t, ' ')) end\n";

// A number as report writes it.
inline std::string fmt(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

struct LuaArgs {
  std::array<int32_t, 6> sliders{0, 0, 0, 0, 0, 0};
  int32_t style1 = 0, style2 = 0;
  std::array<int32_t, 6> flags{0, 0, 0, 0, 0, 0};
};

class LuaFixture : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    quietPlatform();
    paintPicture();
    RVL_IPLAllocSrcBuffer32();
    RVL_IPLAllocDstBuffer32();
  }
  void TearDown() override {
    rvl::testing::setLuaMemoryCap(0);
    quietPlatform();
    platform::testing::setMessageBoxEcho(true);  // as at load
    platform::testing::setDebugOutputEcho(true);
    LayerFixture::TearDown();
  }
  static void quietPlatform() {
    platform::testing::setMessageBoxEcho(false);
    platform::testing::setDebugOutputEcho(false);
    platform::testing::clearMessageBoxes();
    platform::testing::clearDebugOutput();
    platform::testing::resetKeyboard();
  }

  // The picture's bytes at (x, y): varied colours, greys on the diagonal, a black and a
  // white pixel, alpha from transparent to opaque.
  static std::array<uint8_t, 4> pictureAt(int x, int y) {
    if (x == y) return {uint8_t(x * 21), uint8_t(x * 21), uint8_t(x * 21), 255};
    if (x == 15 && y == 0) return {0, 0, 0, 255};
    if (x == 14 && y == 0) return {255, 255, 255, 77};
    return {uint8_t(x * 16 + y * 5), uint8_t(y * 20 + x * 3), uint8_t(x * y * 7 + 40),
            uint8_t((x + y) % 3 ? 90 + x * y : 255)};
  }
  void paintPicture() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const auto p = pictureAt(x, y);
        set(2, x, y, {uint16_t(p[0] << 8), uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8)});
      }
  }

  // Writes the script (after the report prelude) and runs it; returns what it reported.
  std::vector<std::string> runLua(const std::string& body, const LuaArgs& a = {}) {
    platform::testing::clearDebugOutput();
    const std::string path = writeScript("filter.lua", std::string(kReportPrelude) + body);
    runFile(path, a);
    return platform::testing::debugOutput();
  }
  std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = scratch_.path(name);
    writeText(path, text);
    return path;
  }
  static void runFile(const std::string& path, const LuaArgs& a = {}) {
    RVL_LuaFilterRun(path.c_str(), a.sliders[0], a.sliders[1], a.sliders[2], a.sliders[3], a.sliders[4],
                     a.sliders[5], a.style1, a.style2, a.flags[0], a.flags[1], a.flags[2], a.flags[3], a.flags[4],
                     a.flags[5]);
  }

  // The texts of the boxes shown (every one must be a "Lua Script Error" box).
  static std::vector<std::string> errorBoxes() {
    std::vector<std::string> texts;
    for (const auto& box : platform::testing::messageBoxes()) {
      EXPECT_EQ(box.caption, "Lua Script Error");
      EXPECT_EQ(box.owner, nullptr);
      EXPECT_EQ(box.type, platform::kBoxOk);
      texts.push_back(box.text);
    }
    return texts;
  }

  static std::array<uint8_t, 4> bytesOf(const uint8_t* buffer, int x, int y) {
    const uint8_t* p = buffer + (size_t(y) * W + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static std::array<uint8_t, 4> layerBytes(int x, int y) {
    const Pixel64 p = at(2, x, y);
    return {uint8_t(p[0] >> 8), uint8_t(p[1] >> 8), uint8_t(p[2] >> 8), uint8_t(p[3] >> 8)};
  }
  static std::vector<uint8_t> bufferCopy(const uint8_t* buffer) { return {buffer, buffer + size_t(W) * H * 4}; }
  static std::vector<uint16_t> layerCopy() {
    const LayerSlot& s = page.layerTable[2];
    return {s.pixels.get(), s.pixels.get() + size_t(s.width) * s.height * 4};
  }

  Scratch scratch_{"ravelin-lua"};
};

}  // namespace rvl::test
