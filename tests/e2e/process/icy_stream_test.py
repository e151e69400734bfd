"""The real program plays an internet radio stream from a local ICY server, and the stream's
title changes reach the main window (spoken with TrackChange on)."""

import unittest

import vireon_run
from icy_server import IcyServer
from vireon_run import TRACK_CHANGE

BIT_RATE = 64000
BYTE_RATE = BIT_RATE // 8
METAINT = BYTE_RATE // 2  # a metadata block every half second of audio
# Like a radio server, the first burst is several seconds of audio, so the player's network
# pre-buffer fills at once and playback starts without waiting for real-time data.
BURST_SECONDS = 6
# Block 1 lies in the burst, so the first title is known while the stream opens; block 16
# (8 s of audio in) arrives in real time, about 2 s after playback started.
TITLES = {1: "First Song", 16: "Second Song"}


class IcyStreamTest(unittest.TestCase):
    def station(self, profile, url):
        """A playlist naming the stream: the command line takes existing paths only, and a
        playlist file's entries (URLs included) go into the queue."""
        path = profile.path("station.m3u")
        with open(path, "w", encoding="utf-8") as f:
            f.write("#EXTM3U\n#EXTINF:-1,Test Radio\n%s\n" % url)
        return path

    def make_mp3(self, profile, seconds):
        path = vireon_run.make_tone(
            profile.path("radio.mp3"), 440, seconds,
            ["-c:a", "libmp3lame", "-b:a", "%dk" % (BIT_RATE // 1000), "-write_xing", "0", "-id3v2_version", "0"])
        with open(path, "rb") as f:
            return f.read()

    def test_a_stream_plays_and_its_title_change_is_announced(self):
        profile = vireon_run.Profile(self, TRACK_CHANGE)
        with IcyServer(self.make_mp3(profile, 60), BYTE_RATE, METAINT, TITLES, BURST_SECONDS) as server:
            player = profile.launch(self.station(profile, server.url()))
            spoken = player.wait_spoken("Second Song")
            self.assertIn("First Song", spoken)
            self.assertLess(spoken.index("First Song"), spoken.index("Second Song"), spoken)
            self.assertEqual(spoken.count("Second Song"), 1, spoken)
            player.wait_sound(1.0)
            self.assertAlmostEqual(player.audio().frequency(), 440, delta=440 * 0.02)
            self.assertEqual(player.stop(), 0)

    def test_a_stream_the_server_closes_plays_to_its_end_and_the_program_stays(self):
        profile = vireon_run.Profile(self)
        with IcyServer(self.make_mp3(profile, 3), BYTE_RATE, METAINT, TITLES, BURST_SECONDS) as server:
            player = profile.launch(self.station(profile, server.url()))
            player.wait_sound_ended(quiet_seconds=1.0)
            self.assertAlmostEqual(player.audio().sound_seconds(), 3.0, delta=0.3)
            self.assertEqual(player.stop(), 0)


if __name__ == "__main__":
    vireon_run.main()
