"""Reading a running program through AT-SPI and typing into it, for end-to-end tests.

Run under tests/e2e/run_a11y.sh with /usr/bin/python3 (the interpreter that has pyatspi).

As a module:
    app = a11y.wait_for_app("vireon")            # the application's accessible
    print(a11y.dump_tree(app))                   # one "role 'name'" line per object
    item = a11y.find(app, "menu item", "Exit")   # first match, or None
    a11y.send_keys("Vireon", "ctrl+o")           # focus the window titled Vireon, press keys
    a11y.wait_for_speech(log, "Paused")          # a line of the VIREON_SPEECH=log:FILE log
    log = a11y.EventLog()                        # focus, selection and window events
    log.wait_for("menu item", "Play")            #   (what a screen reader is told)
    a11y.press("alt+p", "Down")                  # keys with a hand's timing
    host = a11y.start_tray_host()                # a notification area on the session bus

From the shell:
    a11y.py wait APP [SECONDS]
    a11y.py dump APP
    a11y.py find APP ROLE NAME                   # exit status 1 when absent
    a11y.py keys WINDOW_TITLE KEY...
"""

import ctypes
import os
import statistics
import subprocess
import sys
import time

import gi
import pyatspi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

POLL_SECONDS = 0.2
DEFAULT_TIMEOUT = 20.0
# Bound for each xdotool call: its --sync options wait for ever otherwise.
XDOTOOL_TIMEOUT = 20.0


def _children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:  # the object went away while we looked at it
        return []


def _role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def _name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def wait_for_app(name, timeout=DEFAULT_TIMEOUT):
    """Returns the accessible of the application called `name` once it is on the desktop.

    Polls every 0.2 s; raises TimeoutError after `timeout` seconds.
    """
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in _children(desktop):
            if app is not None and _name(app) == name:
                return app
        if time.monotonic() > deadline:
            seen = ", ".join(_name(a) for a in _children(desktop) if a is not None)
            raise TimeoutError(f"no application named {name!r} after {timeout} s (seen: {seen})")
        time.sleep(POLL_SECONDS)


def walk(acc, depth=0):
    """Yields (depth, accessible) for `acc` and everything below it, depth first."""
    yield depth, acc
    for child in _children(acc):
        if child is not None:
            yield from walk(child, depth + 1)


def dump_tree(acc):
    """The tree below `acc` as text, one object per line: indentation, role, quoted name."""
    return "\n".join(f"{'  ' * d}{_role(a)} {_name(a)!r}" for d, a in walk(acc))


def find_all(acc, role, name=None):
    """Every object below `acc` with the AT-SPI role name `role` (e.g. "menu item") and,
    when given, the accessible name `name`."""
    return [a for _, a in walk(acc) if _role(a) == role and (name is None or _name(a) == name)]


def find(acc, role, name=None):
    """The first object that find_all would return, or None."""
    found = find_all(acc, role, name)
    return found[0] if found else None


def showing(acc):
    """Whether `acc` is on screen now (AT-SPI's "showing" state)."""
    try:
        return acc is not None and acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def wait_until(condition, what, timeout=DEFAULT_TIMEOUT):
    """Polls `condition()` every 0.2 s until it is true; raises TimeoutError naming `what`."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what}: not after {timeout} s")
        time.sleep(POLL_SECONDS)


def wait_for(acc, role, name=None, timeout=DEFAULT_TIMEOUT):
    """Polls until an object with `role` and `name` is below `acc`; raises TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        found = find(acc, role, name)
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {role} named {name!r} after {timeout} s")
        time.sleep(POLL_SECONDS)


def labelled_by(acc):
    """Names of the objects that label `acc` (AT-SPI's labelled-by relation)."""
    names = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [_name(relation.getTarget(i)) for i in range(relation.getNTargets())]
    return names


