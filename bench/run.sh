#!/usr/bin/env bash
# Runs the benchmarks of every area and the command-line references they are compared with.
# Usage: bench/run.sh [build-folder]
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)

# CPU seconds (user + system) that a command takes.
cpu_seconds() {
    local log
    log=$(mktemp)
    /usr/bin/time -f '%U %S' -o "$log" "$@" >/dev/null 2>&1
    awk '{ printf "%.3f", $1 + $2 }' "$log"
    rm -f "$log"
}

# The median rate (seconds of audio per CPU second) of one benchmark, from a JSON report.
median_rate() {
    python3 - "$1" "$2" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median":
        print("%.1f" % b["audio_s_per_cpu_s"])
PY
}

# The median time of one benchmark, in its own unit, from a JSON report.
median_time() {
    python3 - "$1" "$2" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median":
        print("%.1f %s" % (b["real_time"], b["time_unit"]))
PY
}

# Runs a Google Benchmark program ($2) on the media in folder $1, three repetitions, its JSON
# report written to $1/result.json.
run_bench() {
    VIREON_BENCH_MEDIA="$1" "$2" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$1/result.json" --benchmark_out_format=json
}

# The rate of a reference command: $1 seconds of audio over the CPU seconds of the command after it.
reference_rate() {
    local seconds=$1
    shift
    awk -v s="$seconds" -v c="$(cpu_seconds "$@")" 'BEGIN { printf "%.1f", s / c }'
}

# Ours over the reference, two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

audio_section() {
    echo "== audio: decoding, tempo stream, update-thread pull"
    local media
    media=$(mktemp -d)
    trap 'rm -rf "$media"' RETURN
    # Five minutes of pink noise under a tone: music-like enough that FLAC has real work to do,
    # and long enough that the reference tools' start-up hardly counts.
    local seconds=300
    ffmpeg -hide_banner -loglevel error -nostdin -y \
        -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$seconds,volume=0.5" \
        -f lavfi -i "sine=frequency=330:duration=$seconds" -filter_complex amix=inputs=2 -ac 2 -ar 44100 "$media/bench.wav"
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$media/bench.wav" "$media/bench.flac"
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$media/bench.wav" -b:a 192k "$media/bench.mp3"
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$media/bench.wav" -c:a aac -b:a 192k "$media/bench.m4a"

    run_bench "$media" "$BUILD/bench/audio/audio_bench"
    ours() { median_rate "$media/result.json" "$1"; }

    echo
    printf '%-34s %12s %12s %8s\n' "path" "ours (x rt)" "reference" "ratio"
    local kind file ref mine
    for kind in flac mp3 aac; do
        file="$media/bench.$kind"; [ "$kind" = aac ] && file="$media/bench.m4a"
        ref=$(reference_rate "$seconds" ffmpeg -nostdin -i "$file" -f f32le -y /dev/null)
        mine=$(ours "BM_Decode/$kind")
        printf '%-34s %12s %12s %8s\n' "decode $kind vs ffmpeg -f f32le" "$mine" "$ref" \
            "$(ratio "$mine" "$ref")"
    done
    ref=$(reference_rate "$seconds" soundstretch "$media/bench.wav" "$media/out.wav" -tempo=50)
    mine=$(ours "BM_TempoStream/wav")
    printf '%-34s %12s %12s %8s\n' "tempo +50 vs soundstretch (wav)" "$mine" "$ref" \
        "$(ratio "$mine" "$ref")"
    printf '%-34s %12s\n' "tempo +50 (flac, decoding included)" "$(ours BM_TempoStream/flac)"
    printf '%-34s %12s\n' "update pull, tempo 0 (flac)" "$(ours BM_UpdatePull/0)"
    printf '%-34s %12s\n' "update pull, tempo +50 (flac)" "$(ours BM_UpdatePull/1)"
    echo "(x rt = seconds of audio per CPU second; ratio = ours / reference)"
    echo
    printf '%-34s %16s %16s\n' "control call, tempo +50 (flac)" "during a refill" "paused (its own)"
    local call name
    for call in 0 1 2; do
        name=$(echo "seek stop remove-DSP" | cut -d' ' -f$((call + 1)))
        printf '%-34s %16s %16s\n' "$name" \
            "$(median_time "$media/result.json" "BM_ControlCallDuringRefill/call:$call/refill:1/iterations:20/manual_time")" \
            "$(median_time "$media/result.json" "BM_ControlCallDuringRefill/call:$call/refill:0/iterations:20/manual_time")"
    done
    echo "(how long the call takes while the update thread refills a 5 s buffer after a seek)"
}

