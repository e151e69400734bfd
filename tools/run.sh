#!/usr/bin/env bash
# Starts the freshly built player for `make run`, choosing what works on this machine:
# the offscreen platform when there is no display, SDL's dummy driver when there is no sound device.
set -u
build=$1; shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: Vireon runs on the offscreen platform (no window is shown; Ctrl+C quits)."
  export QT_QPA_PLATFORM=offscreen
fi
if [ -z "${SDL_AUDIODRIVER:-}" ]; then
  rt=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  if ! ls /dev/snd/pcmC*p >/dev/null 2>&1 && [ ! -S "$rt/pulse/native" ] && [ ! -S "$rt/pipewire-0" ]; then
    echo "No sound device found: playing into SDL's dummy driver (silent)."
    export SDL_AUDIODRIVER=dummy
  fi
fi
if [ $# -eq 0 ]; then
  set -- "$build/demo.wav"
  echo "Playing the demo sound $build/demo.wav (pass FILES=... to play your own)."
fi
exec "$build/vireon" "$@"