class Checks:
    """A script's checks: each is printed as it is made (ok or FAIL), and status() is the
    script's exit code, 1 when any failed."""

    def __init__(self):
        self.failures = []

    def __call__(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            self.failures.append(what)

    def status(self):
        if self.failures:
            print(f"{len(self.failures)} check(s) failed", file=sys.stderr)
            return 1
        return 0


def make_tone(path, seconds):
    """A stereo 440 Hz tone of `seconds` seconds (the format follows the file name)."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "2", path],
                   check=True, timeout=60)


def _xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True,
                          timeout=XDOTOOL_TIMEOUT).stdout


def window_id(title):
    """The X window id of the visible window whose title matches `title` (a regular
    expression, as xdotool takes it), waiting for it to appear."""
    ids = _xdotool("search", "--sync", "--onlyvisible", "--name", title).split()
    return ids[0]


def send_keys(title, *keys):
    """Gives the window titled `title` the keyboard focus, then presses each key in turn
    (xdotool names: "ctrl+o", "alt+f", "Return", "x"). There is no window manager under Xvfb,
    so the window is focused directly; without that the keys go nowhere."""
    wid = window_id(title)
    _xdotool("windowfocus", "--sync", wid)
    for key in keys:
        _xdotool("key", "--clearmodifiers", key)


def stop_program(proc):
    """Ends the program under test if it still runs: terminate, then kill after 10 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def read_speech_log(path):
    """The utterances of a VIREON_SPEECH=log:FILE log as (ms, interrupt, text) tuples."""
    entries = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t", 2)
                if len(parts) == 3 and parts[0].isdigit():
                    entries.append((int(parts[0]), parts[1] == "i", parts[2]))
    except FileNotFoundError:
        pass
    return entries


def wait_for_speech(path, text, timeout=DEFAULT_TIMEOUT):
    """Polls the speech log until an utterance equal to `text` is in it and returns that
    (ms, interrupt, text) entry; raises TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        for entry in read_speech_log(path):
            if entry[2] == text:
                return entry
        if time.monotonic() > deadline:
            said = [e[2] for e in read_speech_log(path)]
            raise TimeoutError(f"{text!r} was not spoken after {timeout} s (spoken: {said})")
        time.sleep(POLL_SECONDS)


class EventLog:
    """Records what AT-SPI tells a screen reader from now on, in order: objects gaining the
    keyboard focus ("object:state-changed:focused"), items gaining or losing the selected state
    and lists whose selection changed, windows activated and deactivated, and accessible names
    that changed. This is how a popup menu reaches the reader (context popups are not children
    of the application, so no tree walk finds them) and what decides what a reader says.

    Each entry is (kind, role, name, detail1, accessible); kind is the event type without its
    "object:" prefix ("state-changed:focused", "window:activate", ...).

    Events arrive through the GLib main context, which only the functions here run."""

    EVENTS = ("object:state-changed:focused", "object:state-changed:selected",
              "object:selection-changed", "object:property-change:accessible-name",
              "window:activate", "window:deactivate")

    def __init__(self):
        self.entries = []
        for kind in self.EVENTS:
            pyatspi.Registry.registerEventListener(self._on_event, kind)

    def close(self):
        for kind in self.EVENTS:
            pyatspi.Registry.deregisterEventListener(self._on_event, kind)

    def _on_event(self, event):
        kind = event.type
        kind = kind[len("object:"):] if kind.startswith("object:") else kind
        self.entries.append((kind, _role(event.source), _name(event.source), event.detail1,
                             event.source))

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def clear(self):
        self.pump()
        self.entries.clear()

    def settle(self, seconds=1.0):
        """Collects events for `seconds` (what arrives after a key, until things are quiet)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump()
            time.sleep(0.02)
        self.pump()

    def settle_on_focus(self, seconds=1.0, quiet=0.15):
        """Like settle(), but done early once an object has gained the focus and nothing more
        has arrived for `quiet` seconds: a key that moves the focus costs what the program
        takes to answer, not the whole allowance."""
        deadline = time.monotonic() + seconds
        count, last_change = len(self.entries), time.monotonic()
        while time.monotonic() < deadline:
            self.pump()
            now = time.monotonic()
            if len(self.entries) != count:
                count, last_change = len(self.entries), now
            elif now - last_change >= quiet and any(
                    e[0] == "state-changed:focused" and e[3] for e in self.entries):
                return
            time.sleep(0.02)
        self.pump()

    def focused(self):
        """(role, name) of each object that gained the focus, in order."""
        self.pump()
        return [(e[1], e[2]) for e in self.entries if e[0] == "state-changed:focused" and e[3]]

    def last_focus(self):
        gained = self.focused()
        return gained[-1] if gained else None

    def of_kind(self, kind):
        self.pump()
        return [e[:4] for e in self.entries if e[0] == kind]

    def text(self):
        """The log as lines a person reads: kind, role, quoted name, detail. Labels whose text
        changed (a status bar ticking) are left out."""
        self.pump()
        return "\n".join(f"  {e[0]} {e[1]} {e[2]!r} {e[3]}" for e in self.entries
                         if not (e[0] == "property-change:accessible-name" and e[1] == "label"))

    def wait_for(self, role, name=None, timeout=DEFAULT_TIMEOUT):
        """Waits until an object with `role` (and `name`, when given; a callable name is a
        test on the name) has gained the focus since the last clear(); returns the object."""
        def matches(entry):
            if entry[0] != "state-changed:focused" or not entry[3] or entry[1] != role:
                return False
            return name is None or (name(entry[2]) if callable(name) else entry[2] == name)

        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            for entry in self.entries:
                if matches(entry):
                    return entry[4]
            if time.monotonic() > deadline:
                raise TimeoutError(f"no {role} named {name!r} took the focus after {timeout} s "
                                   f"(focus went to: {self.focused()})")
            time.sleep(0.02)


class ProgramRun:
    """The program under test, started in the portable folder `folder` with its speech going to
    `folder`/speech.log and its sound to the SDL disk device (`folder`/out.raw), and the AT-SPI
    event log open. `env` adds variables (a value of None removes one); `args` follow the program.

    As a context manager it ends the program, closes the event log and prints what was spoken;
    a time-out or a failed call inside the block is one failed check ("the run went on to the
    end"), so the script still reports everything it checked before.

        with a11y.ProgramRun(program, tmp, check) as run:
            app = run.ready()
            run.step("Ctrl+R opens Internet Radio", ["ctrl+r"])
            check(run.log.last_focus() == ("list item", "Alpha"), "...")
    """

    def __init__(self, program, folder, check, args=(), env=None, title="^Vireon"):
        self.check = check
        self.title = title
        self.speech_log = os.path.join(folder, "speech.log")
        self.out_raw = os.path.join(folder, "out.raw")
        full = dict(os.environ, VIREON_PORTABLE_DIR=folder, VIREON_SPEECH="log:" + self.speech_log,
                    SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.out_raw)
        for name, value in (env or {}).items():
            if value is None:
                full.pop(name, None)
            else:
                full[name] = value
        self.proc = subprocess.Popen([program, *args], env=full, cwd=folder)
        self.log = EventLog()

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        failed_run = kind is not None and issubclass(kind, (TimeoutError, RuntimeError, OSError,
                                                            subprocess.SubprocessError))
        if failed_run:
            self.check(False, f"the run went on to the end ({error}; program exit status "
                              f"{self.proc.poll()})")
        self.log.close()
        stop_program(self.proc)
        print("speech log:", self.spoken(), flush=True)
        return failed_run

    def ready(self):
        """Waits for the main window's menu bar, then gives the window the keyboard; returns the
        application's accessible."""
        app = wait_for_app("Vireon")
        wait_for(app, "menu bar")
        time.sleep(1.0)
        send_keys(self.title)
        return app

    def step(self, what, keys, settle=1.5):
        """Presses `keys`, collects the events that follow, prints them under `what` and returns
        the (role, name) of each focus gained meanwhile."""
        self.log.clear()
        press(*keys)
        self.log.settle(settle)
        print(f"{what}:\n{self.log.text()}", flush=True)
        return self.log.focused()

    def spoken(self):
        return [e[2] for e in read_speech_log(self.speech_log)]


def unnamed(acc, roles):
    """Role and depth of each showing object below `acc` whose role is in `roles` and that has
    no accessible name: what a screen reader would read as a bare role."""
    return [f"{_role(a)} at depth {d}" for d, a in walk(acc)
            if _role(a) in roles and not _name(a) and showing(a)]


def script_main(main, doc):
    """The entry point of a test script that takes the program's path as its one argument."""
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))


