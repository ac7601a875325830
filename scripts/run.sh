#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program on the
# simulated cameras. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/bin"
for program in VexoSequencer VexoMultipleCameraScan; do
  if [ -x "$bin/$program" ]; then
    exec "$bin/$program" "$@"
  fi
done
exec "$bin/vexo-sim" list
