// The library's stateless random numbers: a hash of a lattice point (i, j) under a seed,
// the same on every run and every thread, so a seed always repeats its picture.
#pragma once

#include <cstdint>

namespace rvl::imaging {

// An invertible mix of all 32 bits (the finaliser of a well-known integer hash).
constexpr uint32_t mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// The random value of lattice point (i, j) under a seed (i and j taken modulo 2^32).
constexpr uint32_t latticeHash(uint32_t seed, int64_t i, int64_t j) {
  return mix32(seed ^ mix32(static_cast<uint32_t>(i) * 0x9E3779B1u ^ mix32(static_cast<uint32_t>(j) + 0x632BE5ABu)));
}

}  // namespace rvl::imaging
