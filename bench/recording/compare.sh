#!/usr/bin/env bash
# Runs the recording benchmark (three repetitions, medians) and prints each encoder path's rate
# against the ffmpeg tool on the same samples in the same run, and the tap's cost per 1024-frame
# chunk as a share of the chain it sits in: the effect block alone, and the whole refill step
# (decoding, tempo, rate stage, the default effect chain, volume, playback buffer).
# Usage: bench/recording/compare.sh [build-folder]
set -euo pipefail
BUILD=${1:-build}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$BUILD/bench/recording/recording_bench" --benchmark_format=json --benchmark_out="$report" \
    --benchmark_out_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null
python3 - "$report" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rows[b["run_name"].split("/iterations")[0].split("/manual_time")[0]] = b
print("encoder   ours x rt   ffmpeg x rt   ratio (target >= 0.9)")
for kind in ("wav", "flac", "mp3", "ogg"):
    ours = rows["Encode/ours/" + kind]["x_realtime"]
    ref = rows["Encode/ffmpeg/" + kind]["x_realtime"]
    print("%-8s %10.1f %13.1f %9.2f" % (kind, ours, ref, ours / ref))

CHUNKS = 4  # per refill iteration
tap = rows["Tap/feed_1024_frames"]["cpu_time"] / 1000.0  # ns -> us
print("\nthe tap alone: %.3f us per 1024 frames (CPU of the update thread)" % tap)
print("%-34s %10s %12s %16s %12s" % ("chain, per 1024 frames", "chain (us)", "tap alone", "tap in place", "share"))
block = rows["Chain/effect_block"]["cpu_time"]
print("%-34s %10.2f %10.2f %% %16s %12s" % ("effect block alone", block, 100.0 * tap / block, "-", "-"))
for name, label in (("flac", "refill, FLAC, tempo 0 (default)"), ("mp3", "refill, MP3, tempo 0"),
                    ("flac_tempo+50", "refill, FLAC, tempo +50")):
    without = rows["Refill/%s/without_tap" % name]
    with_tap = rows["Refill/%s/with_tap" % name]
    chain = without["cpu_time"] / CHUNKS
    in_place = (with_tap["between_ns"] - without["between_ns"]) / 1000.0
    print("%-34s %10.2f %10.2f %% %13.3f us %10.2f %%" % (label, chain, 100.0 * tap / chain, in_place,
                                                           100.0 * in_place / chain))
print("(target: the tap under 1 % of the chain. \"tap in place\": the time between the points just")
print(" before and after the tap's place in the refill, with the tap less without it; wall time)")
PY
