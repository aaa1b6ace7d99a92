// Services a lower subsystem takes from a higher one, handed down once at load so that no
// folder includes one above it.
#include "brush/brush.h"
#include "effects/filters.h"

namespace {

__attribute__((constructor)) void handDownServices() { rvl::setTipBlur(rvl::blurTip); }

}  // namespace