def press(*keys, hold=0.1):
    """Presses each key as a hand does: down, `hold` seconds, up (xdotool names; "alt+f"
    holds Alt while f goes down and up). Instant sequences can close a menu before a screen
    reader has looked at it. xdotool times the hold itself: a late release would start the X
    server's key repeat."""
    for key in keys:
        _xdotool("keydown", key, "sleep", str(hold), "keyup", key)
        _pump_for(0.05)


def _pump_for(seconds):
    """Waits while answering this process's D-Bus traffic (the event listeners here)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.005)


def start_tray_host():
    """Starts fixtures/status_notifier_host.py, a stand-in for the desktop's notification area,
    and returns its process once it is on the session bus. Start it before the program, which
    asks once whether a notification area exists. Kill it when done."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures",
                          "status_notifier_host.py")
    host = subprocess.Popen([sys.executable, script], stdout=subprocess.PIPE, text=True)
    if host.stdout.readline().strip() != "ready":
        host.kill()
        host.wait()
        raise RuntimeError("the notification area stand-in did not start")
    return host


def _session_call(service, path, interface, method, args, reply_type=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(service, path, interface, method, args,
                          GLib.VariantType(reply_type) if reply_type else None,
                          Gio.DBusCallFlags.NONE, int(XDOTOOL_TIMEOUT * 1000), None)
    return reply.unpack() if reply is not None else None


def tray_items():
    """The tray icons registered with the stand-in, as "bus-name/object-path" addresses."""
    return _session_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                               "RegisteredStatusNotifierItems")),
                         "(v)")[0]


