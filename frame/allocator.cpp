#include "frame/allocator.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace rvl {

namespace {
struct Faults {
  size_t failAbove = SIZE_MAX;
  uint64_t attempts = 0;
  uint64_t failFrom = 0;    // attempt number that fails first (0: none)
  uint64_t failUntil = 0;   // last attempt that fails (UINT64_MAX: from then on)
  int64_t live = 0;
};
Faults faults;

// Layers, masks and page buffers are read row by row across many rows at once (a dab, a
// view), each row on its own 4 KiB page: large blocks ask the kernel for 2 MiB pages where
// it hands them out on request, which spares most of the address-translation misses.
constexpr size_t kLargeBlock = size_t(4) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
void adviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (!block || bytes < kLargeBlock) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block, (void)bytes;
#endif
}

bool injectedFailure(size_t bytes) {
  uint64_t attempt = ++faults.attempts;
  if (bytes > faults.failAbove) return true;
  return faults.failFrom != 0 && attempt >= faults.failFrom && attempt <= faults.failUntil;
}
}  // namespace

void* engineAlloc(size_t bytes) noexcept {
  if (injectedFailure(bytes)) return nullptr;
  // A zero-byte request still gets a distinct block, so "present" stays non-null.
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) ++faults.live;
  adviseHugePages(block, bytes);
  return block;
}

void* engineAllocZeroed(size_t bytes) noexcept {
  if (injectedFailure(bytes)) return nullptr;
  void* block = std::calloc(bytes ? bytes : 1, 1);
  if (block) ++faults.live;
  adviseHugePages(block, bytes);
  return block;
}

void engineFree(void* block) noexcept {
  if (!block) return;
  --faults.live;
  std::free(block);
}

void* engineAllocOrThrow(size_t bytes) {
  void* block = engineAlloc(bytes);
  if (!block) throw OutOfMemory();
  return block;
}

namespace testing {
void failAllocationsAbove(size_t bytes) { faults.failAbove = bytes; }

void failNthAllocation(uint64_t n, bool persistent) {
  faults.failFrom = faults.attempts + n;
  faults.failUntil = persistent ? UINT64_MAX : faults.failFrom;
}

void failNextAllocations(uint64_t k) {
  if (k == 0) return;
  faults.failFrom = faults.attempts + 1;
  faults.failUntil = faults.attempts + k;
}

void clearAllocationFaults() {
  faults.failAbove = SIZE_MAX;
  faults.failFrom = faults.failUntil = 0;
  faults.attempts = 0;
}

uint64_t allocationCount() { return faults.attempts; }
int64_t liveBlocks() { return faults.live; }
}  // namespace testing

}  // namespace rvl
