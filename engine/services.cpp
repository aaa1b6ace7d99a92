// Services a lower subsystem takes from a higher one, handed down once at load so that no
// folder includes one above it.
#include <climits>

#include "brush/brush.h"
#include "effects/effects_script.h"
#include "effects/filters.h"
#include "external/imaging/row_bands.h"
#include "frame/parallel_rows.h"
#include "script/script.h"

namespace {

// The imaging library's row bands on the engine's row workers. A band body cannot throw;
// parallelRows fails only before any row has run (its pool is made on first use), and the
// rows then run here, on the calling thread.
void engineBands(int64_t rows, int64_t workPerRow, void* context, rvl::imaging::BandBody body) noexcept {
  if (rows > INT32_MAX) {
    body(context, 0, rows);
    return;
  }
  try {
    rvl::parallelRows(static_cast<int32_t>(rows), workPerRow, rvl::kSplitPagePixels,
                      [&](int32_t first, int32_t end, int32_t) { body(context, first, end); });
  } catch (...) {
    body(context, 0, rows);
  }
}

__attribute__((constructor)) void handDownServices() {
  rvl::setTipBlur(rvl::blurTip);
  rvl::setLuaFilterRunner(rvl::runLuaFilter);
  rvl::imaging::setBandRunner(engineBands);
}

}  // namespace
