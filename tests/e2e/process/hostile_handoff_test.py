"""The single-instance socket against other users and malformed hand-offs: it lives only in a
folder this user alone can enter, a listener of another user is never handed anything, and
frames of unknown kinds, paths with NUL bytes, half frames and floods of connections are
refused and logged while the running instance plays on."""

import os
import socket
import struct
import subprocess
import sys
import time
import unittest

import vireon_run
from raw_audio import tone_runs
from vireon_run import SOCKET_NAME, TRACK_CHANGE

NOBODY = 65534
FRAME_TIMEOUT = 3.0   # the receiver's time-out for an incomplete frame
MAX_CONNECTIONS = 8   # connections the receiver serves at once


def frame(kind, path):
    return bytes([kind]) + struct.pack(">I", len(path)) + path


# A listener of another user: binds the instance socket and holds the instance lock as root
# in the given folder, then becomes `nobody` before listening (a socket's peer credentials are
# those of the listen() call), and reports every connection with the bytes it received.
FOREIGN_LISTENER = r"""
import fcntl, os, socket, sys
folder, uid = sys.argv[1], int(sys.argv[2])
lock = os.open(os.path.join(folder, "VireonSingleInstance.lock"), os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
path = os.path.join(folder, "VireonSingleInstance")
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
os.chmod(path, 0o777)
os.setgroups([])
os.setgid(uid)
os.setuid(uid)
server.listen(8)
print("ready", flush=True)
while True:
    conn, _ = server.accept()
    conn.settimeout(5)
    data = b""
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    print("received %d" % len(data), flush=True)
    conn.close()
"""


class HostileHandoffTest(unittest.TestCase):
    def start(self, settings=TRACK_CHANGE):
        self.profile = vireon_run.Profile(self, settings)
        self.long_tone = vireon_run.make_tone(self.profile.path("long_440.flac"), 440, 60)
        self.new_tone = vireon_run.make_tone(self.profile.path("handed_880.flac"), 880, 1.5)

    def connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(os.path.join(self.profile.portable_dir, SOCKET_NAME))
        self.addCleanup(s.close)
        return s

    def closed_by_peer(self, s, timeout):
        """Reads until the receiver closes the connection; returns what it sent."""
        s.settimeout(timeout)
        data = b""
        while True:
            try:
                chunk = s.recv(16)
            except (ConnectionResetError, BrokenPipeError):
                return data
            if not chunk:
                return data
            data += chunk

    def test_a_socket_folder_others_can_enter_or_of_another_user_is_not_used(self):
        cases = [("others can enter", lambda d: os.chmod(d, 0o755))]
        if os.geteuid() == 0:  # only root can make a folder of another user
            cases.append(("of another user", lambda d: (os.chown(d, NOBODY, NOBODY), os.chmod(d, 0o700))))
        for what, spoil in cases:
            with self.subTest(what):
                self.start()
                spoil(self.profile.portable_dir)
                running = self.profile.launch(self.long_tone, name="first")
                running.wait_sound(0.5)
                self.profile.wait_logged("Running alone: %s is not a folder only this user can enter"
                                         % self.profile.portable_dir)
                self.assertFalse(self.profile.socket_exists())
                second = self.profile.launch(self.new_tone, name="second")
                second.wait_sound(0.5)  # a window of its own: nothing was handed over
                self.assertEqual(second.stop(), 0)
                self.assertEqual(running.stop(), 0)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run a listener as another user")
    def test_a_listener_of_another_user_is_handed_nothing(self):
        self.start()
        listener = subprocess.Popen(
            [sys.executable, "-c", FOREIGN_LISTENER, self.profile.portable_dir, str(NOBODY)],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(listener.stdout.close)
        self.addCleanup(listener.wait)
        self.addCleanup(listener.kill)
        self.assertEqual(listener.stdout.readline().strip(), "ready")

        launch = self.profile.launch(self.new_tone)
        launch.wait_spoken("handed_880.flac")  # it became an instance of its own
        launch.wait_sound(1.0)
        self.profile.wait_logged("Not handing over: the instance socket %s belongs to user %d"
                                 % (os.path.join(self.profile.portable_dir, SOCKET_NAME), NOBODY))
        self.assertEqual(launch.stop(), 0)
        listener.kill()
        received = [line.strip() for line in listener.stdout.read().splitlines()]
        self.assertTrue(all(line == "received 0" for line in received), received)

    def test_malformed_frames_are_refused_and_the_instance_plays_on(self):
        self.start()
        running = self.profile.launch_running_instance(self.long_tone)
        good = self.new_tone.encode()
        cases = [
            (frame(0, good), "an unknown kind (kind 0)"),
            (frame(7, good), "an unknown kind (kind 7)"),
            (frame(200, good), "an unknown kind (kind 200)"),
            (frame(255, good), "an unknown kind (kind 255)"),
            (frame(1, good + b"\0/etc/passwd"), "a path with a NUL byte (kind 1)"),
            (frame(2, b"\0" + good), "a path with a NUL byte (kind 2)"),
            (frame(1, b""), "an open request without a path (kind 1)"),
            (frame(3, good), "an activation request with a path (kind 3)"),
            (bytes([1]) + struct.pack(">I", 1 << 30), "a path of 1073741824 bytes"),
        ]
        for data, refusal in cases:
            with self.subTest(refusal=refusal):
                s = self.connect()
                s.sendall(data)
                self.assertEqual(self.closed_by_peer(s, vireon_run.EVENT_TIMEOUT), b"")
                log = self.profile.wait_logged("Hand-off refused: " + refusal)
                self.assertEqual(log.count("Hand-off refused: " + refusal), 1)
        heard = running.audio().sound_seconds()
        running.wait_sound(heard + 0.5)
        self.assertEqual([tone for tone, _ in tone_runs(running.audio().tone_blocks([440, 880]))], [440])

        # A well-formed hand-off still works.
        later = self.profile.launch(self.new_tone)
        self.assertEqual(later.wait_exit(), 0, later.stderr())
        running.wait_spoken("handed_880.flac")
        self.assertEqual(running.stop(), 0)

    def test_half_frames_time_out_and_connections_are_capped(self):
        self.start()
        running = self.profile.launch_running_instance(self.long_tone)
        pid = running.process.pid
        descriptors = lambda: len(os.listdir("/proc/%d/fd" % pid))

        half = self.connect()
        half.sendall(frame(1, self.new_tone.encode())[:3])
        started = time.monotonic()
        self.assertEqual(self.closed_by_peer(half, vireon_run.EVENT_TIMEOUT), b"")
        self.assertGreaterEqual(time.monotonic() - started, FRAME_TIMEOUT * 0.9)
        self.profile.wait_logged("Hand-off refused: a frame left incomplete for 3000 ms")

        before = descriptors()
        flood = [self.connect() for _ in range(200)]
        self.profile.wait_logged("Hand-off refused: more than %d connections at once" % MAX_CONNECTIONS)
        # Past the first few, every connection is closed at once: the descriptors stay few.
        vireon_run.wait_until(lambda: descriptors() <= before + MAX_CONNECTIONS + 4,
                              vireon_run.EVENT_TIMEOUT, "the refused connections to be closed")
        for s in flood:
            s.close()
        self.profile.wait_logged("more connections over the limit of %d" % MAX_CONNECTIONS)
        self.assertEqual(self.profile.log_text().count("more than %d connections at once" % MAX_CONNECTIONS), 1)

        later = self.profile.launch(self.new_tone)
        self.assertEqual(later.wait_exit(), 0, later.stderr())
        running.wait_spoken("handed_880.flac")
        self.assertEqual(running.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
