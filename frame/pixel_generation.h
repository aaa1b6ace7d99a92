// A count that moves whenever layer pixels may have changed.
//
// Caches drawn from layer pixels (the renderer's map of transparent and opaque tiles) keep
// the count they were made at and are thrown away when it has moved. Every export that may
// write pixels moves it on entry: the guard does so for every guarded export, and the few
// unguarded exports that write layers call pixelsMayChange themselves. Exports that only
// read (the view renderer, the probes) leave it alone, so a view drawn again and again
// over unchanged layers keeps its caches.
#pragma once

#include <atomic>
#include <cstdint>

namespace rvl {

inline std::atomic<uint64_t> pixelGeneration{1};

inline void pixelsMayChange() noexcept { pixelGeneration.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t currentPixelGeneration() noexcept {
  return pixelGeneration.load(std::memory_order_relaxed);
}

}  // namespace rvl
