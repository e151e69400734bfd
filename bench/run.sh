#!/bin/sh
# `make bench`: runs every benchmark program built under BUILD/bench (argument 1, default
# build). Areas with comparison scripts add them below.
set -eu
BUILD=${1:-build}
for exe in "$BUILD"/bench/*/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  "$exe"
done

echo "== effects: the chain against FFmpeg's filters"
"$(dirname "$0")/effects/compare_ffmpeg.sh" "$BUILD"
