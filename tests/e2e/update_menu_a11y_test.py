"""Help > Check for Updates in the real program, by keys under Xvfb, against a release server on
127.0.0.1 (the start-up check is off, so the menu alone asks):

- no server answering: the box "Failed to connect to GitHub. ..." under "Check for Updates";
- a release older than the build: "No updates available. ..." spoken and in a box;
- a newer release: "Update Available"; Enter accepts; the window "Downloading Update" opens
  with the keyboard on Cancel and shows the download's progress while the server holds the
  second half of the archive; Cancel (Enter on the button, or Escape) closes it. Nothing more
  is shown, no download is left, nothing is installed, the program runs on and the main window
  has the keyboard again.

    run_a11y.sh /usr/bin/python3 update_menu_a11y_test.py PATH/TO/vireon
"""

import os
import re
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
from update_a11y_test import Release, dialog_texts, make_archive, serve, wait_for_box  # noqa: E402

CHECK_KEYS = ["Alt_L", "h", "u"]  # Help > Check for &Updates...
NO_UPDATE = "No updates available. You are running the latest version."
NO_NETWORK = "Failed to connect to GitHub. Please check your internet connection."


def no_box_named(app, caption, seconds):
    """True when no box titled `caption` shows up during `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(a11y.find_all(app, role, caption) for role in ("alert", "dialog")):
            return False
        time.sleep(0.2)
    return True


def closed_port():
    """A port of 127.0.0.1 that nothing listens on (it was just given up)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def portable_env(case, server):
    """For a portable copy in `case` with the start-up check off, its temp folder `case`/tmp,
    asking `server` (None: a closed port) for releases."""
    os.makedirs(os.path.join(case, "tmp"))
    runtime = os.path.join(case, "runtime")
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(case, "Vireon.ini"), "w") as ini:
        ini.write("[Playback]\nCheckForUpdates=0\n")
    port = server.server_port if server is not None else closed_port()
    return {"TMPDIR": os.path.join(case, "tmp"), "XDG_RUNTIME_DIR": runtime,
            "VIREON_URL_GITHUB_API": "http://127.0.0.1:%d" % port}


def told(check, program, tmp, name, version, caption, text, spoken):
    """The menu command with an answer that ends in a box: `caption` with `text`; Enter closes
    it and the main window has the keyboard again."""
    case = os.path.join(tmp, name)
    os.makedirs(case)
    server = None
    if version is not None:
        release = Release(make_archive(os.path.join(case, "marker")))
        release.version = version
        server = serve(release)
    try:
        with a11y.ProgramRun(program, case, check, env=portable_env(case, server)) as run:
            app = run.ready()
            run.step(f"{name}: Help > Check for Updates", CHECK_KEYS, settle=0.5)
            box = wait_for_box(app, caption)
            texts = dialog_texts(box)
            check(text in texts, f"{name}: the box {caption!r} says {text!r} ({texts})")
            if spoken:
                a11y.wait_for_speech(run.speech_log, text)
            check(no_box_named(app, "Update Available", 0.5), f"{name}: no update is offered")
            focus = run.step(f"{name}: Enter closes the box", ["Return"])
            check(focus[-1:] == [("filler", "Vireon")], f"{name}: the main window has the keyboard ({focus})")
    finally:
        if server is not None:
            server.shutdown()


def cancelled(check, program, tmp, name, keys):
    """The menu command finds 99.0, Enter accepts, `keys` cancel the download under way."""
    case = os.path.join(tmp, name)
    os.makedirs(case)
    release = Release(make_archive(os.path.join(case, "marker")))
    release.hold = threading.Event()
    server = serve(release)
    try:
        with a11y.ProgramRun(program, case, check, env=portable_env(case, server)) as run:
            app = run.ready()
            run.step(f"{name}: Help > Check for Updates", CHECK_KEYS, settle=0.5)
            question = wait_for_box(app, "Update Available")
            check(any("99.0" in t for t in dialog_texts(question)),
                  f"{name}: the question names 99.0 ({dialog_texts(question)})")
            a11y.wait_for_speech(run.speech_log, "Update available. 99.0")
            focus = run.step(f"{name}: Enter accepts", ["Return"], settle=0.5)
            progress = wait_for_box(app, "Downloading Update")
            run.log.settle(0.5)
            focus = run.log.focused()
            check(focus[-1:] == [("push button", "Cancel")],
                  f"{name}: the progress window opens with the keyboard on Cancel ({focus})")
            shown = []

            def half_way():
                shown[:] = [t for t in dialog_texts(progress) if t.startswith("Downloading:")]
                match = shown and re.search(r"\((\d+)%\)$", shown[0])
                return match and 0 < int(match.group(1)) < 100

            a11y.wait_until(half_way, "the progress of the download half way")
            check(bool(shown), f"{name}: the window shows the progress ({shown})")
            run.step(f"{name}: {keys} cancels", keys)
            a11y.wait_until(lambda: not a11y.find_all(app, "dialog", "Downloading Update"),
                            "the progress window closed")
            run.log.settle(1.0)
            focus = run.log.focused()
            check(focus[-1:] == [("filler", "Vireon")] and all(n for _, n in focus),
                  f"{name}: the main window has the keyboard again, and nothing unnamed had it "
                  f"meanwhile ({focus})")
            check(no_box_named(app, "Error", 3.0) and no_box_named(app, "Update Error", 0.1),
                  f"{name}: a cancelled download shows nothing")
            temp = os.path.join(case, "tmp")
            check(os.listdir(temp) == [], f"{name}: no download is left ({os.listdir(temp)})")
            beside = os.listdir(os.path.dirname(os.path.abspath(program)))
            check("update.sh" not in beside and "update_temp" not in beside,
                  f"{name}: no update script or unpack folder beside the program")
            check(run.proc.poll() is None, f"{name}: the program runs on")
            check(not os.path.exists(os.path.join(case, "marker")), f"{name}: nothing was installed")
    finally:
        release.hold.set()
        server.shutdown()


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        told(check, program, tmp, "no-network", None, "Check for Updates", NO_NETWORK, spoken=False)
        told(check, program, tmp, "up-to-date", "0.0.1", "Check for Updates", NO_UPDATE, spoken=True)
        for name, keys in [("cancel-button", ["Return"]), ("cancel-escape", ["Escape"])]:
            cancelled(check, program, tmp, name, keys)
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
