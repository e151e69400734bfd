#!/usr/bin/env bash
# Runs the recording benchmark and prints each encoder path's rate against the ffmpeg tool on
# the same samples in the same run, and the tap's cost as a share of the effect chain.
# Usage: bench/recording/compare.sh [build-folder]
set -euo pipefail
BUILD=${1:-build}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$BUILD/bench/recording/recording_bench" --benchmark_format=json --benchmark_out="$report" \
    --benchmark_out_format=json >/dev/null
python3 - "$report" <<'PY'
import json, sys
rows = {b["name"].split("/iterations")[0].split("/manual_time")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
print("encoder   ours x rt   ffmpeg x rt   ratio (target >= 0.9)")
for kind in ("wav", "flac", "mp3", "ogg"):
    ours = rows["Encode/ours/" + kind]["x_realtime"]
    ref = rows["Encode/ffmpeg/" + kind]["x_realtime"]
    print("%-8s %10.1f %13.1f %9.2f" % (kind, ours, ref, ours / ref))
tap = rows["Tap/feed_1024_frames"]["cpu_time"]          # ns
chain = rows["Chain/without_tap"]["cpu_time"] * 1000.0   # us -> ns
print("tap: %.0f ns per 1024 frames; chain: %.1f us; tap / chain = %.3f %% (target < 1 %%)"
      % (tap, chain / 1000.0, 100.0 * tap / chain))
PY
