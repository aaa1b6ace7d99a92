// Lua filter scripts over a 2048 x 2048 page, in pixels per second (items): a per-pixel
// invert (get_rgb, set_rgb) and an HSL hue shift (get_hsl, set_hsl), each beside the same
// Lua loop doing the same arithmetic without any call into the engine, measured in the
// same run. Every case is a whole RVL_LuaFilterRun: state, libraries, the script, the
// copy into the destination and the final store into the layer.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/ipl.h"
#include "frame/frame.h"
#include "platform/message_box.h"
#include "ravelin.h"

namespace {

constexpr int32_t kSide = 2048;
constexpr int64_t kPixels = int64_t(kSide) * kSide;

struct Script {
  const char* name;
  const char* text;
};

// The API functions are taken into locals, as a filter written for speed does; the
// "globals" case looks each one up by name on every call.
const Script kScripts[] = {
    {"invert",
     "local get_rgb, set_rgb = get_rgb, set_rgb\n"
     "for y = 0, height - 1 do for x = 0, width - 1 do\n"
     "  local r, g, b = get_rgb(x, y)\n"
     "  set_rgb(x, y, 1 - r, 1 - g, 1 - b)\n"
     "end end"},
    {"invert, API functions as globals",
     "for y = 0, height - 1 do for x = 0, width - 1 do\n"
     "  local r, g, b = get_rgb(x, y)\n"
     "  set_rgb(x, y, 1 - r, 1 - g, 1 - b)\n"
     "end end"},
    {"invert arithmetic alone",
     "local sum = 0\n"
     "for y = 0, height - 1 do for x = 0, width - 1 do\n"
     "  local r, g, b = x * 0.0004, y * 0.0004, 0.5\n"
     "  sum = sum + (1 - r) + (1 - g) + (1 - b)\n"
     "end end"},
    {"HSL hue shift",
     "local get_hsl, set_hsl = get_hsl, set_hsl\n"
     "for y = 0, height - 1 do for x = 0, width - 1 do\n"
     "  local h, s, l = get_hsl(x, y)\n"
     "  h = h + 30 if h >= 360 then h = h - 360 end\n"
     "  set_hsl(x, y, h, s, l)\n"
     "end end"},
    {"HSL hue shift arithmetic alone",
     "local sum = 0\n"
     "for y = 0, height - 1 do for x = 0, width - 1 do\n"
     "  local h, s, l = x * 0.17, 0.5, y * 0.0004\n"
     "  h = h + 30 if h >= 360 then h = h - 360 end\n"
     "  sum = sum + h + s + l\n"
     "end end"},
};

std::string writeScript(const char* text) {
  char path[] = "/tmp/ravelin-lua-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const std::string body(text);
  const bool written = write(fd, body.data(), body.size()) == ssize_t(body.size());
  close(fd);
  return written ? path : "";
}

// A page with a picture in layer 1 and both 32-bit working buffers.
void setUpPage() {
  RVL_CreateImage(nullptr, kSide, kSide, 64, 0);
  RVL_CreateLayer(0, kSide, kSide);
  RVL_CreateLayer(1, kSide, kSide);
  RVL_SetLayer(1);
  std::vector<uint8_t> picture(size_t(kPixels) * 4);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 + (i >> 13));
  RVL_LoadRGBA32(picture.data(), kSide * 4, 0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
}

void BM_LuaFilter(benchmark::State& state) {
  const Script& script = kScripts[state.range(0)];
  state.SetLabel(script.name);
  const std::string path = writeScript(script.text);
  if (path.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  setUpPage();
  const int64_t boxes = rvl::platform::testing::messageBoxCount();
  for (auto _ : state) RVL_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (rvl::platform::testing::messageBoxCount() != boxes) state.SkipWithError("the script failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
  std::remove(path.c_str());
  rvl::resetEngine();
}
BENCHMARK(BM_LuaFilter)->DenseRange(0, int(std::size(kScripts)) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
