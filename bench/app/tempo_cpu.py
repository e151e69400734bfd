#!/usr/bin/python3
"""CPU share of one core while the whole program plays a stereo file at tempo +50 with each
tempo algorithm (0 SoundTouch, 1 Speedy, 2 Signalsmith), on SDL's disk driver paced in real
time, after start-up. Median of three runs each.

    tempo_cpu.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_figures import measure  # noqa: E402

NAMES = {0: "SoundTouch", 1: "Speedy", 2: "Signalsmith"}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="vireon-tempo-cpu-")
    try:
        flac = os.path.join(work, "music.flac")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.2:duration=60,volume=0.5",
                        "-f", "lavfi", "-i", "sine=frequency=330:duration=60",
                        "-filter_complex", "amix=inputs=2", "-ac", "2", "-ar", "44100", flac], check=True)
        base = dict(os.environ, SDL_AUDIODRIVER="disk", QT_QPA_PLATFORM="offscreen", VIREON_SPEECH="none")
        base.pop("SDL_DISKAUDIODELAY", None)
        print(f"{'algorithm at +50':18} {'CPU % of a core':>16}")
        for kind, name in NAMES.items():
            runs = []
            for i in range(3):
                portable = os.path.join(work, f"{kind}-{i}")
                os.makedirs(portable, exist_ok=True)
                with open(os.path.join(portable, "Vireon.ini"), "w") as f:
                    f.write(f"[Advanced]\nTempoAlgorithm={kind}\n[Playback]\nTempo=50\n")
                env = dict(base, SDL_DISKAUDIOFILE=os.path.join(portable, "out.raw"), VIREON_PORTABLE_DIR=portable)
                runs.append(measure([os.path.join(build, "vireon"), flac], env, env["SDL_DISKAUDIOFILE"])[1])
            runs.sort()
            print(f"{name:18} {runs[1]:16.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
