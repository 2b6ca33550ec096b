#!/usr/bin/env bash
# Runs each scene-file fuzz target briefly from the seed files in tests/fixtures/scene (CTest's
# "scene_fuzz"). Exits 77 (skipped) when the targets were not built; fails, keeping the crashing
# input, when a target finds one.
# Usage: run_fuzzers.sh <folder of the fuzz programs> <fixture folder> <seconds per target>
set -u
bin=$1 fixtures=$2 seconds=$3
[ -x "$bin/fuzz_binary_reader" ] && [ -x "$bin/fuzz_xml_reader" ] || { echo "fuzz targets not built"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in binary:tessel7 xml:t7; do
  name=${target%%:*} extension=${target##*:}
  mkdir -p "$work/$name/corpus" "$work/$name/seeds"
  cp "$fixtures"/*."$extension" "$work/$name/seeds/" 2>/dev/null
  if ! "$bin/fuzz_${name}_reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/$name/" "$work/$name/corpus" "$work/$name/seeds" >"$work/$name/log" 2>&1; then
    echo "fuzz_${name}_reader found a failing input:"
    tail -n 60 "$work/$name/log"
    for crash in "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-*; do
      [ -f "$crash" ] && cp "$crash" "$fixtures/" && echo "kept as $fixtures/$(basename "$crash")"
    done
    status=1
  else
    echo "fuzz_${name}_reader: $(grep -c . "$work/$name/log") log lines, no failure in ${seconds}s"
  fi
done
exit $status
