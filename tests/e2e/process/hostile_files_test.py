"""Paths that are not files (FIFOs, devices, a terminal) named as media or as playlists, on the
command line and handed to a running instance: each fails at once, the window goes on to the
next item and answers, and SIGTERM ends the program normally. A path with a line break survives
the saved queue."""

import os
import unittest

import vireon_run
from raw_audio import tone_runs
from vireon_run import TRACK_CHANGE


def hostile_paths(profile, prefix):
    """FIFOs and links to devices, named as media files and as playlists."""
    paths = []
    for name in ("pipe.mp3", "pipe.mid", "pipe.m3u"):
        path = profile.path(prefix + name)
        os.mkfifo(path)
        paths.append(path)
    for target, name in (("/dev/zero", "zero.mp3"), ("/dev/zero", "zero.m3u"),
                         ("/dev/urandom", "noise.pls"), ("/dev/urandom", "noise.mid"),
                         ("/dev/tty", "tty.mp3")):
        path = profile.path(prefix + name)
        os.symlink(target, path)
        paths.append(path)
    return paths


class HostileFilesTest(unittest.TestCase):
    def test_fifos_and_devices_on_the_command_line_are_skipped_and_the_next_file_plays(self):
        profile = vireon_run.Profile(self, TRACK_CHANGE)
        good = vireon_run.make_tone(profile.path("good.flac"), 440, 1.5)
        player = profile.launch(*hostile_paths(profile, ""), good)
        spoken = player.wait_spoken("good.flac")
        self.assertEqual(spoken, ["good.flac"])
        player.wait_sound(1.3)
        self.assertEqual(player.stop(), 0)

    def test_fifos_and_devices_handed_to_the_running_instance_do_not_stop_it(self):
        profile = vireon_run.Profile(self, TRACK_CHANGE)
        long_tone = vireon_run.make_tone(profile.path("long_440.flac"), 440, 60)
        handed = vireon_run.make_tone(profile.path("handed_880.flac"), 880, 30)
        running = profile.launch_running_instance(long_tone)
        later = profile.launch(*hostile_paths(profile, "handed_"), handed)
        self.assertEqual(later.wait_exit(), 0, later.stderr())
        self.assertFalse(later.started_window())
        running.wait_spoken("handed_880.flac")
        running.wait_tone(880, 1.3, [440, 880])
        # And a playlist alone that is a FIFO: nothing to play, the running item goes on.
        fifo = profile.path("alone.m3u")
        os.mkfifo(fifo)
        heard = running.audio().sound_seconds()
        self.assertEqual(profile.launch(fifo).wait_exit(), 0)
        running.wait_sound(heard + 0.5)
        self.assertEqual(running.stop(), 0)

    def test_a_path_with_a_line_break_is_saved_and_restored_intact(self):
        profile = vireon_run.Profile(self, "[Playback]\nRememberState=1\n")
        tone = vireon_run.make_tone(profile.path("new\nline.flac"), 880, 30)
        # A file whose name differs only by the line break: the one a lossy save would name.
        vireon_run.make_tone(profile.path("new line.flac"), 440, 30)
        first = profile.launch(tone, name="first")
        first.wait_sound(0.5)
        self.assertEqual(first.stop(), 0)
        with open(os.path.join(profile.portable_dir, "Vireon.ini"), encoding="utf-8") as f:
            ini = f.read()
        stored = "file://" + profile.path("new%0Aline.flac")
        self.assertIn("Track0=" + stored + "\n", ini.replace("\r\n", "\n"))
        self.assertIn("LastFile=" + stored, ini)

        second = profile.launch(name="second")
        second.wait_sound(1.0)
        runs = tone_runs(second.audio().tone_blocks([440, 880]))
        self.assertEqual([tone for tone, _ in runs], [880], runs)
        self.assertEqual(second.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
