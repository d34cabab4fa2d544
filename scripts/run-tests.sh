#!/usr/bin/env bash
# Builds and runs the whole suite headless. The plain C++ layers are first
# run again under ThreadSanitizer; the full suite runs last, so the output
# ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== game and link under ThreadSanitizer =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXMOOR_WITH_QT=OFF -DVEXMOOR_SANITIZE=thread >/dev/null
cmake --build build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" >build-tsan/ctest.log 2>&1 \
  || { cat build-tsan/ctest.log; exit 1; }
tail -n 3 build-tsan/ctest.log

echo "== whole suite =="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
