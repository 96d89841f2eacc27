#!/usr/bin/env bash
# Runs the fuzz targets of a build directory (configured with MARDUN_FUZZ=ON):
# each one first replays its committed seed corpus fuzz/corpus/<target>/ (the seeds
# include every input that once crashed it), then fuzzes for the given time. New
# inputs go to <build>/corpus/<target>/, crash inputs to <build>/artifacts/, the
# fuzzer's own output to <build>/logs/<target>.log. Ends non-zero on the first target
# that crashes or breaks one of its checks.
#
#   fuzz/run_fuzzers.sh <build dir> <seconds per target> [target ...]
set -euo pipefail

build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$here"/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

mkdir -p "$build/logs" "$build/artifacts"
for t in "${targets[@]}"; do
  bin="$build/${t}_fuzz"
  seeds="$here/corpus/$t"
  work="$build/corpus/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work"
  # -timeout: an input that runs for seconds is a hang, not a slow case.
  if ! "$bin" -runs=0 -timeout=10 "$seeds" >"$log" 2>&1; then
    echo "fuzz $t: a seed input fails (log: $log)"
    tail -n 40 "$log"
    exit 1
  fi
  replayed=$(ls "$seeds" | wc -l)
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds" >>"$log" 2>&1; then
    echo "fuzz $t: finding after fuzzing (log: $log)"
    grep -E "ERROR|runtime error|fuzz check failed|Test unit written" "$log" | head -n 10
    tail -n 40 "$log"
    exit 1
  fi
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | tail -n 1 | awk '{print $2}' || true)
  cov=$(grep -E 'DONE +cov:' "$log" | tail -n 1 |
        sed -E 's/.*cov: ([0-9]+).* ft: ([0-9]+).*/\1 edges, \2 features/' || true)
  echo "fuzz $t: $replayed seeds replayed, $runs executions in ${seconds}s, coverage $cov, no finding"
done
