#!/usr/bin/env bash
# Builds and runs the whole suite headless. The plain C++ layers are first
# run again under ThreadSanitizer, the whole suite under AddressSanitizer
# with UndefinedBehaviorSanitizer, and each fuzz target for a while; the
# plain full suite runs last, so the output ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
fuzz_seconds=${VEXMOOR_FUZZ_SECONDS:-60}

# Runs ctest in a build folder quietly; on failure shows the whole log.
quiet_ctest() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$dir/ctest.log" 2>&1 \
    || { cat "$dir/ctest.log"; exit 1; }
  tail -n 3 "$dir/ctest.log"
}

echo "== game and link under ThreadSanitizer =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON \
  -DVEXMOOR_WITH_QT=OFF -DVEXMOOR_SANITIZE=thread >/dev/null
cmake --build build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" quiet_ctest build-tsan

echo "== whole suite under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON \
  -DVEXMOOR_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ASAN_OPTIONS="halt_on_error=1 detect_leaks=1" \
UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
  quiet_ctest build-asan

echo "== fuzz targets, ${fuzz_seconds} s each =="
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVEXMOOR_WITH_QT=OFF -DVEXMOOR_FUZZ=ON \
  -DVEXMOOR_SANITIZE=address,undefined >/dev/null
targets=(line_reader match partner_address)
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
pids=()
for t in "${targets[@]}"; do
  # New finds go to a scratch folder; the saved corpus is only read.
  rm -rf "build-fuzz/found/$t" && mkdir -p "build-fuzz/found/$t"
  ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    "build-fuzz/fuzz/fuzz_$t" "build-fuzz/found/$t" "fuzz/corpus/$t" \
      -dict=fuzz/lines.dict -max_len=70000 -max_total_time="$fuzz_seconds" \
      -print_final_stats=1 -artifact_prefix="build-fuzz/found/$t-" \
      >"build-fuzz/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}" || { tail -n 40 "build-fuzz/$t.log"; echo "fuzz_$t failed"; exit 1; }
  echo "fuzz_$t: $(grep -o 'number_of_executed_units: [0-9]*' "build-fuzz/$t.log" | cut -d' ' -f2) runs"
done

echo "== whole suite =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
