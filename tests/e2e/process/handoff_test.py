"""Later launches of the real program hand over to the running instance (same portable folder,
so the same single-instance socket) and exit 0 without a window of their own, unless several
instances are allowed and the launch has no files."""

import unittest

import vireon_run
from raw_audio import tone_runs
from vireon_run import TRACK_CHANGE

# Long enough to be still playing through every hand-off of a test.
RUNNING_SECONDS = 60


class HandoffTest(unittest.TestCase):
    def setUp(self):
        self.profile = None

    def start(self, settings):
        self.profile = vireon_run.Profile(self, settings)
        self.long_tone = vireon_run.make_tone(self.profile.path("long_440.flac"), 440, RUNNING_SECONDS)
        self.new_tone = vireon_run.make_tone(self.profile.path("handed_880.flac"), 880, 1.5)
        return self.profile.launch_running_instance(self.long_tone)

    def assert_handed_over(self, later):
        self.assertEqual(later.wait_exit(), 0, later.stderr())
        self.assertFalse(later.started_window(), "the later launch opened audio or speech itself")

    def test_a_later_launch_with_a_file_hands_it_over_and_the_running_instance_plays_it(self):
        running = self.start(TRACK_CHANGE)
        self.assert_handed_over(self.profile.launch(self.new_tone))
        running.wait_spoken("handed_880.flac")
        running.wait_tone(880, 1.3, [440, 880])
        running.wait_sound_ended(quiet_seconds=0.5)
        # The handed-over file replaced the queue: the long tone stopped where 880 Hz began.
        runs = tone_runs(running.audio().tone_blocks([440, 880]))
        self.assertEqual([tone for tone, _ in runs], [440, 880], runs)
        self.assertAlmostEqual(runs[1][1], 1.5, delta=0.15, msg=runs)
        self.assertEqual(running.stop(), 0)

    def test_a_later_launch_without_files_only_activates_the_running_instance(self):
        running = self.start(TRACK_CHANGE)
        spoken_before = running.spoken()
        # A path that does not exist does not count as a file.
        for args in [(), (self.profile.path("missing.flac"),)]:
            with self.subTest(args=args):
                self.assert_handed_over(self.profile.launch(*args))
        heard = running.audio().sound_seconds()
        running.wait_sound(heard + 0.3)
        capture = running.audio()
        self.assertEqual(running.spoken(), spoken_before)
        self.assertEqual([tone for tone, _ in tone_runs(capture.tone_blocks([440, 880]))], [440])
        self.assertEqual(running.stop(), 0)

    def test_with_multiple_instances_allowed_only_a_launch_without_files_starts_another(self):
        running = self.start(TRACK_CHANGE + "[Playback]\nAllowMultipleInstances=1\n")
        second = self.profile.launch(name="second")
        vireon_run.wait_until(lambda: second.started_window() or second.check_running(),
                              vireon_run.START_TIMEOUT, "the second instance's window")
        # A launch with a file still goes to the instance that owns the socket.
        self.assert_handed_over(self.profile.launch(self.new_tone))
        running.wait_spoken("handed_880.flac")
        self.assertNotIn("handed_880.flac", second.spoken())
        self.assertEqual(second.stop(), 0)
        self.assertEqual(running.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
