"""Checks the accessibility harness on the small fixture window: the application appears on
the AT-SPI desktop, its menu bar, menu items and status bar label carry their names, a key sent
with xdotool reaches it and its announcement lands in the speech log, and File > Exit by keys
ends it.

    run_a11y.sh /usr/bin/python3 a11y_harness_test.py PATH/TO/hello_qt
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

TITLE = "Hello Vireon"


def main(fixture):
    check = a11y.Checks()

    with tempfile.TemporaryDirectory() as tmp:
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_SPEECH="log:" + speech_log)
        proc = subprocess.Popen([fixture], env=env)
        try:
            app = a11y.wait_for_app("hello_qt")
            a11y.wait_for(app, "menu bar")
            print(a11y.dump_tree(app))

            check(a11y.find(app, "menu bar") is not None, "menu bar exposed")
            check(a11y.find(app, "menu item", "File") is not None, "menu bar item 'File' exposed")
            check(a11y.find(app, "menu item", "Say Hello") is not None, "item 'Say Hello' exposed")
            check(a11y.find(app, "menu item", "Exit") is not None, "item 'Exit' exposed")
            status = a11y.find(app, "status bar")
            check(status is not None and a11y.find(status, "label", "Ready") is not None,
                  "status bar label 'Ready' exposed")

            a11y.send_keys(TITLE, "ctrl+h")
            try:
                _, interrupt, _ = a11y.wait_for_speech(speech_log, "Hello from the fixture")
                check(interrupt, "Ctrl+H announced, interrupting, through the speech log")
            except TimeoutError as e:
                check(False, f"Ctrl+H announced through the speech log ({e})")

            a11y.send_keys(TITLE, "alt+f")
            a11y.wait_until(lambda: a11y.showing(a11y.find(app, "popup menu")), "File menu open")
            a11y.send_keys(TITLE, "x")
            try:
                rc = proc.wait(timeout=a11y.DEFAULT_TIMEOUT)
                check(rc == 0, f"File > Exit by keys ended the program (status {rc})")
            except subprocess.TimeoutExpired:
                check(False, "File > Exit by keys ended the program")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
