"""The Options dialog of the real program as a screen reader meets it, under Xvfb with the
AT-SPI event log, keys pressed with a hand's timing:

- Ctrl+, opens it on the tab bar, the Playback tab named; Ctrl+Tab walks the thirteen tabs
  in order and round, Ctrl+Shift+Tab goes back;
- Tab walks each page in the order of its controls, each read by its label's text (a drop-down
  list by its value and the label that names it), then OK, Cancel and the tabs again;
- Alt with each letter of a page reaches its control; a letter used twice on a page moves the
  focus from one to the next and toggles no check box; Cancel then keeps every setting;
- a global hotkey added by keys ("Ctrl+Alt+P" read in the Hotkey field, Speak Elapsed chosen)
  is listed, saved at once and, pressed at the X server, speaks the elapsed time; after Add the
  keyboard is back on Add, after Remove or Edit on the list; Ctrl+Shift+1 is taken as the 1 key;
- the volume step and seek units changed and OK: Ctrl+Down and the seek unit keys follow at
  once, and the file holds them after exit;
- Français chosen and OK: the restart notice, the menu bar in French at once, the dialog in
  French when opened again; back to English the same way.

    run_a11y.sh /usr/bin/python3 options_a11y_test.py PATH/TO/vireon
"""

import configparser
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

TABS = ["Playback", "Recording", "Downloads", "Speech", "Movement", "Global Hotkeys", "Effects",
        "Advanced", "YouTube", "SoundTouch", "Speedy", "Signalsmith", "MIDI"]
TABS_FR = ["Lecture", "Enregistrement", "Téléchargements", "Parole", "Déplacement",
           "Raccourcis globaux", "Effets", "Avancé", "YouTube", "SoundTouch", "Speedy",
           "Signalsmith", "MIDI"]

C, K, T, B, L = "combo box", "check box", "text", "push button", "list"
# Each page's controls in Tab order as (role, text with its mnemonic). A drop-down list or a
# field is named by its label. The bitrate list is left out: it is disabled while the format
# is WAV, and Tab passes over it.
PAGES = [
    [(C, "&Output device:"), (K, "&Allow volume above 100%"), (K, "&Remember playback state on exit"),
     (C, "Remember p&osition if longer than:"), (K, "&Bring window to front when opening files"),
     (K, "&Load all files in folder when opening single file"), (K, "&Minimize to system tray"),
     (K, "Show &track name in window title"), (K, "Auto-ad&vance to next playlist item"),
     (K, "&Follow playback in playlist dialog"), (K, "Check for &updates on startup"),
     (K, "Allow &multiple instances"), (K, "Register all supported &file types"),
     (T, "Re&wind on pause (ms):"), (C, "Volu&me step:"), (C, "Lan&guage:")],
    [(T, "&Output folder:"), (B, "&Browse..."), (T, "Filename &template:"), (C, "&Format:")],
    [(T, "&Downloads folder:"), (B, "&Browse..."), (K, "&Organize downloads into folders by feed title")],
    [(K, "&Announce track changes"), (K, "Speak &volume when adjusted"), (K, "Speak &effect value when adjusted")],
    [(K, "&1 second"), (K, "&5 seconds"), (K, "1&0 seconds"), (K, "&30 seconds"), (K, "1 &minute"),
     (K, "5 m&inutes"), (K, "10 min&utes"), (K, "3&0 minutes"), (K, "1 &hour"), (K, "1 &track"),
     (K, "5 t&racks"), (K, "10 trac&ks"), (K, "1 c&hapter (if available)")],
    [(K, "&Enable global hotkeys"), (L, "Global Hotkeys"), (B, "&Add..."), (B, "&Edit..."), (B, "&Remove")],
    [(K, "&Volume (0-400%)"), (K, "&Pitch (-12 to +12 semitones)"), (K, "&Tempo (-50% to +100%)"),
     (K, "Playback &Rate (0.5x - 2x)"), (C, "Step:"), (C, "Re&verb:"), (K, "&Echo"),
     (K, "E&Q (Bass/Mid/Treble)"), (K, "&Compressor"), (K, "&Stereo Width (0-200%)"),
     (K, "Ce&nter Cancel (-100 to +100%)"), (K, "&3D Audio (HRTF/Binaural)"), (K, "Co&nvolution Reverb"),
     (T, "IR File:"), (B, "Select Impulse Response file")],
    [(C, "&Buffer size:"), (C, "&Update period:"), (C, "Tempo/pitch &algorithm (changes apply on next file load):"),
     (T, "Bass (20-500):"), (T, "Mid (200-5k):"), (T, "Treble (2k-20k):"),
     (K, "&Legacy volume (faster, but affects recordings)"),
     (K, "Disable &batch delay (only catches one file at a time)"),
     (B, "Reset station/podcast &order to alphabetical")],
    [("password text", "YouTube Data &API key (optional, enables search):")],
    [(K, "&Anti-alias filter"), (C, "AA filter &length:"), (K, "&Quick algorithm (lower quality, less CPU)"),
     (K, "&Prevent click (reduces artifacts)"), (C, "&Interpolation:"), (T, "&Sequence (ms):"),
     (T, "See&k window:"), (T, "&Overlap:")],
    [(K, "&Enable nonlinear speedup (recommended for speech)")],
    [(C, "&Quality preset:"), (T, "&Tonality limit (Hz, 0 = auto):")],
    [(T, "&SoundFont (.sf2/.sf3):"), (B, "&Browse..."), (T, "Ma&x voices (polyphony):"),
     (K, "Use s&inc interpolation (higher quality, more CPU)")],
]
# Labels on the pages whose mnemonic leads to a control Tab passes over (disabled).
DISABLED_MNEMONICS = {1: ["&Bitrate:"]}


