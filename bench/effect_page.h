// The 4000 x 3000 page the effect benchmarks run on: a test picture of gradients with a
// little noise, opaque, in layer 1 with both 32-bit working buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "ravelin.h"

namespace bench {

inline constexpr int32_t kW = 4000, kH = 3000;
inline constexpr int64_t kPixels = int64_t(kW) * kH;

inline std::vector<uint8_t> testPicture() {
  std::vector<uint8_t> p(size_t(kPixels) * 4);
  uint32_t v = 777;
  for (size_t i = 0; i < p.size(); ++i) {
    v = v * 1664525u + 1013904223u;
    const size_t pixel = i / 4, x = pixel % kW, y = pixel / kW;
    p[i] = i % 4 == 3 ? 255 : uint8_t((x * (i % 4 + 1) / 16 + y / 12 + (v >> 29)) & 255);
  }
  return p;
}

inline const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> p = testPicture();
  return p;
}

inline void setUpPage() {
  RVL_CreateImage(nullptr, kW, kH, 64, 0);
  RVL_CreateLayer(0, kW, kH);
  RVL_CreateLayer(1, kW, kH);
  RVL_SetLayer(1);
  RVL_LoadRGBA32(picture().data(), kW * 4, 0);
  RVL_IPLInit(0);
  RVL_IPLAllocSrcBuffer32();
  RVL_IPLAllocDstBuffer32();
}

}  // namespace bench
