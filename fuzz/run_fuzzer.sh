#!/usr/bin/env bash
# Runs one fuzz target briefly from its seed files (a CTest test per target). Exits 77 (skipped) when
# the target was not built; fails, keeping the failing input beside the seeds, when it finds one.
# The random seed is fixed, so every run mutates the same inputs in the same order (a slower machine
# gets through fewer of them): a test run fails only on what a run here would find too. Searching
# further is a longer run by hand, with another seed or none.
# One input may take 30 s before it counts as a hang: the readers' own deadlines (10 s for a video)
# stay inside that on a loaded machine.
# A fourth argument makes any single allocation of more megabytes than it a failure of the run.
# Usage: run_fuzzer.sh <fuzz program> <seed folder> <seconds> [<malloc limit in MB>]
set -u
program=$1 seeds=$2 seconds=$3 malloc_limit=${4:-2048}
[ -x "$program" ] || { echo "$(basename "$program") not built"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$seeds"
if "$program" -seed=1 -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit" -max_len=65536 -print_final_stats=0 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
  echo "$(basename "$program"): no failure in ${seconds}s"
  exit 0
fi
echo "$(basename "$program") found a failing input:"
tail -n 60 "$work/log"
for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
  [ -f "$found" ] && cp "$found" "$seeds/" && echo "kept as $seeds/$(basename "$found")"
done
exit 1
