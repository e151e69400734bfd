"""Closing the program while its speech connection waits on a server that accepted it and never
answers: the program closes promptly with its session saved, leaving that thread behind
instead of hanging or crashing on the way out. (A stream server that never answers is the
exit paths test's; keyring calls left behind are checked in the owned-threads unit test.)"""

import configparser
import os
import signal
import socket
import threading
import time
import unittest

import vireon_run
from exit_paths_test import SilentServer
from vireon_run import wait_until

# What "closes at once" allows on a loaded machine; the program itself needs about a second.
PROMPT_EXIT = 10.0


class SilentUnixServer(SilentServer):
    """SilentServer on a Unix socket."""

    def __init__(self, test, path):  # pylint: disable=super-init-not-called
        self.path = path
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.bind(path)
        self.sock.listen(16)
        self.connections = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()
        test.addCleanup(self.close)


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str.lower
    with open(path, encoding="utf-8") as f:
        parser.read_string(f.read())
    return parser


class StuckPeersTest(unittest.TestCase):
    def test_closing_while_the_speech_server_never_answers(self):
        profile = vireon_run.Profile(self, "[Playback]\nRememberState=1\nVolume=40\n[Speech]\nTrackChange=1\n")
        server = SilentUnixServer(self, profile.path("speech.sock"))
        tone = vireon_run.make_tone(profile.path("tone.flac"), 440, 30)
        player = profile.launch(tone, env={"VIREON_SPEECH": None, "SPEECHD_ADDRESS": "unix_socket:" + server.path})
        wait_until(lambda: server.connections or player.check_running(), vireon_run.START_TIMEOUT,
                   "the program to connect to the speech server")
        player.wait_sound(0.5)
        start = time.monotonic()
        player.process.send_signal(signal.SIGTERM)
        code = player.wait_exit(PROMPT_EXIT)
        stderr = player.stderr()
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("terminate called", stderr)
        self.assertIn("speech connection thread did not end in time", stderr)
        saved = read_ini(os.path.join(profile.portable_dir, "Vireon.ini"))
        self.assertEqual(saved["Playback"]["Volume"], "40")
        self.assertIn("VolumeStep", saved["Playback"], "the settings were saved")
        self.assertEqual(saved["Playlist"]["Track0"], tone)
        print("closed in %.2f s" % (time.monotonic() - start))


if __name__ == "__main__":
    vireon_run.main()