# The Speedy and Signalsmith processors against the sonic and rubberband tools, on the same
# files in the same run.
tempo_section() {
    echo "== tempo: Speedy and Signalsmith processors"
    local media
    media=$(mktemp -d)
    trap 'rm -rf "$media"' RETURN
    local seconds=120
    bash "$HERE/tempo/make_media.sh" "$media" "$seconds"
    run_bench "$media" "$BUILD/bench/tempo/tempo_bench"
    ours() { median_rate "$media/result.json" "$1"; }
    echo
    printf '%-44s %12s %12s %8s\n' "path" "ours (x rt)" "reference" "ratio"
    local row name file refcmd ref mine
    while IFS='|' read -r name file refcmd; do
        # $refcmd is a command with its options: split into words on purpose.
        # shellcheck disable=SC2086
        ref=$(reference_rate "$seconds" $refcmd "$media/$file" "$media/out.wav")
        mine=$(ours "BM_Tempo/${name%% *}")
        printf '%-44s %12s %12s %8s\n' "$name" "$mine" "$ref" \
            "$(ratio "$mine" "$ref")"
    done <<'ROWS'
speedy_nonlinear vs sonic -s 2|speech.wav|sonic -s 2
speedy_linear vs sonic -s 2|speech.wav|sonic -s 2
signalsmith_standard vs rubberband -3 -R -T 1.5|music.wav|rubberband -q -3 -R -T 1.5
signalsmith_short vs the same --window-short|music.wav|rubberband -q -3 -R -T 1.5 --window-short
ROWS
    echo "(x rt = seconds of audio per CPU second; ratio = ours / reference)"
    echo
    "$HERE/app/tempo_cpu.py" "$BUILD"
}

audio_section
echo
tempo_section

# The other areas' Google Benchmark programs, as they print themselves.
for exe in "$BUILD"/bench/*/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    echo
    echo "== $(basename "$exe")"
    "$exe"
done

echo
echo "== effects: the chain against FFmpeg's filters"
"$HERE/effects/compare_ffmpeg.sh" "$BUILD"

echo
echo "== effects: convolution reverb and 3D audio against FFmpeg's afir and sofalizer"
"$HERE/effects/compare_convolution_3d.sh" "$BUILD"

echo
echo "== recording: each encoder against the ffmpeg tool on the same samples, and the tap"
"$HERE/recording/compare.sh" "$BUILD"

echo
echo "== podcasts: feed reading against xmllint, downloads against curl"
"$HERE/podcasts/compare.sh" "$BUILD"

echo
echo "== podcasts: Enter on a subscription to the spoken episode count, against curl and xmllint"
"$HERE/../tests/e2e/run_a11y.sh" /usr/bin/python3 "$HERE/podcasts/enter_to_count.py" "$BUILD" \
    || echo "(not measured: no X server could be started here)"

echo
echo "== YouTube: a cached result to first sound, and a 5 000-entry playlist, in the real program"
"$HERE/../tests/e2e/run_a11y.sh" /usr/bin/python3 "$HERE/youtube/youtube_figures.py" "$BUILD" \
    || echo "(not measured: no X server could be started here)"

echo
echo "== the whole program against ffplay: first sound, CPU and memory while a FLAC plays"
"$HERE/app/app_figures.py" "$BUILD"

echo
echo "== global keys: a hotkey pressed while another program has the focus, to the speech log"
"$HERE/../tests/e2e/run_a11y.sh" /usr/bin/python3 "$HERE/app/global_key_latency.py" "$BUILD" \
    || echo "(not measured: no X server could be started here)"

echo
echo "== Options: Ctrl+, to the dialog shown and focused, against Jump to Time"
"$HERE/../tests/e2e/run_a11y.sh" /usr/bin/python3 "$HERE/app/options_open_latency.py" "$BUILD" \
    || echo "(not measured: no X server could be started here)"

echo
echo "== layout audit: Help > Audit dialog layout to its box (target: under 500 ms)"
"$BUILD/bench/shell/bench_audit" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

echo
echo "== video: a 1080p H.264 file, open to first frame and memory, against mpv"
"$HERE/../tests/e2e/run_a11y.sh" /usr/bin/python3 "$HERE/video/open_to_frame.py" "$BUILD" \
    || echo "(not measured: no X server could be started here)"