def plain(text):
    return text.replace("&", "")


def mnemonic(text):
    i = text.find("&")
    return text[i + 1].lower() if 0 <= i < len(text) - 1 else None


def is_checked(acc):
    try:
        return acc.getState().contains(a11y.pyatspi.STATE_CHECKED)
    except Exception:
        return None


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.flac")
        a11y.make_tone(tone, 120)
        ini_path = os.path.join(tmp, "Vireon.ini")
        with open(ini_path, "w") as ini:
            ini.write("[General]\nLanguage=en\n")
        with a11y.ProgramRun(program, tmp, check, args=[tone], env={"SDL_DISKAUDIODELAY": None}) as run:
            log = run.log

            def keys(*pressed, settle=0.6):
                log.clear()
                a11y.press(*pressed)
                log.settle(settle)
                return log.focused()

            def focus_key(key, settle=0.4):
                """A key that moves the focus: done once the focus has arrived."""
                log.clear()
                a11y.press(key)
                log.settle_on_focus(settle)

            def focus_entry():
                """(role, name, accessible) of the last object that took the focus."""
                entries = [e for e in log.entries if e[0] == "state-changed:focused" and e[3]]
                return (entries[-1][1], entries[-1][2], entries[-1][4]) if entries else (None, None, None)

            def reads_as(entry, role, text):
                got_role, name, acc = entry
                if got_role != role:
                    return False
                return name == plain(text) or plain(text) in (a11y.labelled_by(acc) if acc else [])

            def saved():
                ini = configparser.ConfigParser()
                ini.optionxform = str
                ini.read(ini_path, encoding="utf-8")
                return ini

            def top_menus():
                bar = a11y.find(app, "menu bar")
                return [a11y._name(c) for c in a11y._children(bar)] if bar else []

            app = run.ready()

            # Opening and the tabs.
            keys("ctrl+comma", settle=2.0)
            check(log.last_focus() in (("page tab", "Playback"), ("page tab list", "Playback")),
                  f"Ctrl+, opens Options on the Playback tab ({log.last_focus()})")
            for name in TABS[1:] + TABS[:1]:
                focus_key("ctrl+Tab", settle=0.6)
                check(log.last_focus() == ("page tab", name), f"Ctrl+Tab reaches {name} ({log.last_focus()})")
            keys("ctrl+shift+Tab")
            check(log.last_focus() == ("page tab", "MIDI"), f"Ctrl+Shift+Tab goes back to MIDI ({log.last_focus()})")
            keys("ctrl+Tab")

            # Tab through every page, then OK, Cancel, the tabs.
            for index, page in enumerate(PAGES):
                for role, text in page:
                    focus_key("Tab")
                    entry = focus_entry()
                    check(reads_as(entry, role, text),
                          f"{TABS[index]}: Tab reaches {role} {plain(text)!r} ({entry[0]} {entry[1]!r})")
                for role, name in (("push button", "OK"), ("push button", "Cancel"), ("page tab", TABS[index])):
                    focus_key("Tab")
                    entry = focus_entry()
                    # The bar with the keyboard is named by its selected tab.
                    got = ("page tab", entry[1]) if entry[0] == "page tab list" else entry[:2]
                    check(got == (role, name), f"{TABS[index]}: then {role} {name!r} ({entry[:2]})")
                keys("ctrl+Tab")

            # Alt+letter on each page (push buttons with a letter of their own would act: those
            # letters are left out).
            for index, page in enumerate(PAGES):
                # One walk of the tree per page: the first box of each name, as find() gives it.
                page_boxes = {}
                for acc in a11y.find_all(app, K):
                    page_boxes.setdefault(a11y._name(acc), acc)
                groups = {}
                for role, text in page + [(C, t) for t in DISABLED_MNEMONICS.get(index, [])]:
                    letter = mnemonic(text)
                    if letter:
                        groups.setdefault(letter, []).append((role, text))
                for letter, group in sorted(groups.items()):
                    enabled = [g for g in group if g[1] not in DISABLED_MNEMONICS.get(index, [])]
                    if len(group) == 1 and group[0][0] == B:
                        continue
                    boxes = {plain(t): page_boxes.get(plain(t)) for r, t in group if r == K}
                    before = {name: is_checked(acc) for name, acc in boxes.items()}
                    reached = []
                    for _ in enabled:
                        keys("alt+" + letter, settle=0.4)
                        reached.append(focus_entry())
                    wanted = " / ".join(plain(t) for _, t in enabled)
                    check(all(any(reads_as(e, r, t) for e in reached) for r, t in enabled),
                          f"{TABS[index]}: Alt+{letter} reaches {wanted} ({[e[:2] for e in reached]})")
                    after = {name: is_checked(acc) for name, acc in boxes.items()}
                    if len(group) == 1 and boxes:
                        # A letter of its own toggles the box; once more puts it back.
                        check(after != before, f"{TABS[index]}: Alt+{letter} toggles {wanted!r}")
                        keys("alt+" + letter, settle=0.4)
                        check({n: is_checked(a) for n, a in boxes.items()} == before,
                              f"{TABS[index]}: Alt+{letter} again toggles it back")
                    elif len(group) > 1:
                        check(after == before, f"{TABS[index]}: Alt+{letter} is shared: no box toggled")
                keys("ctrl+Tab")
            # Alt+letter left the boxes as they were; Cancel keeps the file as it is anyway.
            before = open(ini_path, encoding="utf-8").read()
            keys("Escape", settle=1.0)
            check(log.last_focus() == ("filler", "Vireon"), f"Escape gives the main window the keyboard ({log.last_focus()})")
            check(open(ini_path, encoding="utf-8").read() == before, "Cancel writes nothing")

            # A global hotkey by keys.
            keys("ctrl+comma", settle=1.5)
            for _ in range(5):
                keys("ctrl+Tab", settle=0.3)
            check(log.last_focus() == ("page tab", "Global Hotkeys"), "on the Global Hotkeys tab")
            keys("alt+a", settle=1.5)
            entry = focus_entry()
            check(reads_as(entry, T, "&Hotkey:"), f"Add opens on the Hotkey field ({entry[:2]})")
            keys("ctrl+alt+p", settle=0.8)
            field = a11y.find(app, "text", "Hotkey:")
            text = field.queryText().getText(0, -1) if field is not None else None
            check(text == "Ctrl+Alt+P", f"the field reads Ctrl+Alt+P ({text!r})")
            keys("Tab", settle=0.5)
            check(focus_entry()[0] == C and "Action:" in a11y.labelled_by(focus_entry()[2]),
                  f"Tab reaches the Action list ({focus_entry()[:2]})")
            # Speak Elapsed: what it does is heard in the speech log.
            a11y.press(*["Down"] * 13)
            keys("Return", settle=1.5)
            check(focus_entry()[:2] == (B, "Add..."), f"OK gives the keyboard back to Add ({focus_entry()[:2]})")
            lines = [a11y._name(i) for i in a11y.find_all(app, "list item")]
            check("Ctrl+Alt+P - Speak Elapsed" in lines, "the list shows the binding")
            hotkeys = dict(saved()["Hotkeys"]) if saved().has_section("Hotkeys") else {}
            check(hotkeys.get("Count") == "1" and hotkeys.get("Hotkey0") == "3,80,13", f"saved at once ({hotkeys})")
            # Shift with a digit types a punctuation mark; the field keeps the key pressed.
            keys("alt+a", settle=1.5)
            keys("ctrl+shift+1", settle=0.8)
            field = a11y.find(app, "text", "Hotkey:")
            text = field.queryText().getText(0, -1) if field is not None else None
            check(text == "Ctrl+Shift+1", f"the field reads Ctrl+Shift+1 ({text!r})")
            keys("Return", settle=1.5)
            check(focus_entry()[:2] == (B, "Add..."), f"Add again: back on Add ({focus_entry()[:2]})")
            hotkeys = dict(saved()["Hotkeys"]) if saved().has_section("Hotkeys") else {}
            check(hotkeys.get("Hotkey1") == "6,49,0", f"Ctrl+Shift+1 saved as the 1 key ({hotkeys})")
            # Remove (the new line is selected), then Edit cancelled: the keyboard is on the list.
            keys("alt+r", settle=1.5)
            check(focus_entry()[:2] == ("list item", "Ctrl+Alt+P - Speak Elapsed"),
                  f"Remove leaves the keyboard on the list ({focus_entry()[:2]})")
            keys("alt+e", "alt+e", settle=0.8)
            check(focus_entry()[:2] == (B, "Edit..."), f"Alt+E twice reaches Edit ({focus_entry()[:2]})")
            keys("Return", settle=1.5)
            field = a11y.find(app, "text", "Hotkey:")
            text = field.queryText().getText(0, -1) if field is not None else None
            check(text == "Ctrl+Alt+P", f"Edit opens with the binding ({text!r})")
            keys("Escape", settle=1.5)
            check(focus_entry()[:2] == ("list item", "Ctrl+Alt+P - Speak Elapsed"),
                  f"Edit cancelled: the keyboard is on the list ({focus_entry()[:2]})")
            hotkeys = dict(saved()["Hotkeys"]) if saved().has_section("Hotkeys") else {}
            check(hotkeys.get("Count") == "1" and hotkeys.get("Hotkey0") == "3,80,13", f"one binding left ({hotkeys})")
            keys("Escape", settle=1.0)
            spoken = len(run.spoken())
            a11y._xdotool("key", "ctrl+alt+p")
            try:
                a11y.wait_until(lambda: any(re.fullmatch(r"\d+:\d\d", t) for t in run.spoken()[spoken:]),
                                "the elapsed time is spoken", 10)
                check(True, "Ctrl+Alt+P speaks the elapsed time")
            except TimeoutError:
                check(False, f"Ctrl+Alt+P speaks the elapsed time ({run.spoken()[spoken:]})")

            # The volume step and the seek units: OK, and the window's keys follow at once.
            keys("ctrl+comma", settle=1.5)
            a11y.press(*["Tab"] * 15)
            keys("Down", settle=0.5)
            renamed = [e[1:3] for e in log.of_kind("property-change:accessible-name")]
            check((C, "5%") in renamed, f"the volume step list now reads 5% ({renamed})")
            a11y.press(*["ctrl+Tab"] * 4)
            for tabs, toggle in ((1, True), (1, True), (2, True)):  # 1 second on, 5 seconds off, 30 seconds on
                a11y.press(*["Tab"] * tabs)
                if toggle:
                    a11y.press("space")
            keys("Return", settle=1.5)
            check(log.last_focus() == ("filler", "Vireon"), f"OK gives the main window the keyboard ({log.last_focus()})")
            for key, said in (("ctrl+Down", "Volume 95%"), ("period", "30 seconds"), ("comma", "1 second")):
                spoken = len(run.spoken())
                a11y.press(key)
                try:
                    a11y.wait_until(lambda: said in run.spoken()[spoken:], f"{said} is spoken", 10)
                    check(True, f"{key} says {said!r}")
                except TimeoutError:
                    check(False, f"{key} says {said!r} ({run.spoken()[spoken:]})")
            a11y.press("period")

            # French and back.
            for language, combo_key, tabs, menu in (("fr", "Down", TABS_FR, "Fichier"), ("en", "Up", TABS, "File")):
                keys("ctrl+comma", settle=1.5)
                keys("alt+g", combo_key, settle=0.8)
                keys("Return", settle=2.0)
                box = a11y.find(app, "alert") or a11y.find(app, "dialog", "Vireon")
                check(box is not None, f"{language}: the restart notice is shown")
                keys("Return", settle=1.5)
                menus = top_menus()
                check(menu in menus, f"{language}: the menu bar at once ({menus[:4]})")
                keys("ctrl+comma", settle=1.5)
                names = [a11y._name(t) for t in a11y.find_all(app, "page tab")]
                check(names == tabs, f"{language}: the tabs ({names})")
                keys("Escape", settle=1.0)
                check(saved()["General"].get("Language") == language, f"{language}: saved")
        # What the session changed is in the file after exit.
        ini = configparser.ConfigParser()
        ini.optionxform = str
        ini.read(ini_path, encoding="utf-8")
        stored = {k: ini.get(*k.split("/"), fallback=None) for k in
                  ("Playback/VolumeStep", "Movement/Seek1s", "Movement/Seek5s", "Movement/Seek30s",
                   "Movement/CurrentSeek", "Playback/Volume", "General/Language")}
        check(stored == {"Playback/VolumeStep": "5", "Movement/Seek1s": "1", "Movement/Seek5s": "0",
                         "Movement/Seek30s": "1", "Movement/CurrentSeek": "3", "Playback/Volume": "95",
                         "General/Language": "en"}, f"the file after exit ({stored})")
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
