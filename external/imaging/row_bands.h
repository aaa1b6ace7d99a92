// Imaging library: how the warps split a picture's rows into bands that may run at the
// same time. The library has no threads of its own; a program that has a pool installs a
// band runner, and until then every band runs on the calling thread, one after another.
#pragma once

#include <cstdint>
#include <type_traits>

namespace rvl::imaging {

// A band: rows firstRow up to (not including) endRow of the picture being made.
using BandBody = void (*)(void* context, int64_t firstRow, int64_t endRow) noexcept;

// Calls body(context, first, end) over bands that together cover rows 0 .. rows - 1, each
// row exactly once, possibly at the same time, and returns when every band is done.
// workPerRow (pixels) lets it keep small pictures on one thread. It must not throw.
using BandRunner = void (*)(int64_t rows, int64_t workPerRow, void* context, BandBody body) noexcept;

// Installs the runner the library uses and returns the one it replaces; null returns to the
// calling thread alone.
BandRunner setBandRunner(BandRunner runner) noexcept;

// Runs body over the rows with the installed runner (rows <= 0: nothing).
void runBands(int64_t rows, int64_t workPerRow, void* context, BandBody body) noexcept;

// runBands with a callable f(firstRow, endRow) that does not throw.
template <class F>
void eachBand(int64_t rows, int64_t workPerRow, F&& f) noexcept {
  using Body = std::remove_reference_t<F>;
  runBands(rows, workPerRow, const_cast<void*>(static_cast<const void*>(&f)),
           [](void* context, int64_t first, int64_t end) noexcept {
             (*static_cast<Body*>(context))(first, end);
           });
}

}  // namespace rvl::imaging
