"""MIDI through FluidSynth, which the program loads only when a MIDI file is opened: a MIDI file
plays, a program playing other formats never has FluidSynth in its memory, and without the
library a MIDI file is passed over while the program starts and plays the rest."""

import struct
import unittest

import vireon_run


def two_note_midi():
    """C4 for half a second, then E4 for a quarter of a second, on a piano."""
    track = bytes([
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,  # tempo 500000 us per quarter
        0x00, 0xc0, 0x00,                          # piano
        0x00, 0x90, 60, 100,                       # C4 on
        0x60, 0x80, 60, 0,                         # 96 ticks later: off
        0x00, 0xff, 0x51, 0x03, 0x03, 0xd0, 0x90,  # tempo 250000
        0x00, 0x90, 64, 100,                       # E4 on
        0x60, 0x80, 64, 0,                         # off
        0x00, 0xff, 0x2f, 0x00,                    # end of track
    ])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track


def fluidsynth_loaded(launch):
    with open("/proc/%d/maps" % launch.process.pid, encoding="utf-8", errors="replace") as f:
        return "libfluidsynth" in f.read()


class MidiLoadingTest(unittest.TestCase):
    def setUp(self):
        self.profile = vireon_run.Profile(self)
        self.tune = self.profile.path("tune.mid")
        with open(self.tune, "wb") as f:
            f.write(two_note_midi())
        self.tone = vireon_run.make_tone(self.profile.path("tone.flac"), 440, 2.0)

    def test_fluidsynth_is_loaded_when_a_midi_file_plays_and_not_before(self):
        player = self.profile.launch(self.tone)
        player.wait_sound(0.5)
        self.assertFalse(fluidsynth_loaded(player))
        self.assertEqual(player.stop(), 0)

        player = self.profile.launch(self.tune)
        player.wait_sound(0.3)
        self.assertTrue(fluidsynth_loaded(player))
        self.assertEqual(player.stop(), 0)

    def test_without_fluidsynth_the_program_starts_and_plays_the_next_item(self):
        missing = {"VIREON_FLUIDSYNTH_LIBRARY": self.profile.path("libfluidsynth-missing.so.3")}
        player = self.profile.launch(self.tune, self.tone, env=missing)
        player.wait_sound(1.0)
        self.assertIn("FluidSynth could not be loaded", self.profile.log_text())
        self.assertEqual(player.stop(), 0)

        # Alone on the command line, the MIDI file's failure is reported in its box and the
        # program keeps running until it is closed.
        player = self.profile.launch(self.tune, env=missing)
        vireon_run.wait_until(lambda: self.profile.log_text().count("FluidSynth could not be loaded") == 2
                              or player.check_running(), vireon_run.EVENT_TIMEOUT, "the second failed load")
        self.assertTrue(player.running())
        self.assertEqual(player.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
