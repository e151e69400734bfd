"""Bad paths and unplayable files on the real program's command line: with two or more queue
items the failures are silent, the program plays what it can, and nothing crashes."""

import os
import random
import shutil
import time
import unittest

import vireon_run
from vireon_run import TRACK_CHANGE


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


class BadInputTest(unittest.TestCase):
    def setUp(self):
        self.profile = vireon_run.Profile(self, TRACK_CHANGE)
        self.good = vireon_run.make_tone(self.profile.path("good.flac"), 440, 1.5)

    def unplayable(self):
        """One of each kind of file that cannot be played, with the name it has."""
        p = self.profile.path
        os.mkdir(p("a folder"))
        with open(self.good, "rb") as f:
            flac_header = f.read(100)
        return [
            write(p("song.mp3"), b"These are the lyrics, not the song.\n" * 20),
            write(p("empty.wav"), b""),
            write(p("noise.ogg"), random.Random(7).randbytes(4096)),
            write(p("header_only.flac"), flac_header),
            p("a folder"),
        ]

    def test_the_good_file_plays_after_missing_and_unplayable_ones(self):
        bad = self.unplayable()
        player = self.profile.launch(bad[0], self.profile.path("missing.flac"), *bad[1:], self.good)
        # The missing file is said first; when the track change follows before the speech
        # thread took the first text, both are one utterance.
        missing = "File not found: " + self.profile.path("missing.flac")
        spoken = vireon_run.wait_until(
            lambda: (any(t.endswith("good.flac") for t in player.spoken()) and player.spoken())
            or player.check_running(), vireon_run.EVENT_TIMEOUT, "good.flac in the speech log")
        player.wait_sound(1.3)
        player.wait_sound_ended(quiet_seconds=1.0)
        self.assertTrue(spoken[-1] in ("good.flac", missing + ", good.flac"), spoken)
        self.assertTrue(spoken[0].startswith(missing), spoken)
        self.assertFalse(any("song.mp3" in t for t in spoken), spoken)
        capture = player.audio()
        self.assertAlmostEqual(capture.frequency(), 440, delta=440 * 0.02)
        self.assertAlmostEqual(capture.sound_seconds(), 1.5, delta=0.15)
        self.assertEqual(player.stop(), 0)

    def test_a_queue_of_unplayable_files_stops_after_ten_attempts(self):
        # Items 0 to 10 cannot be played; the good file is item 11, past the ten attempts.
        text = self.unplayable()[0]
        copies = [shutil.copy(text, self.profile.path("song%02d.mp3" % i)) for i in range(11)]
        player = self.profile.launch(*copies, self.good)
        # The queue is played while the window is created, before hand-offs are accepted.
        vireon_run.wait_until(lambda: self.profile.socket_exists() or player.check_running(),
                              vireon_run.START_TIMEOUT, "the single-instance socket")
        time.sleep(1.0)  # time for sound or speech that should not come
        self.assertEqual(player.audio().sound_seconds(), 0)
        self.assertEqual(player.spoken(), [])
        self.assertEqual(player.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
