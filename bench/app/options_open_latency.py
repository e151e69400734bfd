#!/usr/bin/python3
"""How long Ctrl+, takes from the X server to the Options dialog shown with the keyboard on
its tab bar, as a screen reader learns it (the AT-SPI focus event), against the Jump to Time
box opened by J in the same run as the reference (a small dialog by the same path). Target:
Options under 150 ms.

Measured twice: with a client that listens to focus events alone, and with one that also
listens to name changes, as screen readers do: Qt then signals every name set while the
dialog's controls are made, and the focus event comes after them.

Run under tests/e2e/run_a11y.sh (Xvfb and a private D-Bus session):

    run_a11y.sh /usr/bin/python3 options_open_latency.py BUILD_DIR
"""
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import a11y  # noqa: E402

REPEATS = 9


class FocusLog(a11y.EventLog):
    """The event log with focus events alone."""
    EVENTS = ("object:state-changed:focused",)


def measure(log, keys, keysyms, focused, repeats=REPEATS):
    """Median and worst ms from the key press to the first focus event that `focused` accepts;
    Escape closes the dialog between presses."""
    latencies = []
    for _ in range(repeats):
        log.clear()
        sent = keys.press(*keysyms)
        while True:
            log.pump()
            hit = next((e for e in log.entries if e[0] == "state-changed:focused" and e[3] and focused(e[1], e[2])), None)
            if hit:
                latencies.append((time.monotonic() - sent) * 1000)
                break
            if time.monotonic() - sent > a11y.DEFAULT_TIMEOUT:
                raise TimeoutError(f"{'+'.join(keysyms)}: no dialog took the keyboard")
            time.sleep(0.0005)
        a11y.press("Escape")
        log.settle(1.0)
    return statistics.median(latencies), max(latencies)


def main(build):
    program = os.path.abspath(os.path.join(build, "vireon"))
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "Vireon.ini"), "w", encoding="utf-8") as f:
            f.write("[General]\nLanguage=en\n")
        figures = {}
        for kind, listener in (("focus events only", FocusLog), ("focus and name changes", a11y.EventLog)):
            with a11y.ProgramRun(program, tmp, check) as run:
                run.log.close()
                run.log = listener()
                run.ready()
                keys = a11y.FakeKeys()
                try:
                    # The first opening loads what later ones reuse (fonts, styles): measured apart.
                    first = measure(run.log, keys, ["Control_L", "comma"], lambda role, name: role.startswith("page tab"), 1)
                    options = measure(run.log, keys, ["Control_L", "comma"], lambda role, name: role.startswith("page tab"))
                    jump = measure(run.log, keys, ["j"], lambda role, name: role == "text")
                    figures[kind] = (first, options, jump)
                finally:
                    keys.close()
    if check.status():
        return 1
    print(f"{'key to dialog focused (ms), ' + str(REPEATS) + ' openings':52} {'median':>8} {'worst':>8}")
    for kind, (first, options, jump) in figures.items():
        print(f"{kind}:")
        print(f"{'  Options (Ctrl+,), first opening':52} {first[0]:8.1f}")
        print(f"{'  Options (Ctrl+,), target under 150 ms':52} {options[0]:8.1f} {options[1]:8.1f}")
        print(f"{'  reference: Jump to Time (J)':52} {jump[0]:8.1f} {jump[1]:8.1f}")
    return 0


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
