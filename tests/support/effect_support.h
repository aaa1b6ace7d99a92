// A page for effect tests: one fixed picture in layer 2 (gradients, a checker of fine
// detail, skin-like tones and a transparent corner), both 32-bit working buffers, and a
// call of the catalogue with its 21 arguments gathered in one record.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_registry.h"
#include "effects/ipl.h"
#include "support/layer_fixture.h"

namespace rvl::test {

struct EffectCall {
  std::array<int32_t, 6> sliders{500, 500, 500, 500, 500, 500};
  int32_t style1 = 0, style2 = 0;
  std::array<int32_t, 6> flags{0, 0, 0, 0, 0, 0};
  int32_t red = 200, green = 120, blue = 40;
  int32_t seed = 7;
  const char* path = "";
};

inline int32_t runEffect(const std::string& name, const EffectCall& c) {
  return RVL_IPLImageProcess(0, name.c_str(), c.seed, c.sliders[0], c.sliders[1], c.sliders[2], c.sliders[3],
                             c.sliders[4], c.sliders[5], c.style1, c.style2, c.flags[0], c.flags[1], c.flags[2],
                             c.flags[3], c.flags[4], c.flags[5], c.red, c.green, c.blue, c.path);
}

class EffectPage : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    RVL_IPLInit(0);
    usePage(64, 64);
  }
  // A page of w x h with the test picture in layer 2 and both 32-bit working buffers.
  void usePage(int w, int h) {
    RVL_DeleteImage();
    makePage(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(2, x, y, testPixel(x, y, w, h));
    RVL_IPLAllocSrcBuffer32();
    RVL_IPLAllocDstBuffer32();
  }
  static Pixel64 testPixel(int x, int y, int w, int h) {
    auto byte = [](int v) { return uint16_t((v & 255) << 8); };
    if (x < w / 4 && y < h / 4) return {0, 0, 0, 0};  // transparent corner
    if (y < h / 2) return {byte(x * 255 / std::max(w - 1, 1)), byte(y * 7 + 30), byte(255 - x * 3), 0xFF00};
    if (x < w / 2) return {byte(224 - y % 3 * 10), byte(172 + x % 5), byte(140 + y % 7 * 3), 0xFF00};  // skin
    const bool on = ((x / 2) + (y / 2)) % 2 != 0;
    return {byte(on ? 250 : 10), byte(on ? 240 : 30), byte(on ? 235 : 20), byte(on ? 255 : 128)};
  }
  static std::vector<uint16_t> layer() {
    const LayerSlot& s = page.layerTable[2];
    return {s.pixels.get(), s.pixels.get() + size_t(s.width) * s.height * 4};
  }
  static uint32_t layerCrc() {
    const auto v = layer();
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(v.data()), uInt(v.size() * 2)));
  }
};

// The golden checksums of a family: check() compares one effect's checksum with its entry
// (a name without one fails); when anything in the test failed, the table as it now stands
// is printed at the end, ready to paste.
class GoldenTable {
 public:
  explicit GoldenTable(std::map<std::string, uint32_t> golden) : golden_(std::move(golden)) {}
  GoldenTable(const GoldenTable&) = delete;
  GoldenTable& operator=(const GoldenTable&) = delete;
  ~GoldenTable() {
    if (::testing::Test::HasFailure()) std::printf("%s", report_.c_str());
  }
  void check(const std::string& name, uint32_t crc) {
    char line[128];
    std::snprintf(line, sizeof line, "      {\"%s\", 0x%08xu},\n", name.c_str(), crc);
    report_ += line;
    const auto it = golden_.find(name);
    if (it == golden_.end()) {
      ADD_FAILURE() << "no golden checksum for " << name;
      return;
    }
    EXPECT_EQ(crc, it->second) << name;
  }

 private:
  std::map<std::string, uint32_t> golden_;
  std::string report_;
};

}  // namespace rvl::test
