#!/usr/bin/python3
"""How long a key takes from the X server to its line in the speech log: a global hotkey
pressed while another client has the focus, and, as the reference in the same run, the
window's own key for the same command while the window has the focus. Both say the elapsed
time of a playing FLAC. Run under tests/e2e/run_a11y.sh (Xvfb and a private D-Bus session):

    run_a11y.sh /usr/bin/python3 global_key_latency.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import a11y  # noqa: E402

REPEATS = 21
# Ctrl+Alt+E runs Speak Elapsed, the command of the window's Ctrl+Shift+E.
SETTINGS = "[Hotkeys]\nEnabled=1\nCount=1\nHotkey0=3,69,13\n"


def main(build):
    program = os.path.abspath(os.path.join(build, "vireon"))
    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.flac")
        a11y.make_tone(tone, 120)
        with open(os.path.join(tmp, "Vireon.ini"), "w", encoding="utf-8") as f:
            f.write(SETTINGS)
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log,
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(tmp, "out.raw"))
        env.pop("SDL_DISKAUDIODELAY", None)
        holder = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "..", "tests", "e2e", "fixtures",
                                                                "x_key_holder.py")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        holder.stdout.readline()
        proc = subprocess.Popen([program, tone], env=env, cwd=tmp)
        try:
            a11y.send_keys("^Vireon", "ctrl+shift+e")
            a11y.wait_until(lambda: os.path.exists(speech_log), "the first announcement")
            window = a11y.measure_key_to_speech(speech_log, ["Control_L", "Shift_L", "e"], REPEATS)
            other = a11y._xdotool("search", "--sync", "--name", "^Key holder$").split()[0]
            a11y._xdotool("windowfocus", "--sync", other)
            hotkey = a11y.measure_key_to_speech(speech_log, ["Control_L", "Alt_L", "e"], REPEATS)
            said = [e[2] for e in a11y.read_speech_log(speech_log)]
            if len(said) != 1 + 2 * REPEATS:
                raise RuntimeError(f"expected {1 + 2 * REPEATS} announcements, got {said}")
        finally:
            proc.terminate()
            proc.wait(timeout=30)
            holder.stdin.close()
            holder.wait(timeout=10)
    print(f"{'key to speech log (ms), ' + str(REPEATS) + ' presses':44} {'median':>8} {'worst':>8}")
    print(f"{'global hotkey, another client focused':44} {hotkey[0]:8.1f} {hotkey[1]:8.1f}")
    print(f"{'reference: the window own key, focused':44} {window[0]:8.1f} {window[1]:8.1f}")
    return 0


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
