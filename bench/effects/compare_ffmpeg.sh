#!/bin/sh
# The effect chain against the same work done by FFmpeg's filters, in one run: seconds of
# stereo 44.1 kHz audio processed per CPU second, and the ratio (target: the chain at least 3x
# FFmpeg). FFmpeg's chain: a reverb, echo (aecho), three peaking bands (equalizer), a
# compressor (acompressor), stereo width (extrastereo) and the volume. Its reverb is measured
# both ways the comparison allows: eight aecho taps (cheap, no tail) and afir with a generated
# 1.5 s decaying tail (a real reverb, like ours).
# Usage: compare_ffmpeg.sh [BUILD]
set -eu
BUILD=${1:-build}
BENCH="$BUILD/bench/effects/bench_effects"
SECONDS_OF_AUDIO=120
. "$(dirname "$0")/ffmpeg_reference.sh"
make_input "$SECONDS_OF_AUDIO"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=1.5:c=white:r=44100:a=0.5" \
  -af "volume='exp(-4.6*t)':eval=frame" -ac 2 "$TMP/ir.wav"

REST="aecho=0.7:0.3:300:0.4,volume=1.0,equalizer=f=50:t=o:w=2.5:g=4,equalizer=f=1000:t=o:w=2.5:g=0,\
equalizer=f=12000:t=o:w=2.5:g=-3,acompressor=threshold=0.1:ratio=4:attack=20:release=200,\
extrastereo=m=1.4,volume=0.64"
TAPS="aecho=0.8:0.88:29|37|43|53|61|71|79|89:0.3|0.28|0.26|0.24|0.22|0.2|0.18|0.16"

TAPS_CPU=$(cpu_of ffmpeg -nostdin -hide_banner -loglevel error -f f32le -ar 44100 -ac 2 -i "$TMP/in.raw" \
  -af "$TAPS,$REST" -f null -)
FIR_CPU=$(cpu_of ffmpeg -nostdin -hide_banner -loglevel error -f f32le -ar 44100 -ac 2 -i "$TMP/in.raw" \
  -i "$TMP/ir.wav" -filter_complex "[0:a][1:a]afir=dry=10:wet=10:irgain=0.3[r];[r]$REST" -f null -)

"$BENCH" --benchmark_filter='FullChain' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$TMP/chain.json" --benchmark_out_format=json >/dev/null

python3 - "$TMP/chain.json" "$SECONDS_OF_AUDIO" "$TAPS_CPU" "$FIR_CPU" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
seconds, taps_cpu, fir_cpu = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
taps, fir = seconds / taps_cpu, seconds / fir_cpu
print(f"FFmpeg, reverb as 8 aecho taps:   {taps:7.0f} x real time per CPU second")
print(f"FFmpeg, reverb as afir 1.5 s tail: {fir:7.0f} x real time per CPU second")
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    ours = b["x_realtime"]
    name = b["run_name"].split("/", 1)[1]
    print(f"Vireon {name:32s} {ours:7.0f} x real time   {ours / taps:4.1f}x FFmpeg-taps   {ours / fir:4.1f}x FFmpeg-afir")
PY
