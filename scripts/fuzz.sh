#!/usr/bin/env bash
# Builds the fuzz programs of the file readers with clang (libFuzzer, ASan
# and UBSan) and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS]     seconds per reader, default 60
# New inputs go to build-fuzz/corpus/<reader>; the committed seeds under
# camera_library/simulator/fuzz/corpus/ are only read. An input that fails a
# check is left in build-fuzz/artifacts/<reader>/; copy it to
# camera_library/simulator/fuzz/regressions/<reader>/ once the fault is fixed,
# so that the plain test suite replays it (test_file_readers_replay).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh"
build="$root/build-fuzz"
fuzz="$root/camera_library/simulator/fuzz"

cmake -S "$root" -B "$build" -G Ninja -DVEXO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
readers=(sequence_file parameter_file population_file)
cmake --build "$build" -j"$(nproc)" --target "${readers[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for reader in "${readers[@]}"; do
  mkdir -p "$build/corpus/$reader" "$build/artifacts/$reader"
  echo "== fuzz_$reader: ${seconds} s"
  log="$build/fuzz_$reader.log"
  if "$build/bin/fuzz_$reader" \
      -max_total_time="$seconds" -timeout=20 -max_len=65536 -print_final_stats=1 \
      -dict="$fuzz/$reader.dict" -artifact_prefix="$build/artifacts/$reader/" \
      "$build/corpus/$reader" "$fuzz/corpus/$reader" "$fuzz/regressions/$reader" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$log" || true
    echo "corpus: $(find "$build/corpus/$reader" "$fuzz/corpus/$reader" -type f | wc -l) inputs"
  else
    tail -n 40 "$log"
    failed+=("$reader")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
