"""The ways a session ends that the user does not choose: the display going away, a logout's
SIGTERM while a box is up or while start-up waits on a server, a settings file that could not
be read at start, temporaries left by killed saves. Each one must leave the session saved (or
the user's file untouched), never an abort."""

import configparser
import os
import pwd
import shutil
import signal
import socket
import sqlite3
import subprocess
import threading
import time
import unittest

import vireon_run
from vireon_run import wait_until

# What "closes at once" allows on a loaded machine; the program itself needs well under 1 s.
PROMPT_EXIT = 10.0
UNREADABLE_TOLD = ("Your settings could not be read. The default settings are used, and the "
                   "settings file is left as it is until the next start.")


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str.lower
    with open(path, encoding="utf-8") as f:
        parser.read_string(f.read())
    return parser


class SilentServer:
    """Accepts connections on 127.0.0.1 and never answers them."""

    def __init__(self, test):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.connections = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()
        test.addCleanup(self.close)

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections.append(conn)

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.port, name)

    def close(self):
        self.sock.close()
        for c in self.connections:
            c.close()


class ExitPathsTest(unittest.TestCase):
    def ini(self, profile):
        return os.path.join(profile.portable_dir, "Vireon.ini")

    def assert_prompt_exit(self, player):
        start = time.monotonic()
        player.process.send_signal(signal.SIGTERM)
        code = player.wait_exit(PROMPT_EXIT)
        self.assertEqual(code, 0, player.stderr())
        return time.monotonic() - start

    def test_sigterm_while_the_cannot_play_box_is_up(self):
        profile = vireon_run.Profile(self, "[Playback]\nRememberState=1\nVolume=40\n")
        bad = profile.path("lyrics.mp3")
        with open(bad, "wb") as f:
            f.write(b"These are the lyrics, not the song.\n" * 20)
        player = profile.launch(bad)
        # The box of the failed open holds start-up (the window's creation) in its loop; it
        # opens right after the single-instance socket, within milliseconds of a local open.
        wait_until(lambda: profile.socket_exists() or player.check_running(), vireon_run.START_TIMEOUT,
                   "the single-instance socket")
        time.sleep(1.5)
        player.check_running()
        self.assert_prompt_exit(player)
        saved = read_ini(self.ini(profile))
        self.assertEqual(saved["State"]["TrackCount"], "1")
        self.assertEqual(saved["Playlist"]["Track0"], bad)
        self.assertEqual(saved["Playback"]["Volume"], "40")
        self.assertIn("VolumeStep", saved["Playback"], "the settings were saved")

    def test_sigterm_while_start_up_restores_a_url_that_never_answers(self):
        server = SilentServer(self)
        url = server.url("book.mp3")
        profile = vireon_run.Profile(
            self, "[Playback]\nRememberState=1\n[State]\nTrackCount=1\nCurrentTrack=0\n"
                  "LastFile=%s\nLastPosition=1234.50\n[Playlist]\nTrack0=%s\n" % (url, url))
        player = profile.launch()
        wait_until(lambda: server.connections or player.check_running(), vireon_run.START_TIMEOUT,
                   "the restore to connect")
        time.sleep(0.3)
        self.assert_prompt_exit(player)
        saved = read_ini(self.ini(profile))
        self.assertEqual(saved["Playlist"]["Track0"], url)
        self.assertEqual(saved["State"]["LastFile"], url)
        self.assertEqual(saved["State"]["LastPosition"], "1234.50", "the place is kept")

    def test_leftover_temporaries_with_this_process_id_do_not_block_saving(self):
        profile = vireon_run.Profile(self, "[Playback]\nRememberState=1\n")
        tone = vireon_run.make_tone(profile.path("tone.flac"), 440, 20)
        folder = profile.portable_dir

        def leave_temporaries():
            # In the child, before exec: the program will have this very process id, as a
            # program in a PID namespace gets the same id at every start.
            for n in range(8):
                with open(os.path.join(folder, ".Vireon.ini.tmp-%d-%d" % (os.getpid(), n)), "w") as f:
                    f.write("[Playback]\nVol")

        player = profile.launch(tone, preexec_fn=leave_temporaries)
        player.wait_sound(0.5)
        self.assertEqual(player.stop(), 0)
        saved = read_ini(self.ini(profile))
        self.assertEqual(saved["State"]["TrackCount"], "1")
        self.assertEqual(saved["Playlist"]["Track0"], tone)
        left = [n for n in os.listdir(folder) if ".tmp-" in n]
        self.assertEqual(left, [], "stale temporaries are removed at start")

    def test_settings_unreadable_at_start_are_not_replaced_when_readable_again(self):
        users = ("[Playback]\nVolume=40\nRememberPosMinutes=5\nRememberState=1\n"
                 "[Recording]\nPath=/home/me/recordings\n")
        profile = vireon_run.Profile(self, users)
        tone = vireon_run.make_tone(profile.path("tone.flac"), 440, 20)
        ini = self.ini(profile)
        # Root reads any file: the program runs as nobody, for whom mode 000 binds.
        as_nobody = os.geteuid() == 0
        if as_nobody:
            nobody = pwd.getpwnam("nobody")
            for root, dirs, files in os.walk(profile.root):
                for name in dirs + files:
                    os.chown(os.path.join(root, name), nobody.pw_uid, nobody.pw_gid)
            os.chown(profile.root, nobody.pw_uid, nobody.pw_gid)
            os.chmod(profile.root, 0o755)
        os.chmod(ini, 0o000)
        as_user = {"user": "nobody", "group": "nogroup", "extra_groups": []} if as_nobody else {}
        player = profile.launch(tone, **as_user)
        player.wait_sound(0.5)
        player.wait_spoken(UNREADABLE_TOLD)
        os.chmod(ini, 0o644)
        self.assertEqual(player.stop(), 0)
        with open(ini, encoding="utf-8") as f:
            self.assertEqual(f.read(), users)
        self.assertEqual(player.spoken().count(UNREADABLE_TOLD), 1)
        log = self.log(profile)
        self.assertIn("will not be written in this session", log)
        self.assertIn("Permission denied", log)

    def log(self, profile):
        try:
            with open(os.path.join(profile.portable_dir, "vireon.log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


class DisplayLostTest(unittest.TestCase):
    """The X server going away while a book plays: the same saves as File > Exit."""

    def setUp(self):
        if not shutil.which("Xvfb"):
            self.skipTest("Xvfb is not installed")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-nolisten", "tcp",
                                      "-screen", "0", "800x600x24"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        self.addCleanup(self.stop_xvfb)

    def stop_xvfb(self):
        if self.xvfb.poll() is None:
            self.xvfb.kill()
            self.xvfb.wait()

    def test_the_session_is_saved_when_the_display_goes_away(self):
        profile = vireon_run.Profile(
            self, "[Playback]\nRememberState=1\nRememberPosMinutes=1\nVolume=40\n")
        book = vireon_run.make_tone(profile.path("book.flac"), 440, 90)
        # The real X11 platform, on this test's own server.
        player = profile.launch(book, env={"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb",
                                           "WAYLAND_DISPLAY": None})
        player.wait_sound(1.5)
        self.stop_xvfb()
        code = player.wait_exit()
        stderr = player.stderr()
        self.assertNotIn("terminate called", stderr)
        self.assertGreaterEqual(code, 0, "ended by signal %d; stderr:\n%s" % (-code, stderr))
        saved = read_ini(os.path.join(profile.portable_dir, "Vireon.ini"))
        self.assertEqual(saved["Playlist"]["Track0"], book)
        self.assertEqual(saved["State"]["LastFile"], book)
        self.assertGreater(float(saved["State"]["LastPosition"]), 1.0)
        self.assertIn("VolumeStep", saved["Playback"], "the settings were saved")
        with sqlite3.connect(os.path.join(profile.portable_dir, "Vireon.db")) as db:
            rows = db.execute("SELECT position FROM file_positions WHERE path = ?", (book,)).fetchall()
        self.assertEqual(len(rows), 1, "the resume position is stored")
        self.assertGreater(rows[0][0], 1.0)


if __name__ == "__main__":
    vireon_run.main()
