"""Reading what the program wrote to SDL's disk audio device.

The disk driver writes raw interleaved float32 little-endian stereo at 44100 Hz, paced in real
time, into SDL_DISKAUDIOFILE. RawCapture follows such a file while it grows and answers:
how much of it is sound (counted in 10 ms blocks), and what frequency a stretch of it has
(by zero crossings of the left channel).
"""

import array
import bisect
import itertools
import statistics
import sys

RATE = 44100
CHANNELS = 2
FRAME_BYTES = 4 * CHANNELS
BLOCK_FRAMES = 441  # 10 ms
# Peak level above which a block counts as sound: the test tones (ffmpeg's sine) are at -18 dBFS
# before the volume stage, and digital silence is exactly 0.
SOUND_LEVEL = 1e-3


class RawCapture:
    """A growing raw capture, read incrementally."""

    def __init__(self, path):
        self.path = path
        self.left = array.array("f")  # left channel only: the tones are the same on both
        self.block_peaks = []  # peak of |left| per complete 10 ms block
        self.crossings = []  # rising zero crossings of the left channel, in frames (fractional)
        self._offset = 0

    def update(self):
        """Reads what was appended since the last call (whole frames only)."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return self
        usable = len(data) - len(data) % FRAME_BYTES
        if usable == 0:
            return self
        self._offset += usable
        samples = array.array("f")
        samples.frombytes(data[:usable])
        if sys.byteorder != "little":
            samples.byteswap()
        first_new = len(self.left)
        self.left.extend(samples[0::CHANNELS])
        x = self.left
        for i in range(max(first_new, 1), len(x)):
            a, c = x[i - 1], x[i]
            if a < 0.0 <= c:
                self.crossings.append(i - 1 + (-a) / (c - a))
        done = len(self.block_peaks) * BLOCK_FRAMES
        while done + BLOCK_FRAMES <= len(self.left):
            block = self.left[done:done + BLOCK_FRAMES]
            self.block_peaks.append(max(max(block), -min(block)))
            done += BLOCK_FRAMES
        return self

    def _is_sound(self, frame):
        return self.block_peaks[int(frame) // BLOCK_FRAMES] > SOUND_LEVEL

    def sound_blocks(self):
        return [i for i, peak in enumerate(self.block_peaks) if peak > SOUND_LEVEL]

    def sound_seconds(self):
        """Length of the sound: the non-silent 10 ms blocks, counted."""
        return len(self.sound_blocks()) * BLOCK_FRAMES / RATE

    def quiet_seconds_after_sound(self):
        """Silence written after the last sound block (0 while sound is still arriving,
        None when there was no sound yet)."""
        blocks = self.sound_blocks()
        if not blocks:
            return None
        return (len(self.block_peaks) - 1 - blocks[-1]) * BLOCK_FRAMES / RATE

    def frequency(self, first_block=0, end_block=None):
        """Frequency of the sound in blocks [first_block, end_block), or None when there are
        too few zero crossings. Uses the period between rising crossings inside sound blocks,
        median-filtered, so a gap of silence inside the stretch does not bias the result."""
        end_block = len(self.block_peaks) if end_block is None else end_block
        lo = bisect.bisect_left(self.crossings, first_block * BLOCK_FRAMES)
        hi = bisect.bisect_left(self.crossings, end_block * BLOCK_FRAMES)
        periods = [b - a for a, b in zip(self.crossings[lo:hi], self.crossings[lo + 1:hi])
                   if self._is_sound(a) and self._is_sound(b)]
        if len(periods) < 3:
            return None
        mid = statistics.median(periods)
        steady = [p for p in periods if 0.5 * mid < p < 1.5 * mid]
        return RATE / statistics.fmean(steady)

    def tone_blocks(self, tones, tolerance=0.03):
        """Labels each 10 ms block with the tone of `tones` it carries (within `tolerance`), or
        None: silence or another frequency. A block's frequency is measured over it and its
        two neighbours, so at a change of tone each block goes with its majority."""
        n = len(self.block_peaks)
        labels = []
        for b in range(n):
            label = None
            if self.block_peaks[b] > SOUND_LEVEL:
                f = self.frequency(max(0, b - 1), min(n, b + 2))
                for tone in tones:
                    if f is not None and abs(f - tone) <= tone * tolerance:
                        label = tone
            labels.append(label)
        return labels


def tone_runs(labels):
    """[(tone, seconds)] for the tones of tone_blocks() in order of appearance, silence and
    unknown blocks left out (so a short drop-out does not split a tone)."""
    tones = [label for label in labels if label is not None]
    return [(tone, len(list(group)) * BLOCK_FRAMES / RATE) for tone, group in itertools.groupby(tones)]
