"""The Scheduler dialog and the event dialog of the real program as a screen reader meets
them, under Xvfb with the AT-SPI event log:

- Ctrl+S opens the Scheduler on the event list, the last focus event being the first event;
- Enter switches it off, says so, and the line reads [Off];
- Tab reaches Add; Enter opens the event dialog on its name; every field a user reaches with
  Tab has a name, and Tab reaches each of them;
- a name typed and Enter adds the event ("Schedule added") and the dialog closes back to the list;
- Delete removes the selected event ("Schedule removed");
- Escape closes the Scheduler and the keyboard goes back to the main window.

    run_a11y.sh /usr/bin/python3 scheduler_a11y_test.py PATH/TO/vireon
"""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

TITLE = "^Vireon"
CONTROL_ROLES = {"push button", "combo box", "text", "list", "check box", "entry", "spin button"}
# What Tab reaches in the event dialog after the name, in order (a File source is shown): the
# role and the start of the name. A combo box is named by its value; its label is its relation.
EVENT_TAB_ORDER = [("combo box", "Playback"), ("combo box", "File"), ("text", "File:"),
                   ("push button", "Select Audio File"), (None, "Date:"), (None, "Time:"),
                   ("combo box", "Once"), ("text", "Duration:"), ("combo box", "Both"),
                   ("check box", "Enabled"), ("push button", "OK"), ("push button", "Cancel")]
COMBO_LABELS = {"Action:", "Source:", "Repeat:", "Stop:"}

def make_database(path, media):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  "
               "name TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  "
               "source_path TEXT NOT NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  "
               "repeat_type INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  "
               "duration INTEGER DEFAULT 0,  stop_action INTEGER DEFAULT 0);")
    # Far in the future, so it never runs during the test.
    db.execute("INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time, "
               "repeat_type, duration) VALUES (?, 0, 0, ?, ?, 3, 30)", ("Morning news", media, 4102444800))
    db.commit()
    db.close()


def unnamed_controls(dialog):
    return [a11y._role(acc) for _, acc in a11y.walk(dialog)
            if a11y._role(acc) in CONTROL_ROLES and not a11y._name(acc) and a11y.showing(acc)]


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        media = os.path.join(tmp, "news.wav")
        a11y.make_tone(media, 60)
        make_database(os.path.join(tmp, "Vireon.db"), media)
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log, TZ="UTC",
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(tmp, "out.raw"))
        # The current item is offered as the new event's file.
        proc = subprocess.Popen([program, media], env=env, cwd=tmp)
        log = a11y.EventLog()

        def step(what, keys, settle=1.5):
            log.clear()
            a11y.press(*keys)
            log.settle(settle)
            print(f"{what}:\n{log.text()}", flush=True)
            return log.focused()

        try:
            app = a11y.wait_for_app("Vireon")
            a11y.wait_for(app, "menu bar")
            time.sleep(1.0)
            a11y.send_keys(TITLE)

            first = "[On] Morning news - Play @ 2100-01-01 00:00 (Weekdays) [30 min]"
            step("Ctrl+S opens the Scheduler", ["ctrl+s"])
            check(log.last_focus() == ("list item", first), f"the dialog opens on the event ({log.last_focus()})")
            dialog = a11y.find(app, "dialog", "Scheduler")
            check(dialog is not None, "the dialog is named Scheduler")
            if dialog is not None:
                check(not unnamed_controls(dialog), f"every control has a name ({unnamed_controls(dialog)})")

            focus = step("Enter switches the event off", ["Return"])
            check(a11y.wait_for_speech(speech_log, "Disabled") is not None, "Disabled is said")
            check(focus and focus[-1] == ("list item", first.replace("[On]", "[Off]")),
                  f"the line reads [Off] ({focus})")

            step("Tab to Add", ["Tab"])
            check(log.last_focus() == ("push button", "Add..."), f"Tab reaches Add ({log.last_focus()})")
            step("Enter opens the event dialog", ["Return"], settle=2.0)
            check(log.last_focus() == ("text", "Name:"), f"the event dialog opens on the name ({log.last_focus()})")
            event = a11y.find(app, "dialog", "Add Scheduled Event")
            check(event is not None, "the event dialog is named Add Scheduled Event")
            if event is not None:
                check(not unnamed_controls(event), f"every field has a name ({unnamed_controls(event)})")
            if event is not None:
                labels = set()
                for _, acc in a11y.walk(event):
                    if a11y._role(acc) == "combo box" and a11y.showing(acc):
                        labels.update(a11y.labelled_by(acc))
                check(COMBO_LABELS <= labels, f"each combo box has its label ({labels})")
            for role, name in EVENT_TAB_ORDER:
                focus = step("Tab", ["Tab"], settle=0.8)
                got = focus[-1] if focus else None
                check(got is not None and (role is None or got[0] == role) and got[1].startswith(name),
                      f"Tab reaches {name} ({got})")
            step("Back to the name", ["Tab"], settle=0.8)
            check(log.last_focus() == ("text", "Name:"), f"Tab comes back to the name ({log.last_focus()})")

            step("Type a name and press Enter", ["N", "e", "w", "s", "Return"], settle=2.0)
            check(a11y.wait_for_speech(speech_log, "Schedule added") is not None, "Schedule added is said")
            check(a11y.find(app, "dialog", "Add Scheduled Event") is None, "the event dialog closed")
            if dialog is not None:
                items = [a11y._name(acc) for _, acc in a11y.walk(dialog) if a11y._role(acc) == "list item"]
                check(len(items) == 2 and any(i.startswith("[On] News - Play @ ") for i in items),
                      f"the list holds the new event ({items})")

            step("Back to the list", ["shift+Tab"])
            step("Delete removes the selected event", ["Delete"])
            check(a11y.wait_for_speech(speech_log, "Schedule removed") is not None, "Schedule removed is said")

            step("Escape closes the Scheduler", ["Escape"])
            check(log.last_focus() == ("filler", "Vireon"),
                  f"after the dialog the main window has the keyboard ({log.last_focus()})")
        except (TimeoutError, RuntimeError, subprocess.SubprocessError) as e:
            check(False, f"the run went on to the end ({e})")
        finally:
            log.close()
            a11y.stop_program(proc)
            print("speech log:", [e[2] for e in a11y.read_speech_log(speech_log)])
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
