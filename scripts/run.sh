#!/usr/bin/env bash
# Installs what is missing, builds the main program with the simulated
# camera library, and starts it on the simulated cameras. Only the program,
# the library, the vexo-sim tool and vexo-sequence are built (no tests, no
# benchmarks), in a build directory of their own, so a first start is quick.
# Extra arguments go to the program.
#   VEXO_RUN_BUILD=<dir>   build directory (default: build-run/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXO_RUN_BUILD:-$root/build-run}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target VexoSequencer vexo_api_64 vexo-sim vexo-sequence
program="$build/bin/VexoSequencer"
echo "Simulated cameras (unplug and plug them with $build/bin/vexo-sim while the program runs):"
"$build/bin/vexo-sim" list || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting VexoSequencer on a virtual one (xvfb-run)." >&2
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
