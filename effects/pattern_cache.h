// The pattern cache of "Pattern Explorer": the picture the last effect script rendered,
// kept between calls so that exploring one pattern with different sliders renders the
// script once. It belongs to one path (compared byte for byte, case included) and to the
// file as it was then: a file whose size or modification time has changed since is
// rendered again.
#pragma once

#include <cstdint>

#include "frame/buffer.h"

namespace rvl {

struct PatternCache {
  Buffer<char> path;        // zero-terminated; null while nothing is cached
  Buffer<uint8_t> pixels;   // width x height RGBA32
  int32_t width = 0;
  int32_t height = 0;
  int64_t fileSize = -1;    // the file when it was rendered
  int64_t fileTime = 0;     // modification time, nanoseconds
  uint32_t renders = 0;     // scripts rendered into the cache since the engine's reset
};

extern PatternCache patternCache;

// Drops the cached picture (it is rendered again when next asked for); true when there
// was one. The engine calls it when memory runs out.
bool reclaimPatternCache(int32_t kilobytes);

// Back to the load-time state.
void resetPatternCache();

}  // namespace rvl
