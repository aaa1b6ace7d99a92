#!/usr/bin/env bash
# Installs what is missing, builds the engine and the painting program, and starts it.
#   tools/paint.sh [ravelin-paint options] [picture]
#   tools/paint.sh --benchmark       (no window: the event-to-texture times on a big page)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELIN_WERROR=ON >/dev/null
if ! cmake --build build --target ravelin-paint; then
  echo "paint.sh: ravelin-paint is built only where SDL2 is installed (libsdl2-dev)" >&2
  exit 1
fi
exec build/tools/ravelin-paint "$@"