def activate_tray_item(address):
    """Clicks a tray icon (its primary activation, as a left click in the panel)."""
    service, path = address.split("/", 1)
    _session_call(service, "/" + path, "org.kde.StatusNotifierItem", "Activate",
                  GLib.Variant("(ii)", (0, 0)))


class FakeKeys:
    """Presses keys through the XTEST extension from this process, so that the moment a key
    leaves is known to well under a millisecond (starting xdotool takes tens)."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def press(self, *keysyms):
        """Presses the keys in order, releases them in reverse; returns the monotonic time at
        which the presses were flushed to the server."""
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(k.encode()))
                 for k in keysyms]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, True, 0)
        self.x11.XFlush(self.display)
        sent = time.monotonic()
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, False, 0)
        self.x11.XFlush(self.display)
        return sent


def measure_key_to_speech(speech_log, keysyms, repeats=9):
    """Presses `keysyms` `repeats` times (to whichever window has the focus) and watches the speech
    log's size every 0.5 ms for the utterance. Returns the median and the largest latency in
    ms: from the key press reaching the X server to the line being in the log, so the X
    server, Qt's event handling, the command, the speech queue and the log write."""
    keys = FakeKeys()
    latencies = []
    try:
        for _ in range(repeats):
            before = os.path.getsize(speech_log)
            sent = keys.press(*keysyms)
            while os.path.getsize(speech_log) == before:
                if time.monotonic() - sent > DEFAULT_TIMEOUT:
                    raise TimeoutError(f"{'+'.join(keysyms)} was not announced")
                time.sleep(0.0005)
            latencies.append((time.monotonic() - sent) * 1000)
            time.sleep(0.1)
    finally:
        keys.close()
    return statistics.median(latencies), max(latencies)


def _main(argv):
    if len(argv) >= 2 and argv[0] == "wait":
        wait_for_app(argv[1], float(argv[2]) if len(argv) > 2 else DEFAULT_TIMEOUT)
        return 0
    if len(argv) == 2 and argv[0] == "dump":
        print(dump_tree(wait_for_app(argv[1])))
        return 0
    if len(argv) == 4 and argv[0] == "find":
        return 0 if find(wait_for_app(argv[1]), argv[2], argv[3]) is not None else 1
    if len(argv) >= 3 and argv[0] == "keys":
        send_keys(argv[1], *argv[2:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
