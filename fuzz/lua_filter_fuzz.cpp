// Lua filter scripts are shared between users: any script, and any bytes taken as a
// script, must run over the page within the sandbox's limits and leave the engine whole.
//
// An input whose first byte is 0xFF is turned into a script of up to 64 calls (the 51
// functions of the script API and a few library functions) with arguments from a pool of
// awkward values, some calls inside loops over the page and past its edges; any other
// input is the script itself, byte for byte. Each run has a 8 MiB memory cap and starts
// with Escape pressed, so a script that never ends is stopped after about a million
// instructions. After the run the working buffers, the page and the mask must still be
// there, no paint-script file may be open and the state must have kept to its cap.
// RVL_FUZZ_TRACE=1 in the environment prints every generated script.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "effects/ipl.h"
#include "frame/frame.h"
#include "page/page.h"
#include "platform/debug_output.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "ravelin.h"
#include "script/script.h"
#include "tests/support/file_scratch.h"

namespace {

constexpr size_t kMemoryCap = size_t(8) << 20;
constexpr int32_t kWidth = 9, kHeight = 7;
bool tracing = false;

const char* const kFunctions[] = {
    "get_value", "set_value", "get_rgb", "set_rgb", "get_alpha", "set_alpha", "get_rgba", "set_rgba",
    "get_hsv", "set_hsv", "get_hsl", "set_hsl", "get_lab", "set_lab", "get_cmyk", "set_cmyk", "get_mask",
    "set_mask", "get_color", "get_color1", "get_color2", "get_color3", "get_color4", "flush", "merge",
    "single_buffer", "progress", "message_box", "is_escape", "bit_not", "bit_and", "bit_or", "bit_xor",
    "bit_shfr", "bit_shfl", "paint_open", "paint_close", "paint_stroke_start", "paint_stroke_stop",
    "paint_stroke_pos", "paint_select_brush", "paint_brush_size", "paint_brush_density",
    "paint_brush_opacity", "paint_brush_color", "paint_set_color_banks", "paint_line", "paint_spline",
    "paint_dab", "paint_filter", "output_debug_string",
    // the libraries a filter has
    "loadstring", "load", "pcall", "error", "string.rep", "string.find", "string.gsub", "string.format",
    "string.dump", "string.byte", "table.concat", "table.insert", "unpack", "select", "tostring", "tonumber",
    "setmetatable", "getmetatable", "collectgarbage", "coroutine.wrap", "os.date", "os.time", "math.floor"};

const char* const kValues[] = {
    "0", "1", "-1", "0.5", "-0.5", "1.5", "-0.2", "255", "359", "400", "65535", "65536", "1e300", "-1e300",
    "0/0", "1/0", "-1/0", "width", "height", "width - 1", "height - 0.5", "2147483647", "2147483648",
    "-2147483649", "4294967296", "x", "y", "'text'", "'12'", "'%d%s'", "'a?a?a?'", "''", "nil", "true",
    "false", "{}", "{1, 2, 'x'}", "MERGE_NORMAL", "MERGE_TEXTURIZE3", "sliderVal1", "flagVal2",
    "string.rep('ab', 300)", "function() return 1 end", "get_rgb", "'\\27Lua'", "-0.0", "33 / 255"};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::string generatedScript(Input& in) {
  std::string script;
  for (int calls = 0; calls < 64 && !in.done(); ++calls) {
    const uint8_t shape = in.byte();
    const std::string name = kFunctions[in.byte() % std::size(kFunctions)];
    std::string args;
    const int count = shape % 8 == 7 ? 20 : shape % 8;
    for (int i = 0; i < count; ++i) args += std::string(i ? ", " : "") + kValues[in.byte() % std::size(kValues)];
    const std::string call = name + "(" + args + ")";
    switch (shape >> 5) {
      case 0:  // over the page and one pixel past every edge
        script += "for y = -1, height do for x = -1, width do " + call + " end end\n";
        break;
      case 1:
        script += "do local x, y = 0, 0 pcall(" + name + (args.empty() ? "" : ", " + args) + ") end\n";
        break;
      case 2:
        script += "do local x, y = 1, 1 result = " + call + " end\n";
        break;
      default:
        script += "do local x, y = " + std::to_string(int(shape % 11) - 1) + ", " + std::to_string(int(shape % 9) - 1) +
                  " " + call + " end\n";
        break;
    }
  }
  return script;
}

bool setUp(std::string* startDir) {
  static const rvl::test::Scratch scratch("lua_filter_fuzz");
  *startDir = scratch.dir() + "/";
  mkdir((*startDir + "scripts").c_str(), 0700);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tracing = std::getenv("RVL_FUZZ_TRACE") != nullptr;
  rvl::platform::testing::setMessageBoxEcho(tracing);
  rvl::platform::testing::setDebugOutputEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  static std::string startDir;
  static const bool ready = setUp(&startDir);
  (void)ready;
  static const std::string path = startDir + "filter.lua";

  // The page's random arrays are the same for every page of this size: they are kept
  // from one input to the next instead of being drawn again.
  static rvl::RandArray kept255, kept254;
  rvl::resetEngine();
  rvl::page.randArray255 = std::move(kept255);
  rvl::page.randArray254 = std::move(kept254);
  RVL_SetStartDir(startDir.c_str());
  RVL_CreateImage(nullptr, kWidth, kHeight, 8, 0);
  for (int i = 0; i < 3; ++i) RVL_CreateLayer(i, kWidth, kHeight);
  RVL_SetLayerOptions(2, 1, 0, 100, "Normal");
  RVL_SetLayer(2);
  RVL_EnableMask(size % 2);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();

  if (size > 0 && data[0] == 0xFF) {
    Input in(data + 1, size - 1);
    const std::string script = generatedScript(in);
    if (tracing) std::fprintf(stderr, "---- script\n%s", script.c_str());
    rvl::test::writeText(path, script);
  } else {
    rvl::test::writeBytes(path, data, size);
  }

  rvl::testing::setLuaMemoryCap(kMemoryCap);
  rvl::platform::testing::resetKeyboard();
  rvl::platform::testing::pressKey(rvl::platform::kKeyEscape);
  RVL_LuaFilterRun(path.c_str(), 500, 0, 1000, -1, 250, 999, 0, 1, 1, 0, 1, 0, 256, 1);

  if (!rvl::iplSrc32() || !rvl::iplDst32() || !rvl::page.mask) __builtin_trap();
  if (rvl::page.pageWidth != kWidth || rvl::page.pageHeight != kHeight) __builtin_trap();
  if (rvl::script.paintFile) __builtin_trap();
  if (rvl::testing::lastLuaPeakMemory() > kMemoryCap) __builtin_trap();
  rvl::platform::testing::clearMessageBoxes();
  rvl::platform::testing::clearDebugOutput();
  rvl::testing::setLuaMemoryCap(0);
  kept255 = std::move(rvl::page.randArray255);
  kept254 = std::move(rvl::page.randArray254);
  rvl::resetEngine();
  return 0;
}
