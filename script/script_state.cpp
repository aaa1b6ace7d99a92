#include "script/script.h"

namespace rvl {

void resetScriptState() {}

}  // namespace rvl
