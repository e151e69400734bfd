#!/usr/bin/python3
"""YouTube figures of the real program, with the fake tool (tests/support/fake-yt-dlp) in the
place of the self-updated copy, under Xvfb with the AT-SPI bus:

- Enter on a cached result to the first audible sample in the disk device's file, against
  the window's own Play key (X) on the same file, already the queue's entry, in the same run;
- a 5 000-entry playlist address: Enter to "Playlist loaded", against the tool's own run for
  the same address, and the longest time the window took to answer an AT-SPI request (what a
  screen reader asks) meanwhile.

    run_a11y.sh /usr/bin/python3 youtube_figures.py BUILD_DIR
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import a11y  # noqa: E402

FAKE_TOOL = os.path.join(ROOT, "tests", "support", "fake-yt-dlp")
REPEATS = 9
TONE_SECONDS = 0.6
PLAYLIST_SIZE = 5000
PLAYLIST_URL = "https://www.youtube.com/playlist?list=PLbench"


def first_sound_ms(raw_path, offset, sent, timeout=10.0):
    """Milliseconds from `sent` until the disk device has written a non-silent sample past
    byte `offset` of its file."""
    checked = offset - offset % 4
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(raw_path, "rb") as f:
            f.seek(checked)
            data = f.read()
        usable = len(data) - len(data) % 4
        for i in range(0, usable, 4):
            if abs(struct.unpack_from("<f", data, i)[0]) > 1e-3:
                return (time.monotonic() - sent) * 1000.0
        checked += usable
        time.sleep(0.0005)
    raise TimeoutError("no sound")


def measure_first_sound(keys, raw_path, keysym):
    """Presses `keysym` REPEATS times, each after the short tone before it has ended; the
    median and the largest latency to the first sound."""
    latencies = []
    for _ in range(REPEATS):
        time.sleep(TONE_SECONDS + 1.0)
        offset = os.path.getsize(raw_path)
        sent = keys.press(keysym)
        latencies.append(first_sound_ms(raw_path, offset, sent))
    return statistics.median(latencies), max(latencies)


def tool_seconds(env):
    """Wall time of the fake tool alone listing the playlist, best of three."""
    best = None
    for _ in range(3):
        t0 = time.monotonic()
        subprocess.run([FAKE_TOOL, "--flat-playlist", "--dump-json", PLAYLIST_URL], env=env,
                       stdout=subprocess.DEVNULL, check=True)
        t = time.monotonic() - t0
        best = t if best is None else min(best, t)
    return best * 1000.0


def list_playlist(keys, speech_log, app):
    """Enter on the playlist address: ms to "Playlist loaded", and the longest AT-SPI answer
    (ms) while the list was loading."""
    before = len(a11y.read_speech_log(speech_log))
    window = app.getChildAtIndex(0)
    sent = keys.press("Return")
    longest = 0.0
    while True:
        t0 = time.monotonic()
        window.queryComponent().getExtents(0)
        longest = max(longest, (time.monotonic() - t0) * 1000.0)
        said = [e[2] for e in a11y.read_speech_log(speech_log)[before:]]
        if "Playlist loaded" in said:
            return (time.monotonic() - sent) * 1000.0, longest
        if time.monotonic() - sent > 60:
            raise TimeoutError(f"the playlist was not loaded (spoken: {said})")
        time.sleep(0.002)


def main(build):
    program = os.path.abspath(os.path.join(build, "vireon"))
    with tempfile.TemporaryDirectory() as tmp:
        cache = os.path.join(tmp, "cache")
        os.makedirs(os.path.join(cache, "YouTubeCache"))
        shutil.copy(FAKE_TOOL, os.path.join(cache, "yt-dlp"))
        cached = os.path.join(cache, "YouTubeCache", "yt-vid00000000.m4a")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"sine=frequency=440:duration={TONE_SECONDS}", "-ac", "2", "-c:a", "aac", "-f", "mp4",
                        cached], check=True, timeout=60)
        open(os.path.join(cache, "YouTubeCache", "yt-vid00000000.v2"), "w").close()
        with open(os.path.join(tmp, "Vireon.ini"), "w", encoding="utf-8") as f:
            f.write("[General]\nLanguage=en\n")
        speech_log = os.path.join(tmp, "speech.log")
        raw = os.path.join(tmp, "out.raw")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log,
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw, FAKE_YTDLP_RESULTS="50",
                   FAKE_YTDLP_PLAYLIST_SIZE=str(PLAYLIST_SIZE))
        env.pop("SDL_DISKAUDIODELAY", None)
        proc = subprocess.Popen([program], env=env, cwd=tmp)
        keys = a11y.FakeKeys()
        try:
            app = a11y.wait_for_app("Vireon")
            a11y.send_keys("^Vireon", "ctrl+y")
            a11y.window_id("^YouTube$")
            time.sleep(0.5)
            a11y._xdotool("type", "--delay", "20", "cats")
            keys.press("Return")
            a11y.wait_for_speech(speech_log, "50 results")
            keys.press("Tab")  # to the results, the first one selected
            time.sleep(0.3)
            ours = measure_first_sound(keys, raw, "Return")
            said = [e[2] for e in a11y.read_speech_log(speech_log)]
            if said.count("Playing from cache") != REPEATS:
                raise RuntimeError(f"expected {REPEATS} plays from the cache, heard {said}")
            keys.press("Escape")  # the dialog closes; the keyboard is back in the main window
            time.sleep(0.5)
            reference = measure_first_sound(keys, raw, "x")

            a11y.send_keys("^Vireon", "ctrl+y")
            time.sleep(0.5)
            a11y._xdotool("type", "--delay", "5", PLAYLIST_URL)
            time.sleep(0.3)
            listed, stall = list_playlist(keys, speech_log, app)
            tool = tool_seconds(env)
        finally:
            keys.close()
            a11y.stop_program(proc)
    print(f"{'YouTube (ms)':52} {'median':>8} {'worst':>8}")
    print(f"{'Enter on a cached result to first sound (limit 100)':52} {ours[0]:8.1f} {ours[1]:8.1f}")
    print(f"{'reference: the window Play key, same file':52} {reference[0]:8.1f} {reference[1]:8.1f}")
    print(f"{'5 000-entry playlist: Enter to listed (limit 300)':52} {listed:8.1f}")
    print(f"{'reference: the tool alone, same address':52} {tool:8.1f}")
    print(f"{'longest AT-SPI answer while listing (limit 50)':52} {stall:8.1f}")
    return 0


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
