# Sourced by the effect comparisons: a temporary folder removed at exit, the pink-noise input
# both sides process, and the CPU time of one FFmpeg run.

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# make_input SECONDS: SECONDS of stereo 44.1 kHz pink noise as raw float in $TMP/in.raw.
make_input() {
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "anoisesrc=d=$1:c=pink:r=44100:a=0.3" \
    -ac 2 -f f32le "$TMP/in.raw"
}

# Best of three: CPU seconds (user + system) of one ffmpeg run.
cpu_of() {
  best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$TMP/time" "$@" >/dev/null 2>&1
    t=$(awk '{print $1 + $2}' "$TMP/time")
    best=$(awk -v a="$t" -v b="${best:-1e9}" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best"
}
