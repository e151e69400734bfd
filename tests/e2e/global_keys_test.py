"""The real program's global keys and media controls, under Xvfb with a private D-Bus session:
stored hotkeys pressed with xdotool while another client has the focus (NumLock on, then a
French layout) are spoken; a combination another client holds stays silent and stays in the
settings file; the MPRIS calls act and the properties and their change signals follow. Then
the same settings without an X display (the offscreen platform stands in for Wayland) and
without a session bus: nothing grabbed or nothing offered, logged, no error, the file kept.

    run_a11y.sh /usr/bin/python3 global_keys_test.py PATH/TO/vireon
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
from a11y import Gio, GLib  # noqa: E402

NAME = "org.mpris.MediaPlayer2.vireon"
PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
# Tempo +25 %: the media controls report the speed as the rate.
SETTINGS = """[Playback]
Tempo=25
[Hotkeys]
Enabled=1
Count=6
Hotkey0=6,80,13
Hotkey1=2,102,15
Hotkey2=3,71,14
Hotkey3=2,65,16
Hotkey4=6,80,39
Hotkey5=6, 300, 0
"""
QUIET_SECONDS = 1.0


def make_tone(path, seconds, title, artist="", album=""):
    meta = ["-metadata", "title=" + title]
    if artist:
        meta += ["-metadata", "artist=" + artist]
    if album:
        meta += ["-metadata", "album=" + album]
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency=440:duration={seconds}", "-ac", "2", *meta, path],
                   check=True, timeout=60)


def hotkeys_section(ini_path):
    with open(ini_path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^\[Hotkeys\]\r?\n(.*?)(?=^\[|\Z)", text, re.S | re.M)
    return match.group(1).replace("\r\n", "\n").strip() if match else None


class Bus:
    """The private session bus: calls on the player and the PropertiesChanged signals it sent."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.changes = []
        self.bus.signal_subscribe(None, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  PATH, None, Gio.DBusSignalFlags.NONE, self._changed)

    def _changed(self, connection, sender, path, interface, signal_name, params):
        iface, changed, _ = params.unpack()
        if iface == PLAYER:
            self.changes.append(changed)

    def pump(self, seconds=0.05):
        end = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.01)

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def call(self, service, path, interface, method, args=None, reply_type=None):
        reply = self.bus.call_sync(service, path, interface, method, args,
                                   GLib.VariantType(reply_type) if reply_type else None,
                                   Gio.DBusCallFlags.NONE, 20000, None)
        return reply.unpack() if reply is not None else None

    def player(self, method):
        self.call(NAME, PATH, PLAYER, method)

    def get(self, prop, interface=PLAYER):
        return self.call(NAME, PATH, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, prop)), "(v)")[0]

    def wait(self, condition, what, timeout=a11y.DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(what)


def start_holder(*combinations):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "x_key_holder.py")
    holder = subprocess.Popen([sys.executable, script, *combinations], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    return holder, holder.stdout.readline().strip()


def stop_holder(holder):
    holder.stdin.close()
    holder.wait(timeout=10)


def spoken_texts(log):
    return [e[2] for e in a11y.read_speech_log(log)]


def press_and_listen(log, keys, seconds=None):
    """Presses `keys` (xdotool names, one chord) and returns what was spoken after it: the first
    new utterance, waiting up to the default time-out, or everything said within `seconds`."""
    before = len(spoken_texts(log))
    a11y._xdotool("key", keys)
    deadline = time.monotonic() + (seconds if seconds is not None else a11y.DEFAULT_TIMEOUT)
    while time.monotonic() < deadline:
        new = spoken_texts(log)[before:]
        if new and seconds is None:
            return new
        time.sleep(0.02)
    if seconds is None:
        raise TimeoutError(f"nothing was said after {keys}")
    return spoken_texts(log)[before:]


def press_until(log, keys, text, timeout=a11y.DEFAULT_TIMEOUT):
    """Presses `keys` every half second until `text` is spoken (the grabs are taken while the
    window is being created)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        a11y._xdotool("key", keys)
        time.sleep(0.5)
        if text in spoken_texts(log):
            return
    raise TimeoutError(f"{keys} never said {text!r} (spoken: {spoken_texts(log)})")


def launch(program, tmp, name, files, env_changes=None):
    log = os.path.join(tmp, name + ".speech.txt")
    env = dict(os.environ, VIREON_PORTABLE_DIR=os.path.join(tmp, "portable"),
               VIREON_SPEECH="log:" + log, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(tmp, name + ".raw"))
    env.pop("SDL_DISKAUDIODELAY", None)  # paced like a sound card
    for key, value in (env_changes or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    err = open(os.path.join(tmp, name + ".stderr.txt"), "wb")
    proc = subprocess.Popen([program, *files], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                            stdout=err, stderr=err)
    err.close()
    return proc, log


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            return proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return proc.returncode


def read_log(tmp):
    try:
        with open(os.path.join(tmp, "portable", "vireon.log"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main(program):
    check = a11y.Checks()

    def attempt(what, step):
        try:
            result = step()
            check(True, what)
            return result
        except (TimeoutError, RuntimeError, subprocess.SubprocessError, GLib.Error) as e:
            check(False, f"{what} ({e})")
            return None

    bus = Bus()
    with tempfile.TemporaryDirectory() as tmp:
        one, two = os.path.join(tmp, "one.flac"), os.path.join(tmp, "two.flac")
        make_tone(one, 60, "One", "Ann", "First")
        make_tone(two, 60, "Two")
        os.mkdir(os.path.join(tmp, "portable"), 0o700)
        ini = os.path.join(tmp, "portable", "Vireon.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.write(SETTINGS)
        stored = hotkeys_section(ini)

        # --- On X11, another client focused and holding Ctrl+Alt+G ---------------------------
        subprocess.run(["setxkbmap", "us"], check=True, timeout=20)
        holder, state = start_holder("ctrl+alt+g")
        check(state == "ready", f"the other client holds Ctrl+Alt+G ({state})")
        proc, log = launch(program, tmp, "x11", [one, two])
        try:
            attempt("the media player name appears", lambda: bus.wait(lambda: bus.has_owner(NAME), NAME))
            attempt("PlaybackStatus reads Playing",
                    lambda: bus.wait(lambda: bus.get("PlaybackStatus") == "Playing", "Playing"))
            holder_window = a11y._xdotool("search", "--sync", "--name", "^Key holder$").split()[0]
            a11y._xdotool("windowfocus", "--sync", holder_window)
            focused = a11y._xdotool("getwindowfocus").strip()
            check(focused == holder_window, "the other client's window has the keyboard focus")

            said = attempt("Ctrl+Shift+P (Speak Elapsed) is spoken", lambda: press_and_listen(log, "ctrl+shift+p"))
            check(bool(said) and re.fullmatch(r"0:\d\d", said[0]) is not None, f"it says the elapsed time ({said})")
            a11y._xdotool("key", "Num_Lock")
            said = attempt("with NumLock on, Ctrl+Num 6 (Speak Total) is spoken",
                           lambda: press_and_listen(log, "ctrl+KP_6"))
            check(said == ["1:00"], f"it says the total '1:00' ({said})")
            said = press_and_listen(log, "ctrl+shift+p")
            check(bool(said) and re.fullmatch(r"0:\d\d", said[0]) is not None,
                  f"Ctrl+Shift+P still speaks with NumLock on ({said})")
            a11y._xdotool("key", "Num_Lock")
            said = press_and_listen(log, "ctrl+alt+g", QUIET_SECONDS)
            check(said == [], f"Ctrl+Alt+G, held by the other client, is silent ({said})")

            subprocess.run(["setxkbmap", "fr"], check=True, timeout=20)
            time.sleep(0.5)  # the new mapping reaches the program
            said = attempt("after setxkbmap fr, Ctrl+A (Speak Now Playing) is spoken",
                           lambda: press_and_listen(log, "ctrl+a"))
            check(said == ["Ann - One"], f"it says the title 'Ann - One' ({said})")
            subprocess.run(["setxkbmap", "us"], check=True, timeout=20)

            # --- MPRIS --------------------------------------------------------------------------
            identity = attempt("Identity is readable", lambda: bus.get("Identity", "org.mpris.MediaPlayer2"))
            check(identity == "Vireon", f"Identity is 'Vireon' ({identity!r})")
            entry = bus.get("DesktopEntry", "org.mpris.MediaPlayer2")
            check(entry == "vireon", f"DesktopEntry is 'vireon' ({entry!r})")
            meta = bus.get("Metadata")
            check(meta.get("xesam:title") == "One" and meta.get("xesam:artist") == ["Ann"]
                  and meta.get("xesam:album") == "First" and meta.get("mpris:length") == 60000000
                  and meta.get("xesam:url") == "file://" + one,
                  f"Metadata has the title, artist, album, length and url ({meta})")
            position = bus.get("Position")
            check(0 < position <= 60000000, f"Position is inside the track ({position})")
            rate = bus.get("Rate")
            check(rate == 1.25, f"Rate follows the tempo: 1.25 ({rate})")

            bus.pump(0.5)
            bus.changes.clear()
            bus.player("PlayPause")
            attempt("PlayPause pauses: PlaybackStatus reads Paused",
                    lambda: bus.wait(lambda: bus.get("PlaybackStatus") == "Paused", "Paused"))
            attempt("PropertiesChanged carried PlaybackStatus Paused",
                    lambda: bus.wait(lambda: any(c.get("PlaybackStatus") == "Paused" for c in bus.changes),
                                     "the signal"))
            bus.changes.clear()
            bus.player("Next")
            attempt("Next moves on: Metadata has the title 'Two'",
                    lambda: bus.wait(lambda: bus.get("Metadata").get("xesam:title") == "Two", "Two"))
            attempt("PropertiesChanged carried the new Metadata",
                    lambda: bus.wait(lambda: any(c.get("Metadata", {}).get("xesam:title") == "Two"
                                                 for c in bus.changes), "the signal"))
            bus.player("Play")
            attempt("Play plays", lambda: bus.wait(lambda: bus.get("PlaybackStatus") == "Playing", "Playing"))
            bus.player("Stop")
            attempt("Stop stops", lambda: bus.wait(lambda: bus.get("PlaybackStatus") == "Stopped", "Stopped"))
            try:
                bus.call(NAME, PATH, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (PLAYER, "NoSuchThing")), "(v)")
                check(False, "an unknown property is refused")
            except GLib.Error as e:
                check("InvalidArgs" in str(e), f"an unknown property is refused ({e.message})")
            check(proc.poll() is None, "the program still runs")
        finally:
            status = stop(proc)
            stop_holder(holder)
        check(status == 0, f"it exits cleanly ({status})")
        check(not bus.has_owner(NAME), "the media player name is gone after exit")
        kept = hotkeys_section(ini)
        check(kept == stored, f"[Hotkeys] is unchanged in the file ({kept!r})")

        # --- No X display: the offscreen platform --------------------------------------------
        proc, log = launch(program, tmp, "offscreen", [one], {"QT_QPA_PLATFORM": "offscreen"})
        try:
            attempt("without X the media player name still appears",
                    lambda: bus.wait(lambda: bus.has_owner(NAME), NAME))
            holder, state = start_holder("ctrl+shift+p", "XF86AudioPlay")
            check(state == "ready", f"nothing is grabbed: another client gets Ctrl+Shift+P and Play ({state})")
            stop_holder(holder)
            bus.player("PlayPause")
            attempt("PlayPause works without X",
                    lambda: bus.wait(lambda: bus.get("PlaybackStatus") == "Paused", "Paused"))
            check("No X11 display" in read_log(tmp), "the log says once why nothing is grabbed")
        finally:
            status = stop(proc)
        check(status == 0, f"it exits cleanly ({status})")
        check(read_log(tmp).count("No X11 display") == 1, "the reason is logged once")
        check(hotkeys_section(ini) == stored, "[Hotkeys] is unchanged in the file")

        # --- No session bus ------------------------------------------------------------------
        proc, log = launch(program, tmp, "nobus", [one],
                           {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(tmp, "no-bus")})
        try:
            attempt("without a session bus Ctrl+Num 6 is still spoken",
                    lambda: press_until(log, "ctrl+KP_6", "1:00"))
            check("No session bus" in read_log(tmp), "the log says the media controls are not offered")
            check(not bus.has_owner(NAME), "no media player name on the test's bus")
        finally:
            status = stop(proc)
        check(status == 0, f"it exits cleanly ({status})")
    return check.status()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: global_keys_test.py PATH/TO/vireon")
    sys.exit(main(sys.argv[1]))
