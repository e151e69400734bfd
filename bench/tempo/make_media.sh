#!/usr/bin/env bash
# Makes the tempo benchmarks' media in folder $1, $2 seconds long: speech.wav, mono 16-bit
# speech-like sound (a voiced harmonic series switched on and off in uneven bursts over a faint
# noise floor), and music.wav, stereo 16-bit pink noise under a tone. Plain headers (bitexact):
# the sonic tool reads no other WAV.
set -euo pipefail
dir=$1
seconds=${2:-120}
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
ff -f lavfi -i "aevalsrc='0.25*(sin(2*PI*140*t)+0.5*sin(2*PI*280*t)+0.3*sin(2*PI*420*t)+0.2*sin(2*PI*560*t))*gt(sin(2*PI*1.3*t)+0.6*sin(2*PI*3.7*t),0.3)+0.001*(random(0)-0.5)':s=44100:d=$seconds" \
    -ac 1 -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$dir/speech.wav"
ff -f lavfi -i "anoisesrc=color=pink:amplitude=0.2:duration=$seconds,volume=0.5" \
    -f lavfi -i "sine=frequency=330:duration=$seconds" -filter_complex amix=inputs=2 -ac 2 -ar 44100 \
    -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$dir/music.wav"
