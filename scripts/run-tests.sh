#!/usr/bin/env bash
# Builds and runs the whole suite headless. The layers without Qt are first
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

echo "== the layers without Qt (net, game, the loader, wan) under ThreadSanitizer =="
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

echo "== fuzz targets, ${fuzz_seconds} s each, two at a time =="
targets=(line_reader match partner_address chat_log inert_text service_txt game_code relay_answer secret_stream)
fuzz/campaign.sh "$fuzz_seconds" "${targets[@]}"

echo "== whole suite =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
