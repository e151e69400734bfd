"""The list dialogs of the real program as a screen reader meets them, under Xvfb with the
AT-SPI event log, in English or French, keys pressed with a hand's timing:

- Playlist Manager, Bookmarks, Song History: when the dialog opens, and when Shift+Tab comes
  back to the list, the last focus event is the list's selected item; Alt+Up and Alt+Down give
  one focus event each, on the moved line;
- Enter on each focused button presses it (Save..., Close, Copy, Clear, Close);
- the Bookmarks "Show:" combo box is labelled, names its value and keeps the focus on a change;
- the keyboard comes back to the dialog after a box opened from it (the save dialog, the
  Clear question) and to the main window after the dialog;
- counts of 1 and 3 are spoken with their singular and plural words;
- in French, every text of the save dialog and of the question box is French.

Prints the event log of each case.

    run_a11y.sh /usr/bin/python3 dialogs_a11y_test.py PATH/TO/vireon en|fr
"""

import os
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402


# The texts each language shows.
TEXTS = {
    "en": {
        "save": "Save...", "close": "Close", "copy": "Copy", "clear": "Clear",
        "current file": "Current file", "all bookmarks": "All bookmarks", "show": "Show:",
        "save caption": "Save Playlist", "copied": "Song copied",
        "removed 1": "1 removed", "removed 3": "3 removed", "yes": "Yes", "no": "No",
    },
    "fr": {
        "save": "Enregistrer...", "close": "Fermer", "copy": "Copier", "clear": "Effacer",
        "current file": "Fichier actuel", "all bookmarks": "Tous les signets", "show": "Afficher :",
        "save caption": "Enregistrer la liste de lecture", "copied": "Titre copié",
        "removed 1": "1 élément retiré", "removed 3": "3 éléments retirés", "yes": "Oui",
        "no": "Non",
    },
}
# Texts of Qt's file dialog and message boxes that must not be left in English in French.
ENGLISH_QT_TEXTS = {"Look in:", "File name:", "Files of type:", "Save", "Cancel", "Open",
                    "Back", "Forward", "Parent Directory", "Create New Folder", "List View",
                    "Detail View", "Name", "Size", "Date Modified", "Yes", "No", "OK"}

SONGS = ["Third Song", "Second Song", "First Song"]  # newest first


def make_database(path, long_file, other_file):
    """Bookmarks and song titles, in the tables the program creates when they are missing."""
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "path TEXT NOT NULL, position REAL NOT NULL, created INTEGER NOT NULL)")
    db.execute("CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "title TEXT NOT NULL, timestamp INTEGER NOT NULL)")
    now = int(time.time())
    db.executemany("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?)",
                   [(other_file, 5, now - 300), (long_file, 10, now - 200),
                    (long_file, 30, now - 100)])
    db.executemany("INSERT INTO song_history (title, timestamp) VALUES (?, ?)",
                   [(title, now - 60 * i) for i, title in enumerate(reversed(SONGS))])
    db.commit()
    db.close()


def texts_below(acc):
    """Every name and every label text below `acc` (what is shown or read)."""
    return {a11y._name(a) for _, a in a11y.walk(acc) if a11y._name(a)}


