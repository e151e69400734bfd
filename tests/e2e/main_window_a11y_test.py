"""The real program as a screen reader meets it, under Xvfb with a private D-Bus session and the
AT-SPI bus: its menu bar, menus, items and status bar parts carry names and roles; keys sent
with xdotool produce their announcements; popup menus and dialogs put the focus where it is
announced; the keyboard comes back to the main window after every dialog and after a trip to
the tray; File > Exit by keys ends it cleanly.

It also prints (never checks) how long a key takes to reach the speech log.

    run_a11y.sh /usr/bin/python3 main_window_a11y_test.py PATH/TO/vireon
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

TITLE = "^Vireon"
TONE_SECONDS = 20

# The four menus in order, and items whose names a reader must get exactly: the menu text with
# its "&" removed (the keys are the items' key bindings, see menus_a11y_test.py).
MENUS = ["File", "Playback", "Video", "Help"]
ITEMS = {
    "File": ["Open...", "Open URL...", "Recent Files", "Hide to Tray", "Options...", "Exit"],
    "Playback": ["Play", "Play/Pause", "Shuffle", "Jump to Time...", "Speak Total"],
    "Video": ["Fullscreen", "Load Subtitle File...", "Take Screenshot"],
    "Help": ["Manual", "Readme", "Check for Updates...", "Audit dialog layout..."],
}

JUMP_PROMPT = "Enter time (mm:ss or hh:mm:ss):"
URL_PROMPT = "Enter stream URL (http/https):"


def status_labels(app):
    bar = a11y.find(app, "status bar")
    return [a11y._name(label) for label in a11y.find_all(bar, "label")] if bar else []


def wait_status(app, part, test, what):
    a11y.wait_until(lambda: len(status_labels(app)) == 3 and test(status_labels(app)[part]), what)


def has_state(acc, state):
    try:
        return acc.getState().contains(state)
    except Exception:
        return False


def main(program):
    check = a11y.Checks()

    def attempt(what, step):
        """Runs one step whose waits may time out; a time-out is a failed check."""
        try:
            step()
            check(True, what)
            return True
        except (TimeoutError, RuntimeError, subprocess.SubprocessError) as e:
            check(False, f"{what} ({e})")
            return False

    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.flac")
        a11y.make_tone(tone, TONE_SECONDS)
        # Paced like a sound card: a file is playing.
        env = dict(SDL_DISKAUDIODELAY=None)
        tray_host = a11y.start_tray_host()
        with a11y.ProgramRun(program, tmp, check, args=[tone], env=env) as run:
            proc, focus, speech_log = run.proc, run.log, run.speech_log
            try:
                app = a11y.wait_for_app("Vireon")
                a11y.wait_for(app, "menu bar")
                frame = a11y.wait_for(app, "frame")

                # Menus and items.
                bar = a11y.find(app, "menu bar")
                top = [a11y._name(c) for c in a11y._children(bar)]
                check(top == MENUS, f"menu bar holds {MENUS} in order (got {top})")
                for menu in MENUS:
                    item = a11y.find(bar, "menu item", menu)
                    popup = a11y.find(item, "popup menu") if item else None
                    names = [a11y._name(i) for i in a11y._children(popup)
                             if a11y._role(i) == "menu item"] if popup else []
                    missing = [n for n in ITEMS[menu] if n not in names]
                    check(not missing, f"{menu} menu has {ITEMS[menu]} (missing {missing})")
                    odd = [n for n in names if not n.strip() or "&" in n or "\t" in n]
                    check(bool(names) and not odd, f"every {menu} item has a clean name (odd: {odd})")
                # The file on the command line has played by the time the window is made.
                recent = a11y.find(bar, "menu item", "Recent Files")
                # (find_all lists the submenu's own item first.)
                recent_names = [a11y._name(i) for i in a11y.find_all(recent, "menu item")[1:]] if recent else []
                check(recent_names == ["1 tone.flac"],
                      f"File > Recent Files holds the file playing (got {recent_names})")

                # The caption and the three status bar parts, read as labels named by their text.
                check(a11y._name(frame) == "Vireon - tone.flac",
                      f"the window is named by its caption ({a11y._name(frame)!r})")
                if attempt("the status bar's state part reads Playing", lambda: wait_status(
                        app, 2, lambda s: s == "Playing" or s.startswith("Playing | "), "Playing")):
                    parts = status_labels(app)
                    print(f"status bar: {parts}")
                    check(re.fullmatch(r"0:\d\d / 0:20", parts[0]) is not None,
                          f"its time part reads position / duration ({parts[0]!r})")
                    check(parts[1] == "Vol: 100%", f"its volume part reads 'Vol: 100%' ({parts[1]!r})")

                # Keys reach the window and their results are spoken.
                a11y.send_keys(TITLE, "ctrl+shift+t")
                attempt("Ctrl+Shift+T speaks the total '0:20'",
                        lambda: a11y.wait_for_speech(speech_log, "0:20"))
                check(a11y.showing(frame) and has_state(frame, a11y.pyatspi.STATE_ACTIVE),
                      "the main window is active")
                a11y.send_keys(TITLE, "9")
                attempt("9 (a digit-row key) speaks 'Duration: 20 seconds'",
                        lambda: a11y.wait_for_speech(speech_log, "Duration: 20 seconds"))

                def report_latency():
                    median, worst = a11y.measure_key_to_speech(speech_log, ["Control_L", "Shift_L", "e"])
                    print(f"measured: Ctrl+Shift+E to its line in the speech log, while playing: "
                          f"median {median:.1f} ms, worst {worst:.1f} ms")
                attempt("key press to speech log measured", report_latency)

                # Popup menus announce an active item. Alt is held until the menu is up, as a hand
                # holds it: let go in the same instant as the letter, Qt may handle both at once
                # and take the release for a lone Alt, which closes the menus again.
                focus.clear()
                a11y.send_keys(TITLE)
                a11y._xdotool("keydown", "alt")
                try:
                    a11y._xdotool("key", "p")
                    attempt("Alt+P opens Playback with 'Play' focused",
                            lambda: focus.wait_for("menu item", "Play"))
                finally:
                    a11y._xdotool("keyup", "alt")
                # One Escape at a time: a key pressed while the popup still holds the keyboard
                # goes to the popup, and is lost when it closes.
                focus.clear()
                a11y._xdotool("key", "Escape")
                attempt("Escape closes the menu, the focus on its title",
                        lambda: focus.wait_for("menu item", "Playback"))
                focus.clear()
                a11y._xdotool("key", "Escape")
                attempt("a second Escape gives the focus back to the window",
                        lambda: focus.wait_for("filler", "Vireon"))
                focus.clear()
                a11y.send_keys(TITLE, "a")
                device = []
                if attempt("A opens the output device popup with an item focused",
                           lambda: device.append(focus.wait_for("menu item", lambda n: n != ""))):
                    a11y._xdotool("key", "Escape")
                    attempt("Escape closes the device popup",
                            lambda: a11y.wait_until(lambda: not a11y.showing(device[0]), "closed"))

                # Jump to Time: a labelled, focused edit; the position moves. Paused first, so
                # the time part can only reach 0:10 through the jump.
                a11y.send_keys(TITLE, "space")
                paused = attempt("Space pauses", lambda: wait_status(
                    app, 2, lambda s: s.startswith("Paused"), "Paused"))
                focus.clear()
                a11y.send_keys(TITLE, "j")
                if attempt("J focuses the Jump to Time edit",
                           lambda: focus.wait_for("text", lambda n: n.startswith("Enter time"))):
                    dialog = a11y.find(app, "dialog", "Jump to Time")
                    edit = a11y.find(dialog, "text") if dialog else None
                    check(edit is not None and a11y._name(edit) == JUMP_PROMPT
                          and JUMP_PROMPT in a11y.labelled_by(edit),
                          f"the edit is named and labelled by {JUMP_PROMPT!r}")
                    focus.clear()
                    a11y._xdotool("key", "ctrl+a")
                    a11y._xdotool("type", "0:10")
                    a11y._xdotool("key", "Return")
                    if paused:
                        attempt("the time part moves to 0:10",
                                lambda: wait_status(app, 0, lambda s: s == "0:10 / 0:20", "0:10"))
                    attempt("after Jump to Time the focus is back on the window",
                            lambda: focus.wait_for("filler", "Vireon"))
                if paused:
                    a11y.send_keys(TITLE, "space")
                    attempt("Space resumes", lambda: wait_status(
                        app, 2, lambda s: s.startswith("Playing"), "Playing"))

                # Open URL and the Tag window: labelled, focused, and the focus comes back.
                for keys, prompt, what in [("ctrl+u", lambda n: n == URL_PROMPT, "Open URL"),
                                           ("shift+9", lambda n: n != "", "the Tag window")]:
                    focus.clear()
                    a11y.send_keys(TITLE, keys)
                    if attempt(f"{keys} focuses a named edit in {what}",
                               lambda: focus.wait_for("text", prompt)):
                        focus.clear()
                        a11y._xdotool("key", "Escape")
                        attempt(f"after {what} closes the focus is back on the window",
                                lambda: focus.wait_for("filler", "Vireon"))

                # Hide to tray and back through the tray icon.
                a11y.send_keys(TITLE, "ctrl+h")
                attempt("Ctrl+H hides the window",
                        lambda: a11y.wait_until(lambda: not a11y.showing(frame), "hidden"))
                # A person takes longer than this to find the icon. Without a window manager, a
                # restore within a few tens of milliseconds of the hide can be refused by the X
                # server: the program's last X time stamp is older than the focus change that the
                # hide itself caused.
                time.sleep(0.5)
                items = a11y.tray_items()
                check(len(items) == 1, f"the tray icon is shown ({items})")
                if items:
                    focus.clear()
                    a11y.activate_tray_item(items[0])
                    attempt("activating the tray icon brings the window back, active",
                            lambda: a11y.wait_until(lambda: a11y.showing(frame) and has_state(
                                frame, a11y.pyatspi.STATE_ACTIVE), "restored"))
                    attempt("after the restore the focus is on the window",
                            lambda: focus.wait_for("filler", "Vireon"))

                # File > Exit by keys.
                a11y.send_keys(TITLE, "alt+f")
                a11y.wait_until(lambda: a11y.showing(a11y.find(bar, "popup menu")), "File menu open")
                a11y._xdotool("key", "x")
                try:
                    rc = proc.wait(timeout=a11y.DEFAULT_TIMEOUT)
                    check(rc == 0, f"File > Exit by keys ended the program (status {rc})")
                except subprocess.TimeoutExpired:
                    check(False, "File > Exit by keys ended the program")
            finally:
                tray_host.kill()
                tray_host.wait()

    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
