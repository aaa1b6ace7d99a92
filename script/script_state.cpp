/*
 * Owns the shared script state; a reset closes any open paint-script file before clearing the
 * state.
 */
#include "script/script.h"

namespace rvl {

ScriptState script{};

void closePaintScript() noexcept {
  if (!script.paintFile) return;
  std::fclose(script.paintFile);
  script.paintFile = nullptr;
}

void resetScriptState() {
  closePaintScript();
  script = ScriptState{};
}

}  // namespace rvl
