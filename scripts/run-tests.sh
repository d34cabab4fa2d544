#!/usr/bin/env bash
# Builds and runs the whole suite headless, in four trees: the layers
# without Qt under ThreadSanitizer, everything under AddressSanitizer with
# UndefinedBehaviorSanitizer, the fuzz targets (clang), and the plain build.
# The builds take the cores one after another; each tree's tests start as
# soon as it is built and run beside the next build (they mostly wait on
# real services), and the fuzz round runs once everything is built, beside
# the tests still running. The plain suite's report comes last, so the
# output ends with ctest's summary.
#
# A build beside the tests runs one job a core, so that it weighs on them
# no more than two busy loops on a two-core machine, which the suite is
# meant to hold against; the fuzzers run at nice 10. VEXMOOR_FUZZ_SECONDS
# sets each fuzz target's time (60), VEXMOOR_TEST_JOBS how many tests one
# tree runs at once (as many as cores).
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
cores=$(nproc)
test_jobs=${VEXMOOR_TEST_JOBS:-$cores}
fuzz_seconds=${VEXMOOR_FUZZ_SECONDS:-60}
fuzz_targets=(line_reader match partner_address chat_log inert_text service_txt game_code relay_answer secret_stream)
logs=build-logs
rm -rf "$logs" && mkdir -p "$logs"
started=$SECONDS

# As root every test that needs a fixed port has a network namespace of its
# own, so the trees' tests may overlap; otherwise they share the machine's
# port 1200, and one tree's tests wait for the other's.
ctest_lock=()
[ "$(id -u)" -eq 0 ] || ctest_lock=(flock "$logs/ctest.lock")

say() { printf '== %2d:%02d %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*"; }

# Background stages, each in a process group of its own so that a failure
# elsewhere can stop all it started; its output goes to $logs/NAME.log.
declare -A stage_pid=()
start() {
  local name=$1
  shift
  setsid "$@" >"$logs/$name.log" 2>&1 &
  stage_pid[$name]=$!
}
stop_all() {
  for pid in "${stage_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${stage_pid[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'stop_all' EXIT
trap 'exit 143' TERM INT

# Waits for a background stage; on failure shows its whole log and stops.
finish() {
  local name=$1 status=0
  wait "${stage_pid[$name]}" || status=$?
  unset "stage_pid[$name]"
  if ((status != 0)); then
    cat "$logs/$name.log"
    say "$name failed (exit $status); log: $logs/$name.log"
    exit 1
  fi
}

# Configures and builds one tree in the foreground, quietly unless it
# fails: build DIR [CMAKE OPTION...] [-- TARGET...]
build() {
  local dir=$1 options=() targets=()
  shift
  while (($# > 0)) && [ "$1" != -- ]; do options+=("$1"); shift; done
  (($# > 0)) && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON "${options[@]}" \
    >"$logs/$dir-configure.log" 2>&1 || { cat "$logs/$dir-configure.log"; exit 1; }
  cmake --build "$dir" -j "$cores" "${targets[@]}" >"$logs/$dir-build.log" 2>&1 \
    || { cat "$logs/$dir-build.log"; exit 1; }
}

suite() {
  local dir=$1
  shift
  start "$dir-tests" env "$@" "${ctest_lock[@]}" \
    ctest --test-dir "$dir" --output-on-failure -j "$test_jobs"
}

say "building the layers without Qt (net, game, the loader, wan) under ThreadSanitizer"
build build-tsan -DVEXMOOR_WITH_QT=OFF -DVEXMOOR_SANITIZE=thread
say "testing the ThreadSanitizer tree, beside the next build"
suite build-tsan TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

say "building the whole program under AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DVEXMOOR_SANITIZE=address,undefined
say "testing the AddressSanitizer tree, beside the next builds"
suite build-asan ASAN_OPTIONS="halt_on_error=1 detect_leaks=1" \
  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

say "building the fuzz targets"
build build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DVEXMOOR_FUZZ=ON \
  -DVEXMOOR_SANITIZE=address,undefined -- "${fuzz_targets[@]/#/fuzz_}"
say "building the whole program"
build build

say "fuzzing, ${fuzz_seconds} s each target, ${cores} at a time; testing the plain tree"
start fuzz fuzz/campaign.sh "$fuzz_seconds" "${fuzz_targets[@]}"
suite build

finish build-tsan-tests
say "ThreadSanitizer tree: $(grep -h 'tests passed' "$logs/build-tsan-tests.log")"
finish build-asan-tests
say "AddressSanitizer tree: $(grep -h 'tests passed' "$logs/build-asan-tests.log")"
finish fuzz
cat "$logs/fuzz.log"
finish build-tests
say "plain tree:"
cat "$logs/build-tests.log"
