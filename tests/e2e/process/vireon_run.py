"""Running the real vireon program as a separate, headless process in end-to-end tests.

Each launch gets Qt's offscreen platform, SDL's disk audio driver writing to a file of its own
(paced in real time), and the speech log seam writing to a file of its own. Launches that share
a Profile share its portable folder: Vireon.ini, the database, the log and the single-instance
socket.

Test scripts take the program's path as their first argument:
    /usr/bin/python3 playback_test.py /path/to/vireon [unittest options]
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import raw_audio

PROGRAM = None  # set by main()

POLL_SECONDS = 0.05
# Bounds for waits. The machine may be loaded (two cores shared with builds and other tests),
# so these are far above what an idle machine needs; a passing run never waits them out.
START_TIMEOUT = 30.0
EVENT_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0
SOCKET_NAME = "VireonSingleInstance"
# Settings that have every new track and every stream title change spoken into the log.
TRACK_CHANGE = "[Speech]\nTrackChange=1\n"


def wait_until(condition, timeout, what):
    """Polls `condition` until it returns a true value, which is returned; fails the test with
    `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(POLL_SECONDS)


def make_tone(path, frequency, seconds, extra_args=()):
    """A stereo sine made by the ffmpeg command line (no title tag, so the program announces
    the file name)."""
    subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
         "-i", "sine=frequency=%g:duration=%g" % (frequency, seconds), "-ac", "2",
         *extra_args, path],
        check=True, timeout=120)
    return path


class Launch:
    """One started vireon process with its own audio capture and speech log."""

    def __init__(self, profile, name, args, program=None, env_changes=None, **popen):
        """`program` replaces the program under test; `env_changes` adds to or overrides its
        environment, a value of None removing the variable; `popen` goes to subprocess.Popen
        (user, preexec_fn)."""
        self.profile = profile
        self.name = name
        self.speech_path = os.path.join(profile.root, name + ".speech.txt")
        self.audio_path = os.path.join(profile.root, name + ".raw")
        self.stderr_path = os.path.join(profile.root, name + ".stderr.txt")
        self.capture = raw_audio.RawCapture(self.audio_path)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("VIREON_") and k != "SDL_DISKAUDIODELAY"}
        env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "SDL_AUDIODRIVER": "disk",
            "SDL_DISKAUDIOFILE": self.audio_path,
            "VIREON_PORTABLE_DIR": profile.portable_dir,
            "VIREON_SPEECH": "log:" + self.speech_path,
            # No test reaches a real server: the release checks go to a closed local port.
            "VIREON_URL_GITHUB_API": "http://127.0.0.1:9",
        })
        for key, value in (env_changes or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([program or PROGRAM, *args], env=env, cwd=profile.root,
                                            stdin=subprocess.DEVNULL, stdout=err, stderr=err, **popen)

    # --- what it said -------------------------------------------------------------------------

    def spoken(self):
        """The texts of the speech log so far, in order."""
        try:
            with open(self.speech_path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [line.split("\t", 2)[2] for line in lines if line.count("\t") >= 2]

    def wait_spoken(self, text, timeout=EVENT_TIMEOUT):
        """Waits until `text` is a whole line of the speech log; returns the log's texts."""
        def said():
            spoken = self.spoken()
            return (text in spoken and spoken) or self.check_running()
        try:
            return wait_until(said, timeout, "%r in the speech log of %s" % (text, self.name))
        except AssertionError as e:
            raise AssertionError("%s; it said %r" % (e, self.spoken())) from None

    # --- what it played -----------------------------------------------------------------------

    def audio(self):
        return self.capture.update()

    def wait_sound(self, seconds, timeout=EVENT_TIMEOUT):
        """Waits until at least `seconds` of sound were written."""
        return wait_until(lambda: self.audio().sound_seconds() >= seconds or self.check_running(),
                          timeout, "%.2f s of sound from %s" % (seconds, self.name))

    def wait_tone(self, tone, seconds, tones, timeout=EVENT_TIMEOUT):
        """Waits until the last tone heard (of `tones`) is `tone`, for at least `seconds`."""
        def heard():
            runs = raw_audio.tone_runs(self.audio().tone_blocks(tones))
            return (runs and runs[-1][0] == tone and runs[-1][1] >= seconds) or self.check_running()
        return wait_until(heard, timeout, "%.2f s of %g Hz from %s" % (seconds, tone, self.name))

    def wait_sound_ended(self, quiet_seconds=0.5, timeout=EVENT_TIMEOUT):
        """Waits until sound was written and then `quiet_seconds` of silence after it."""
        def ended():
            quiet = self.audio().quiet_seconds_after_sound()
            return (quiet is not None and quiet >= quiet_seconds) or self.check_running()
        return wait_until(ended, timeout, "the end of the sound from %s" % self.name)

    # --- the process --------------------------------------------------------------------------

    def running(self):
        return self.process.poll() is None

    def check_running(self):
        """Fails when the program has exited (a crash or an early quit). Returns False so it
        can sit in a polled condition."""
        if not self.running():
            raise AssertionError("%s exited early with status %s; stderr:\n%s"
                                 % (self.name, self.process.returncode, self.stderr()))
        return False

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s still running after %.0f s" % (self.name, timeout))

    def stop(self):
        """Asks the program to close (SIGTERM) and returns its exit status."""
        self.check_running()
        self.process.send_signal(signal.SIGTERM)
        return self.wait_exit()

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def started_window(self):
        """True once this launch became a running instance of its own: only such a launch
        opens the audio device and the speech log."""
        return os.path.exists(self.audio_path) or os.path.exists(self.speech_path)


class Profile:
    """A temporary folder holding one portable folder (settings, database, log, instance
    socket) and the capture files of the launches made with it."""

    def __init__(self, test, settings=""):
        self._tmp = tempfile.TemporaryDirectory(prefix="vireon-e2e-")
        test.addCleanup(self._tmp.cleanup)
        self.test = test
        self.root = self._tmp.name
        self.portable_dir = os.path.join(self.root, "portable")
        os.mkdir(self.portable_dir, 0o700)  # the instance socket is used only in a private folder
        with open(os.path.join(self.portable_dir, "Vireon.ini"), "w", encoding="utf-8") as f:
            f.write(settings)
        self._count = 0

    def path(self, name):
        return os.path.join(self.root, name)

    def launch(self, *args, name=None, program=None, env=None, **popen):
        self._count += 1
        launch = Launch(self, name or "launch%d" % self._count, [str(a) for a in args],
                        program=program, env_changes=env, **popen)
        self.test.addCleanup(launch.kill)
        return launch

    def log_text(self):
        """The program's log (shared by the launches of this profile) so far."""
        try:
            with open(os.path.join(self.portable_dir, "vireon.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_logged(self, text, timeout=EVENT_TIMEOUT):
        """Waits until `text` is part of the log; returns the log."""
        return wait_until(lambda: text in self.log_text() and self.log_text(), timeout,
                          "%r in the log" % text)

    def socket_exists(self):
        return os.path.exists(os.path.join(self.portable_dir, SOCKET_NAME))

    def launch_running_instance(self, *args):
        """Starts the instance later launches hand over to, and returns once it accepts
        hand-offs and has played half a second of its first item. Output is paced in real
        time, so its window then exists for more than 300 ms: hand-offs go to the batch that
        replaces the queue, not to the early burst that is appended to it."""
        launch = self.launch(*args, name="running")
        wait_until(lambda: self.socket_exists() or launch.check_running(), START_TIMEOUT,
                   "the single-instance socket")
        launch.wait_sound(0.5)
        return launch


def main():
    """Entry point of a test script: argv[1] is the program, the rest goes to unittest."""
    global PROGRAM
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: %s PATH_TO_VIREON [unittest options]" % sys.argv[0])
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
