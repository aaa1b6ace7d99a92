// The scripting subsystem: Lua filter scripts and the paint-script recorder.
#pragma once

namespace rvl {

// Returns the subsystem to its load-time state.
void resetScriptState();

}  // namespace rvl
