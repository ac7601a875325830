#!/usr/bin/env bash
# Builds and runs the tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the threaded tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

# Qt's own one-time allocations are reported as leaks at exit; the sanitizers
# are here for memory errors and races in our code.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-asan" -DVEXO_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
# Under a German locale (decimal comma), which a Qt program adopts at start:
# the plain run covers the C locale, this one the other kind.
(cd "$root/build-asan" && LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j2 --timeout 600 -LE 'nosanitize|soak')

# The soak (60 s of the editor's run with unplug, Change Camera and so on)
# with leak detection on: what a long run leaves behind is its point. Leaks
# inside libraries not ours are listed in lsan.supp.
(cd "$root/build-asan" &&
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0" \
  LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  ctest --output-on-failure --timeout 600 -L soak)

# intercept_tls_get_addr=0: GCC 12's TSan runtime otherwise aborts now and
# then when a new thread first touches thread-local data of a dlopen'ed
# library (the camera library is one).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 intercept_tls_get_addr=0 suppressions=$root/scripts/tsan.supp"
# The camera library, the editor, the dialog framework and the two dialog
# programs (pictures drawn from capture threads) have threads of their own
# that the TSan run checks; build just those parts (Ninja's per-folder
# targets).
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DVEXO_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)" --target camera_library/all qt_tools/all \
  dialog_tools/common/all dialog_tools/camera_scan/all dialog_tools/pixel_peek/all
# The main-window programs take minutes under TSan: room to spare.
(cd "$root/build-tsan" && ctest --output-on-failure -j2 --timeout 1200 -L threaded)
