"""The Internet Radio dialog of the real program as a screen reader meets it, under Xvfb with
the AT-SPI event log:

- Ctrl+R opens it on the Favorites list, and the last focus event is the first favorite;
- no control a user can reach in either tab is unnamed; the source combo box has its label;
- Ctrl+Tab shows the Search tab with the keyboard on the source combo box; Tab reaches the query;
- Ctrl+Down on a favorite says where it went and keeps one focus event, on the moved line;
- Escape closes the dialog and the keyboard goes back to the main window.

Prints the event log of each step.

    run_a11y.sh /usr/bin/python3 radio_a11y_test.py PATH/TO/vireon
"""

import os
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

FAVORITES = ["Alpha Radio", "Bravo FM", "Charlie Jazz"]
# Roles a user reaches with Tab; each must have a name.
CONTROL_ROLES = {"push button", "combo box", "text", "list", "page tab", "check box", "entry"}


def make_database(path):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS radio_favorites (id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "name TEXT NOT NULL, url TEXT NOT NULL, created INTEGER NOT NULL)")
    now = int(time.time())
    db.executemany("INSERT INTO radio_favorites (name, url, created) VALUES (?, ?, ?)",
                   [(name, "http://127.0.0.1:9/%d" % i, now) for i, name in enumerate(FAVORITES)])
    db.commit()
    db.close()


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        make_database(os.path.join(tmp, "Vireon.db"))
        # The directories are local and closed: nothing leaves this machine.
        closed = "http://127.0.0.1:9"
        env = dict(VIREON_URL_RADIOBROWSER=closed, VIREON_URL_TUNEIN=closed, VIREON_URL_IHEART=closed)
        with a11y.ProgramRun(program, tmp, check, env=env) as run:
            log, step = run.log, run.step
            app = run.ready()

            step("Ctrl+R opens Internet Radio", ["ctrl+r"])
            first = ("list item", FAVORITES[0])
            check(log.last_focus() == first, f"the dialog opens on {first} ({log.last_focus()})")
            dialog = a11y.find(app, "dialog", "Internet Radio")
            check(dialog is not None, "the dialog is named Internet Radio")
            if dialog is not None:
                missing = a11y.unnamed(dialog, CONTROL_ROLES)
                check(not missing, f"every control of the Favorites tab has a name ({missing})")
                favorites = a11y.find(dialog, "list", "Favorites")
                check(favorites is not None, "the favorites list is named after its tab")

            focus = step("Ctrl+Down moves the first favorite", ["ctrl+Down"])
            check(focus == [("list item", FAVORITES[0])], f"one focus event, on the moved line ({focus})")
            check(a11y.wait_for_speech(run.speech_log, f"{FAVORITES[0]} moved below {FAVORITES[1]}") is not None,
                  "the move is said")

            step("Ctrl+Tab shows the Search tab", ["ctrl+Tab"])
            check(log.last_focus() == ("combo box", "RadioBrowser"),
                  f"the Search tab opens on the source ({log.last_focus()})")
            if dialog is not None:
                missing = a11y.unnamed(dialog, CONTROL_ROLES)
                check(not missing, f"every control of the Search tab has a name ({missing})")
                source = a11y.find(dialog, "combo box", "RadioBrowser")
                check(source is not None and "Source:" in a11y.labelled_by(source),
                      f"the source combo box reads Source: RadioBrowser "
                      f"({a11y.labelled_by(source) if source else None})")
                # Qt's item views give no labelled-by relation: the label's text is the name.
                check(a11y.find(dialog, "list", "Stations:") is not None, "the results list is named Stations:")
            focus = step("Tab to the query", ["Tab"])
            check(focus and focus[-1][1] == "Search for:", f"the query is named Search for: ({focus})")

            step("Escape closes the dialog", ["Escape"])
            check(log.last_focus() == ("filler", "Vireon"),
                  f"after the dialog the main window has the keyboard ({log.last_focus()})")
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
