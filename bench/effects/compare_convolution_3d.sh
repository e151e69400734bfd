#!/bin/sh
# Convolution reverb and 3D audio against FFmpeg doing the same work, in one run: seconds of
# stereo 44.1 kHz audio processed per CPU second, and the ratios. Targets: convolution with a
# 3 s stereo impulse response at least 1.0x FFmpeg's uniformly partitioned afir (partitions of
# 1024, like ours); a 30 s response at least 20x real time; 3D binaural at least 3x and 5.1 at
# least 1x FFmpeg's sofalizer in its frequency-domain mode with the MIT KEMAR set of libmysofa.
# Ours and FFmpeg's are both CPU time of the whole process, every thread counted.
# Usage: compare_convolution_3d.sh [BUILD]
set -eu
BUILD=${1:-build}
BENCH="$BUILD/bench/effects/bench_effects"
SOFA=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
SECONDS_OF_AUDIO=60
. "$(dirname "$0")/ffmpeg_reference.sh"
make_input "$SECONDS_OF_AUDIO"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=3:c=white:r=44100:a=0.3" \
  -af "volume='exp(-2.3*t)':eval=frame" -ac 2 "$TMP/ir3.wav"
IN="-nostdin -hide_banner -loglevel error -f f32le -ar 44100 -ac 2 -i $TMP/in.raw"

AFIR_CPU=$(cpu_of ffmpeg $IN -i "$TMP/ir3.wav" -filter_complex "[0:a][1:a]afir=minp=1024:maxp=1024[o]" -map "[o]" -f null -)
SOFA_CPU=$(cpu_of ffmpeg $IN -af "sofalizer=sofa=$SOFA:type=freq" -f null -)
SOFA51_CPU=$(cpu_of ffmpeg $IN -af "pan=5.1|FL=c0|FR=c1|FC=0.3*c0+0.3*c1|LFE=0*c0|BL=c0|BR=c1,sofalizer=sofa=$SOFA:type=freq" -f null -)

"$BENCH" --benchmark_filter='Convolution|Spatial' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$TMP/ours.json" --benchmark_out_format=json >/dev/null

python3 - "$TMP/ours.json" "$SECONDS_OF_AUDIO" "$AFIR_CPU" "$SOFA_CPU" "$SOFA51_CPU" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
seconds = float(sys.argv[2])
afir, sofa, sofa51 = (seconds / float(x) for x in sys.argv[3:6])
ours = {b["run_name"].split("/")[1]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
late = sum(ours[k].get("late_blocks", 0) for k in ("Ir3s", "Ir30s"))
ours = {k: b["x_realtime"] for k, b in ours.items()}
print(f"FFmpeg afir 3 s IR, partitions 1024: {afir:7.1f} x real time per CPU second")
print(f"FFmpeg sofalizer stereo (freq):      {sofa:7.1f} x real time")
print(f"FFmpeg sofalizer 5.1 (freq):         {sofa51:7.1f} x real time")
print(f"Vireon convolution 3 s IR:           {ours['Ir3s']:7.1f} x real time  {ours['Ir3s'] / afir:5.2f}x afir (target 1.0)")
print(f"Vireon convolution 30 s IR:          {ours['Ir30s']:7.1f} x real time  (target 20)")
if late:
    print(f"  (output blocks without their worker share: {late:.0f})")
print(f"Vireon 3D binaural:                  {ours['Binaural']:7.1f} x real time  {ours['Binaural'] / sofa:5.2f}x sofalizer (target 3)")
print(f"Vireon 3D 5.1:                       {ours['Surround51']:7.1f} x real time  {ours['Surround51'] / sofa51:5.2f}x sofalizer 5.1 (target 1)")
PY