def main(program, language):
    t = TEXTS[language]
    check = a11y.Checks()

    with tempfile.TemporaryDirectory() as tmp:
        files = [os.path.join(tmp, name) for name in ("long.flac", "b.flac", "c.flac", "d.flac")]
        a11y.make_tone(files[0], 45)
        for f in files[1:]:
            a11y.make_tone(f, 2)
        make_database(os.path.join(tmp, "Vireon.db"), files[0], files[1])
        with open(os.path.join(tmp, "Vireon.ini"), "w") as ini:
            ini.write(f"[General]\nLanguage={language}\n")
        with a11y.ProgramRun(program, tmp, check, args=files, env=dict(SDL_DISKAUDIODELAY=None)) as run:
            log, step, speech_log = run.log, run.step, run.speech_log

            def window_back(what):
                check(log.last_focus() == ("filler", "Vireon"),
                      f"after {what} the main window has the keyboard ({log.last_focus()})")

            app = run.ready()

            # Bookmarks: the newest bookmark of the current file, the combo box.
            step("Ctrl+M opens Bookmarks", ["ctrl+m"])
            newest = ("list item", "long.flac @ 0:30")
            check(log.last_focus() == newest, f"Bookmarks opens on {newest} ({log.last_focus()})")
            step("Shift+Tab to the combo box", ["shift+Tab"])
            combo = a11y.find(app, "combo box")
            check(log.last_focus() == ("combo box", t["current file"]) and combo is not None
                  and t["show"] in a11y.labelled_by(combo),
                  f"the combo box reads {t['show']} {t['current file']} "
                  f"({log.last_focus()}, labelled by {a11y.labelled_by(combo) if combo else None})")
            step("Down changes the view", ["Down"])
            check(combo is not None and a11y._name(combo) == t["all bookmarks"]
                  and selected_in(combo) == [t["all bookmarks"]],
                  f"the combo box's value is {t['all bookmarks']} "
                  f"(name {a11y._name(combo) if combo else None}, selected "
                  f"{selected_in(combo) if combo else None})")
            check(not any(role == "list item" for role, _ in log.focused()),
                  "the focus stays on the combo box")
            check(any(e[0] in ("property-change:accessible-name", "state-changed:selected",
                               "selection-changed") for e in log.entries),
                  "the change of value is told to the screen reader")
            step("Tab back to the list", ["Tab"])
            check(log.last_focus() == newest, f"Tab back to the list gives {newest} "
                                              f"({log.last_focus()})")
            step("Tab to Close", ["Tab"])
            check(log.last_focus() == ("push button", t["close"]), f"Close has the focus ({log.last_focus()})")
            step("Enter on Close", ["Return"])
            window_back("Enter on Close in Bookmarks")

            # Song History: the newest title; Copy, Clear and its question, Close.
            step("Ctrl+Shift+H opens Song History", ["ctrl+shift+h"])
            last = log.last_focus()
            check(last is not None and last[0] == "list item" and last[1].startswith(SONGS[0]),
                  f"Song History opens on {SONGS[0]} ({last})")
            step("Tab to Copy, Enter", ["Tab", "Return"])
            check(a11y.wait_for_speech(speech_log, t["copied"]) is not None,
                  f"Enter on Copy speaks {t['copied']!r}")
            step("Shift+Tab back to the list", ["shift+Tab"])
            last = log.last_focus()
            check(last is not None and last[0] == "list item" and last[1].startswith(SONGS[0]),
                  f"Shift+Tab back gives {SONGS[0]} ({last})")
            step("Tab, Tab to Clear, Enter", ["Tab", "Tab", "Return"])
            question = a11y.find(app, "alert") or a11y.find(app, "dialog", None)
            shown = texts_below(question) if question else set()
            print(f"question box texts: {sorted(shown)}")
            check(t["yes"] in shown and t["no"] in shown,
                  f"the question box offers {t['yes']} and {t['no']}")
            if language != "en":
                check(not (shown & ENGLISH_QT_TEXTS),
                      f"no English in the question box ({sorted(shown & ENGLISH_QT_TEXTS)})")
            step("Escape answers No", ["Escape"])
            check(log.last_focus() == ("push button", t["clear"]),
                  f"after the question the keyboard is back on Clear ({log.last_focus()})")
            step("Tab to Close, Enter", ["Tab", "Return"])
            window_back("Enter on Close in Song History")

            # Playlist Manager: the playing line, moves, the save dialog, removals.
            step("Ctrl+P opens the Playlist Manager", ["ctrl+p"])
            check(log.last_focus() == ("list item", "1. long.flac"),
                  f"the Playlist Manager opens on 1. long.flac ({log.last_focus()})")
            step("Tab, Shift+Tab", ["Tab", "shift+Tab"])
            check(log.last_focus() == ("list item", "1. long.flac"),
                  f"Shift+Tab back gives 1. long.flac ({log.last_focus()})")
            for keys, line in [("alt+Down", "2. long.flac"), ("alt+Up", "1. long.flac")]:
                focus = step(keys, [keys])
                check(focus == [("list item", line)], f"{keys}: one focus event, on {line} ({focus})")
            step("Tab to Save..., Enter", ["Tab", "Return"])
            save = a11y.find(app, "dialog", t["save caption"]) or a11y.find(app, "file chooser")
            shown = texts_below(save) if save else set()
            print(f"save dialog texts: {sorted(shown)}")
            check(save is not None, f"Enter on {t['save']} opens the save dialog")
            if language != "en":
                check(save is not None and not (shown & ENGLISH_QT_TEXTS),
                      f"no English in the save dialog ({sorted(shown & ENGLISH_QT_TEXTS)})")
            step("Escape closes the save dialog", ["Escape"])
            check(log.last_focus() == ("push button", t["save"]),
                  f"after the save dialog the keyboard is back on {t['save']} ({log.last_focus()})")
            spoken = len(a11y.read_speech_log(speech_log))
            step("Shift+Tab, Delete", ["shift+Tab", "Delete"])
            step("Ctrl+A, Delete", ["ctrl+a", "Delete"])
            said = [e[2] for e in a11y.read_speech_log(speech_log)][spoken:]
            check(said == [t["removed 1"], t["removed 3"]],
                  f"removals are counted {t['removed 1']!r}, {t['removed 3']!r} ({said})")
            step("Escape closes the Playlist Manager", ["Escape"])
            window_back("the Playlist Manager")
    return check.status()


def selected_in(combo):
    """Names of the items that carry the selected state in the combo box's list."""
    return [a11y._name(a) for _, a in a11y.walk(combo)
            if a is not combo and a11y._role(a) in ("list item", "menu item")
            and a.getState().contains(a11y.pyatspi.STATE_SELECTED)]


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in TEXTS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
