#!/bin/sh
# Runs a command where a Qt program's accessibility tree can be read and keys can be sent to
# it: a private X server (xvfb-run), a private D-Bus session (which starts the AT-SPI bus when
# a client first asks for it) and Qt's AT-SPI bridge switched on.
#
#   tests/e2e/run_a11y.sh COMMAND [ARGS...]
#
# Exits with the command's status, or 77 (ctest's skip code) when no X server can be started
# here at all.
set -u

if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1 \
   || ! command -v xauth >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "run_a11y.sh: Xvfb, xauth or dbus-run-session is not installed; skipping" >&2
    exit 77
fi
if [ "$#" -eq 0 ]; then
    echo "usage: run_a11y.sh COMMAND [ARGS...]" >&2
    exit 2
fi

# The offscreen platform exposes nothing to AT-SPI, and the bridge stays off unless forced.
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# No test reaches a real server: the release checks go to a closed local port.
export VIREON_URL_GITHUB_API=http://127.0.0.1:9
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# -noreset: by default the X server resets whenever its last client disconnects, and a client
# connecting during the reset fails ("could not connect to display"). The AT-SPI bus launcher
# and pyatspi connect and disconnect just as the program under test starts, so without it
# about one run in ten failed here.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- "$@"
