"""The real program plays files given on its command line into SDL's disk device, and moves on
to the next queue item when one ends."""

import os
import unittest

import vireon_run
from raw_audio import tone_runs
from vireon_run import TRACK_CHANGE


class PlaybackTest(unittest.TestCase):
    def test_a_file_on_the_command_line_plays_once_at_its_frequency_and_length(self):
        profile = vireon_run.Profile(self)
        tone = vireon_run.make_tone(profile.path("tone.flac"), 440, 1.5)
        player = profile.launch(tone)
        player.wait_sound(1.3)
        player.wait_sound_ended(quiet_seconds=1.0)
        capture = player.audio()
        self.assertAlmostEqual(capture.frequency(), 440, delta=440 * 0.02)
        self.assertAlmostEqual(capture.sound_seconds(), 1.5, delta=0.15)
        self.assertEqual(player.stop(), 0)

    def test_the_end_of_an_item_plays_the_next_one(self):
        # The end of the first item reaches the window as the "next" command: the second item
        # is announced and its sound follows the first.
        profile = vireon_run.Profile(self, TRACK_CHANGE)
        first = vireon_run.make_tone(profile.path("first_440.flac"), 440, 1.5)
        second = vireon_run.make_tone(profile.path("second_880.flac"), 880, 1.5)
        player = profile.launch(first, second)
        spoken = player.wait_spoken("second_880.flac")
        self.assertEqual(spoken[:2], ["first_440.flac", "second_880.flac"])
        player.wait_tone(880, 1.3, [440, 880])
        player.wait_sound_ended(quiet_seconds=1.0)
        runs = tone_runs(player.audio().tone_blocks([440, 880]))
        self.assertEqual([tone for tone, _ in runs], [440, 880], runs)
        for tone, seconds in runs:
            self.assertAlmostEqual(seconds, 1.5, delta=0.15, msg="%d Hz" % tone)
        self.assertEqual(player.stop(), 0)

    def test_command_line_paths_are_kept_absolute_and_missing_ones_are_said(self):
        # Launched from the folder that holds the file, which is named without a folder: the
        # recent files and the saved queue must still find it from anywhere else. A name that
        # does not exist is said, not dropped in silence.
        profile = vireon_run.Profile(self, "[Playback]\nRememberState=1\n")
        tone = os.path.realpath(vireon_run.make_tone(profile.path("tone.flac"), 440, 1.0))
        player = profile.launch("gone.flac", "tone.flac")
        player.wait_spoken("File not found: gone.flac")
        player.wait_sound(0.5)
        self.assertEqual(player.stop(), 0)
        with open(os.path.join(profile.portable_dir, "Vireon.ini"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertIn("File0=" + tone, lines)
        self.assertIn("Track0=" + tone, lines)
        self.assertFalse([line for line in lines if "gone.flac" in line], lines)


if __name__ == "__main__":
    vireon_run.main()
