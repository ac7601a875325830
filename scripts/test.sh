#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh            plain build in build/, the whole test suite but the soak
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
# The soak (a minute of the editor's run, label soak) runs in
# test-sanitizers.sh; it would make this run much longer.
ctest --output-on-failure -j2 --timeout 300 -LE soak
