"""The menus and keys of the real program as a screen reader meets them, under Xvfb with the
AT-SPI event log, keys pressed with a hand's timing:

- while the menu bar or a menu has the keyboard, every key belongs to it: Alt then arrows and
  letters, F10, in every menu bar position; no command of the window runs and nothing is
  spoken by the program;
- menu items are named by their text alone (no tab, no key) and expose their keys as key
  bindings;
- every kind of key of the accelerator table still works in the window (Space, a digit, a
  letter, an arrow, Ctrl+Shift+letter);
- the popups of P and A reach the reader as a menu with its first item and nothing else until
  they close, and closing one gives the keyboard back to the window.

Prints the event log of each case.

    run_a11y.sh /usr/bin/python3 menus_a11y_test.py PATH/TO/vireon
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

TITLE = "^Vireon"
MENUS = ["File", "Playback", "Video", "Help"]
FIRST_ITEMS = {"File": "Open...", "Playback": "Play", "Video": "Fullscreen", "Help": "Manual"}
# Menu items with the key each exposes: the accelerator table's key of its command.
KEYS = {"Open...": "Ctrl+O", "Song History...": "Ctrl+Shift+H", "Options...": "Ctrl+,",
        "Exit": "Alt+F4", "Play/Pause": "Space", "Seek Backward": "Left", "Beginning": "Home",
        "Volume Up": "Ctrl+Up", "Jump to Time...": "J", "Fullscreen": "F11", "Manual": "F1"}
# Keys that are commands in the window and no mnemonic in any menu.
IDLE_KEYS = ["9", "z", "Home"]


def status_parts(app):
    bar = a11y.find(app, "status bar")
    return [a11y._name(label) for label in a11y.find_all(bar, "label")] if bar else []


def key_binding(item):
    try:
        action = item.queryAction()
        return action.getKeyBinding(0) if action.nActions > 0 else ""
    except NotImplementedError:
        return ""


def main(program):
    check = a11y.Checks()

    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.flac")
        a11y.make_tone(tone, 45)
        with a11y.ProgramRun(program, tmp, check, args=[tone], env=dict(SDL_DISKAUDIODELAY=None)) as run:
            log, speech_log = run.log, run.speech_log
            app = a11y.wait_for_app("Vireon")
            bar = a11y.wait_for(app, "menu bar")
            a11y.wait_until(lambda: len(status_parts(app)) == 3
                            and status_parts(app)[2].startswith("Playing"), "playing")

            # Names and keys of the items.
            names, odd, wrong_keys = [], [], []
            for menu in MENUS:
                popup = a11y.find(a11y.find(bar, "menu item", menu), "popup menu")
                for item in a11y._children(popup):
                    if a11y._role(item) != "menu item":
                        continue
                    name = a11y._name(item)
                    names.append(name)
                    if "\t" in name or "&" in name or not name.strip():
                        odd.append(name)
                    if name in KEYS and key_binding(item) != KEYS[name]:
                        wrong_keys.append((name, key_binding(item)))
            check(not odd and names, f"no item name holds a tab or an '&' (odd: {odd})")
            missing = [n for n in KEYS if n not in names]
            check(not missing and not wrong_keys,
                  f"items expose their keys {KEYS} (missing {missing}, wrong {wrong_keys})")

            # The window's keys: a bare letter, Space, an arrow, a digit, Ctrl+Shift+letter.
            a11y.send_keys(TITLE)
            a11y.press("h")
            check(a11y.wait_for_speech(speech_log, "Shuffle on") is not None, "H speaks 'Shuffle on'")
            a11y.press("space")
            a11y.wait_until(lambda: status_parts(app)[2].startswith("Paused"), "Space pauses")
            a11y.press("Home")
            a11y.wait_until(lambda: status_parts(app)[0].startswith("0:00"), "Home goes to 0:00")
            a11y.press("Right")
            a11y.wait_until(lambda: status_parts(app)[0].startswith("0:05"),
                            "Right seeks 5 seconds")
            a11y.press("9")
            a11y.wait_for_speech(speech_log, "Duration: 45 seconds")
            a11y.press("ctrl+shift+t")
            a11y.wait_for_speech(speech_log, "0:45")
            check(True, "H, Space, Home, Right, 9 and Ctrl+Shift+T act in the window")

            baseline = {}

            def rebase():
                baseline["status"] = status_parts(app)
                baseline["spoken"] = len(a11y.read_speech_log(speech_log))

            def quiet(what):
                """Checks that nothing was spoken and the position and state did not move
                since the last call."""
                log.settle(0.5)
                said = [e[2] for e in a11y.read_speech_log(speech_log)][baseline["spoken"]:]
                now = status_parts(app)
                check(not said and now[0] == baseline["status"][0] and now[2] == baseline["status"][2],
                      f"{what}: no command ran (spoken {said}, status {baseline['status']} -> {now})")
                rebase()

            rebase()

            # Alt, then the arrows: the menu bar's items, then the menus with their first item.
            log.clear()
            a11y.send_keys(TITLE)
            a11y.press("Alt_L")
            log.settle(0.5)
            a11y.press("Right", "Right", "Left")
            log.settle(0.5)
            focus = log.focused()
            print("Alt, Right, Right, Left:\n" + log.text())
            check(focus[:1] == [("menu item", "File")]
                  and focus[-3:] == [("menu item", "Playback"), ("menu item", "Video"),
                                     ("menu item", "Playback")],
                  f"Alt gives the menu bar the keyboard, arrows move along it ({focus})")
            log.clear()
            a11y.press("Down")
            log.settle(0.5)
            print("Down:\n" + log.text())
            check(log.last_focus() == ("menu item", "Play"),
                  f"Down opens Playback on its first item ({log.last_focus()})")
            log.clear()
            a11y.press("Right")
            log.settle(0.5)
            print("Right in the open menu:\n" + log.text())
            check(log.last_focus() == ("menu item", "Fullscreen"),
                  f"Right in an open menu opens the next one ({log.last_focus()})")
            a11y.press("Escape", "Escape")
            quiet("Alt and arrows")

            # Alt then a letter, and F10, open a menu on its first item.
            for keys, first, what in [(["Alt_L", "h"], "Manual", "Alt then h opens Help"),
                                      (["F10"], "Open...", "F10 opens File")]:
                log.clear()
                a11y.press(*keys)
                log.settle(0.5)
                print(f"{', '.join(keys)}:\n" + log.text())
                check(log.last_focus() == ("menu item", first),
                      f"{what} on its first item ({log.last_focus()})")
                a11y.press("Escape", "Escape")
                quiet(", ".join(keys))

            # Every menu bar position, the bar and the open menu: keys that are commands in
            # the window do nothing there.
            for index, menu in enumerate(MENUS):
                log.clear()
                a11y.press("Alt_L", *(["Right"] * index))
                a11y.press(*IDLE_KEYS)
                a11y.press("Down")
                log.settle(0.3)
                a11y.press(*IDLE_KEYS)
                log.settle(0.3)
                check(log.last_focus() == ("menu item", FIRST_ITEMS[menu]),
                      f"{menu}: the bar and the open menu keep {IDLE_KEYS} ({log.last_focus()})")
                a11y.press("Escape", "Escape")
                quiet(f"{menu} with {IDLE_KEYS}")

            # The popups of P and A: a menu with its first item, then nothing else until
            # Escape closes it and the window has the keyboard again.
            for key, first in [("p", "Save current as new preset..."), ("a", None)]:
                log.clear()
                a11y.send_keys(TITLE)
                log.clear()
                a11y.press(key)
                log.settle(1.5)
                print(f"{key.upper()} popup:\n" + log.text())
                focus = log.focused()
                activations = log.of_kind("window:activate")
                check(len(focus) == 1 and focus[0][0] == "menu item"
                      and (first is None or focus[0][1] == first) and not activations,
                      f"{key.upper()}: the popup's first item alone takes the focus, no window "
                      f"is activated (focus {focus}, activated {activations})")
                log.clear()
                a11y.press("Escape")
                log.settle(1.0)
                print(f"Escape out of the {key.upper()} popup:\n" + log.text())
                check(log.last_focus() == ("filler", "Vireon"),
                      f"Escape out of {key.upper()} gives the window the keyboard "
                      f"({log.last_focus()})")
            quiet("the popups")


    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
