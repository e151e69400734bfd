#!/usr/bin/env bash
# Podcasts against reference tools, in one run on this machine:
# - reading a 5 000-episode feed against `xmllint --noout` on the same file;
# - fetching and reading it from a server on 127.0.0.1 (what Enter on a subscription waits for);
# - downloading a 500 MB episode from 127.0.0.1 against `curl -o` of the same file.
# Usage: bench/podcasts/compare.sh [build-folder]
set -euo pipefail
BUILD=${1:-build}
STEPS="$BUILD/bench/podcasts/podcast_steps"
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT

wall() {  # wall-clock seconds of a command
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}

"$STEPS" make "$work/feed.xml" 5000
head -c 500000000 /dev/urandom > "$work/episode.mp3"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

best() {  # the best of three runs of a command that prints "<seconds> <count>"
    local b=""
    for _ in 1 2 3; do
        local s
        s=$("$@" | awk '{ print $1 }')
        b=$(awk -v a="$b" -v s="$s" 'BEGIN { print (a == "" || s < a) ? s : a }')
    done
    echo "$b"
}

parse=$(best "$STEPS" parse "$work/feed.xml")
xmllint=$(wall xmllint --noout "$work/feed.xml")
fetch=$(best "$STEPS" fetch "http://127.0.0.1:$port/feed.xml")
ours=$(best "$STEPS" download "http://127.0.0.1:$port/episode.mp3" "$work/ours.mp3")
curl_s=$(wall curl -s -o "$work/curl.mp3" "http://127.0.0.1:$port/episode.mp3")

printf '%-44s %10s %10s %8s\n' "step" "ours (s)" "reference" "ratio"
printf '%-44s %10s %10s %8s\n' "read 5 000-episode feed vs xmllint --noout" "$parse" "$xmllint" \
    "$(awk -v a="$parse" -v b="$xmllint" 'BEGIN { printf "%.2f", a / b }')"
printf '%-44s %10s %10s\n' "fetch + read it over loopback (limit 1.5)" "$fetch" "-"
printf '%-44s %10s %10s %8s\n' "download 500 MB vs curl -o (speed ratio)" "$ours" "$curl_s" \
    "$(awk -v a="$ours" -v b="$curl_s" 'BEGIN { printf "%.2f", b / a }')"
echo "(ratio: time over xmllint's; for the download, our speed over curl's)"
