"""The YouTube dialog read through AT-SPI and driven by keys, with the fake yt-dlp as the tool
the program finds: the search field has the focus and its label, a search is spoken and its
results read as list items, every control has a name, Escape gives the keyboard back.

usage: youtube_a11y_test.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

FAKE_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "fake-yt-dlp")
NAMED_ROLES = ("push button", "text", "list", "list item", "entry")


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "cache"))
        shutil.copy(FAKE_TOOL, os.path.join(tmp, "cache", "yt-dlp"))
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log,
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(tmp, "out.raw"),
                   FAKE_YTDLP_RESULTS="3")
        proc = subprocess.Popen([program], env=env, cwd=tmp)
        log = a11y.EventLog()

        def step(what, keys, settle=1.5):
            log.clear()
            a11y.press(*keys)
            log.settle(settle)
            print(f"{what}:\n{log.text()}", flush=True)

        try:
            app = a11y.wait_for_app("Vireon")
            a11y.wait_for(app, "menu bar")
            time.sleep(1.0)
            a11y.send_keys("^Vireon")
            step("Ctrl+Y opens YouTube", ["ctrl+y"])
            dialog = a11y.wait_for(app, "dialog", "YouTube")
            check(log.last_focus() == ("text", "Search or paste URL:"),
                  f"the search field has the focus, named by its label ({log.last_focus()})")
            edit = a11y.find(dialog, "text")
            check(edit is not None and "Search or paste URL:" in a11y.labelled_by(edit),
                  "the search field is labelled by its label")
            step("type cats, Enter", ["c", "a", "t", "s", "Return"], settle=3.0)
            check(a11y.wait_for_speech(speech_log, "3 results") is not None, "the result count is spoken")
            step("Tab to the list", ["Tab"])
            check(log.last_focus() == ("list item", "Result 0 for cats - Channel 0 [0:00]"),
                  f"the list gives its selected result ({log.last_focus()})")
            unnamed = [f"{a11y._role(a)} at depth {d}" for d, a in a11y.walk(dialog)
                       if a11y._role(a) in NAMED_ROLES and not a11y._name(a)]
            check(not unnamed, f"every control has a name ({unnamed})")
            # Three results: no further page, so Load More is disabled and skipped.
            for key, name in [("Tab", "Download"), ("Tab", "Close")]:
                step(key, [key])
                check(log.last_focus() == ("push button", name), f"{name} comes next ({log.last_focus()})")
            step("Escape closes", ["Escape"])
            check(log.last_focus() == ("filler", "Vireon"),
                  f"the main window has the keyboard back ({log.last_focus()})")
        except (TimeoutError, RuntimeError, subprocess.SubprocessError) as e:
            check(False, f"the run went on to the end ({e})")
        finally:
            log.close()
            a11y.stop_program(proc)
            print("speech log:", [e[2] for e in a11y.read_speech_log(speech_log)])
    return check.status()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
