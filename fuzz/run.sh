#!/usr/bin/env bash
# Runs a fuzzing campaign: every libFuzzer program of build-fuzz (or the targets named) for
# FUZZ_SECONDS each (or until FUZZ_RUNS executions when that is set), FUZZ_JOBS at a time, each on its working corpus grown from the seeds
# our writers make, with its dictionary when it has one. Prints executions, coverage and
# the finding of every target; a finding is saved in fuzz/reproducers/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-120}
jobs=${FUZZ_JOBS:-4}
runs=${FUZZ_RUNS:-}
work=$build/fuzz/work

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 program=$build/fuzz/fuzz_$1
  local corpus=$work/$t/corpus seeds=$work/$t/seeds log=$work/$t/log.txt
  local found=$work/$t/found reproducers=fuzz/reproducers/$t
  mkdir -p "$corpus" "$found"
  rm -rf "$seeds" "$found"/*
  if ! KOV_FUZZ_WRITE_SEEDS=$seeds "$program" > /dev/null 2>&1; then
    echo "$t: cannot write its seeds" > "$work/$t/summary"
    return
  fi
  local dict=()
  [ -f "fuzz/dicts/$t.dict" ] && dict=(-dict="fuzz/dicts/$t.dict")
  local limit=()
  [ -n "$runs" ] && limit=(-runs="$runs")
  local inputs=("$corpus" "$seeds")
  [ -d "$reproducers" ] && inputs+=("$reproducers")
  # Findings land in a folder of the run first; only real ones are kept as reproducers.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" "${inputs[@]}" "${dict[@]}" "${limit[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -malloc_limit_mb=2048 -report_slow_units=60 -print_final_stats=1 -artifact_prefix="$found/" > "$log" 2>&1
  local status=$?
  local execs cov ft finding=none
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  # A slow unit is a note about speed (and the machine's load), not a fault.
  for f in "$found"/*; do
    [ -f "$f" ] || continue
    case "$(basename "$f")" in slow-unit-*) continue ;; esac
    mkdir -p "$reproducers"
    cp "$f" "$reproducers/"
    finding="$(basename "$f") ($(grep -m1 -o 'ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|runtime error: .*\|ERROR: libFuzzer: [a-z-]*' "$log" | head -1))"
  done
  [ $status -ne 0 ] && [ "$finding" = none ] && finding="exit $status, see $log"
  printf '%-18s execs %10s  cov %6s  ft %6s  finding: %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$finding" \
    > "$work/$t/summary"
}

mkdir -p "$work"
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time (logs in $work/<target>/log.txt)"
running=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "no program $build/fuzz/fuzz_$t (run make fuzz)"
    exit 1
  fi
  rm -f "$work/$t/summary"
  run_one "$t" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
failed=0
for t in "${targets[@]}"; do
  cat "$work/$t/summary"
  grep -q 'finding: none$' "$work/$t/summary" || failed=1
done
exit $failed
