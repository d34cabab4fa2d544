#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS, as many at a time as
# there are cores (VEXMOOR_FUZZ_JOBS to choose), at nice 10, and prints per
# target, as each ends, how many inputs it ran and whether it crashed. Usage:
#   fuzz/campaign.sh SECONDS [TARGET...]
# Without names, every target with a saved corpus in fuzz/corpus/ runs.
# New finds go to build-fuzz/found/TARGET; the saved corpus is only read,
# and a crashing input is kept as build-fuzz/found/TARGET-crash-*.
# Exits non-zero when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/campaign.sh SECONDS [TARGET...]}
shift
if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVEXMOOR_WITH_QT=ON -DVEXMOOR_FUZZ=ON \
  -DVEXMOOR_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

# The words each target's inputs are made of.
dictionary() {
  case $1 in
    chat_log | inert_text) echo fuzz/text.dict ;;
    service_txt) echo fuzz/service.dict ;;
    *) echo fuzz/lines.dict ;;
  esac
}

run() {
  local t=$1
  rm -rf "build-fuzz/found/$t" build-fuzz/found/"$t"-* && mkdir -p "build-fuzz/found/$t"
  ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    nice -n 10 "build-fuzz/fuzz/fuzz_$t" "build-fuzz/found/$t" "fuzz/corpus/$t" \
      -dict="$(dictionary "$t")" -max_len=70000 -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="build-fuzz/found/$t-" \
      >"build-fuzz/$t.log" 2>&1
}

# libFuzzer stops at the first crash, so a target has 0 or 1.
report() {
  local t=$1 status=$2 runs crashes slow
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "build-fuzz/$t.log" | cut -d' ' -f2 || true)
  # A slow unit (one input that took seconds, e.g. on a busy machine) is
  # kept too, but it is no crash.
  crashes=$(find build-fuzz/found -maxdepth 1 -name "$t-*" ! -name "$t-slow-unit-*" | wc -l)
  slow=$(find build-fuzz/found -maxdepth 1 -name "$t-slow-unit-*" | wc -l)
  echo "fuzz_$t: ${runs:-0} executions, $crashes crashes, $slow slow inputs"
  if ((status != 0)); then
    tail -n 40 "build-fuzz/$t.log"
    echo "fuzz_$t failed (exit $status); log: build-fuzz/$t.log"
  fi
}

parallel=${VEXMOOR_FUZZ_JOBS:-$(nproc)}
declare -A running=()
failed=0
# Waits for the next target to end and reports it.
reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status"
  ((status == 0)) || failed=1
  unset "running[$pid]"
}
for t in "${targets[@]}"; do
  while ((${#running[@]} >= parallel)); do reap; done
  run "$t" &
  running[$!]=$t
done
while ((${#running[@]} > 0)); do reap; done
exit "$failed"
