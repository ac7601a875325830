#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user would meet it:
# the desktop entries and AppStream metadata pass their validators, lintian
# finds no error, and each program, unpacked into a temporary root with
# dpkg-deb -x, starts under the offscreen platform and opens a simulated
# camera from the library it finds through its install layout (no
# VEXO_API_LIBRARY).
#   scripts/test-package.sh [BUILD_DIR]   (default: build/, as scripts/test.sh leaves it)
# In a build directory that scripts/test.sh has built, only the packaging runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

for tool in dpkg-deb lintian desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
rm -f "$build"/vexo-camera-tools_*.deb "$build"/python3-vexo_*.deb
cmake --build "$build" -j"$(nproc)" --target package >/dev/null
deb=$(ls "$build"/vexo-camera-tools_*.deb)
python_deb=$(ls "$build"/python3-vexo_*.deb)
echo "packages: $deb $python_deb"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -x "$python_deb" "$unpacked"

for entry in "$unpacked"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
done
for metainfo in "$unpacked"/usr/share/metainfo/*.metainfo.xml; do
  # --no-net: the check sends nothing off this machine.
  appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$metainfo" || true
    fail "appstreamcli validate $(basename "$metainfo")"
  }
done
lintian --fail-on error "$deb" || fail "lintian reports errors"
lintian --fail-on error "$python_deb" || fail "lintian reports errors in python3-vexo"
dpkg-deb -f "$python_deb" Depends | grep -q "vexo-camera-tools (= " ||
  fail "python3-vexo does not depend on the programs' package (the camera library)"

for f in usr/bin/VexoSequencer usr/bin/VexoPixelPeek usr/bin/VexoMultipleCameraScan usr/bin/vexo-sim \
         usr/lib/vexo/libvexo_api_64.so usr/share/dbus-1/services/VexoPixelPeek.Application.service \
         usr/share/vexo/translations/vexo_sequencer_de.qm; do
  [ -e "$unpacked/$f" ] || fail "the package lacks /$f"
done
grep -qx 'Exec=/usr/bin/VexoPixelPeek -Automation' \
  "$unpacked/usr/share/dbus-1/services/VexoPixelPeek.Application.service" ||
  fail "the D-Bus service file does not start /usr/bin/VexoPixelPeek"

# A private simulated world and home for the programs started from the
# unpacked tree; nothing points them at the library.
export VEXO_SIM_STATE="$work/sim" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export QT_QPA_PLATFORM=offscreen LC_ALL=C
unset VEXO_API_LIBRARY VEXO_SIM_CONFIG
mkdir -p "$VEXO_SIM_STATE" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
sim="$unpacked/usr/bin/vexo-sim"

# Starts a program from the unpacked tree and waits (up to 30 s) until the
# simulator lists a camera in use by it.
opens_camera() {
  local program=$1
  shift
  "$unpacked/usr/bin/$program" "$@" >"$work/$program.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 60); do
    if "$sim" list | grep -q "in use by pid $pid\$"; then
      echo "ok: $program opened a simulated camera"
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cat "$work/$program.log" >&2
  fail "$program started from the package opened no camera"
}

opens_camera VexoSequencer --camera 1
opens_camera VexoPixelPeek
opens_camera VexoMultipleCameraScan

# The module as python3-vexo installs it, found by Debian's python3 in the
# unpacked root's dist-packages; the camera library from its own layout.
python_path="$unpacked/usr/lib/python3/dist-packages"
[ -e "$python_path/vexo.pyi" ] || fail "python3-vexo lacks the type stubs vexo.pyi"
if PYTHONPATH="$python_path" /usr/bin/python3 -c "import vexo" &&
   PYTHONPATH="$python_path" /usr/bin/python3 -c "
import vexo
assert vexo.library_path() is None
with vexo.open(1) as cam:
    frame = next(cam.frames(timeout=10.0))
    assert frame.array.shape == (1024, 1280, 3), frame.array.shape
assert vexo.library_path().endswith('/usr/lib/vexo/libvexo_api_64.so'), vexo.library_path()
"; then
  echo "ok: python3 imports vexo from python3-vexo and takes a frame"
else
  fail "python3 -c 'import vexo' from python3-vexo"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
