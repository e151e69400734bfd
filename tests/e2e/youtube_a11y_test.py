"""The YouTube dialog read through AT-SPI and driven by keys, with the fake yt-dlp as the tool
the program finds: the search field has the focus and its label, a search is spoken and its
results read as list items, every control has a name, Escape gives the keyboard back.

usage: youtube_a11y_test.py PROGRAM
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

FAKE_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "fake-yt-dlp")
NAMED_ROLES = ("push button", "text", "list", "list item", "entry")


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "cache"))
        shutil.copy(FAKE_TOOL, os.path.join(tmp, "cache", "yt-dlp"))
        with a11y.ProgramRun(program, tmp, check, env=dict(FAKE_YTDLP_RESULTS="3")) as run:
            log, step = run.log, run.step
            app = run.ready()
            step("Ctrl+Y opens YouTube", ["ctrl+y"])
            dialog = a11y.wait_for(app, "dialog", "YouTube")
            check(log.last_focus() == ("text", "Search or paste URL:"),
                  f"the search field has the focus, named by its label ({log.last_focus()})")
            edit = a11y.find(dialog, "text")
            check(edit is not None and "Search or paste URL:" in a11y.labelled_by(edit),
                  "the search field is labelled by its label")
            step("type cats, Enter", ["c", "a", "t", "s", "Return"], settle=3.0)
            check(a11y.wait_for_speech(run.speech_log, "3 results") is not None, "the result count is spoken")
            step("Tab to the list", ["Tab"])
            check(log.last_focus() == ("list item", "Result 0 for cats - Channel 0 [0:00]"),
                  f"the list gives its selected result ({log.last_focus()})")
            unnamed = a11y.unnamed(dialog, NAMED_ROLES)
            check(not unnamed, f"every control has a name ({unnamed})")
            # Three results: no further page, so Load More is disabled and skipped.
            for key, name in [("Tab", "Download"), ("Tab", "Close")]:
                step(key, [key])
                check(log.last_focus() == ("push button", name), f"{name} comes next ({log.last_focus()})")
            step("Escape closes", ["Escape"])
            check(log.last_focus() == ("filler", "Vireon"),
                  f"the main window has the keyboard back ({log.last_focus()})")
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
