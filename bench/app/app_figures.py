#!/usr/bin/python3
"""Whole-program figures: time from launch to the first audible sample, CPU use and resident
memory while a FLAC plays at normal speed. The reference is ffplay (the same SDL output, the
same disk driver) measured in the same run on the same file, the runs of both taking turns.
Two more launches measure only their first sound, against the program's own with one file:
1 000 files on the command line, and one file while the settings file holds a 30 000-entry
saved queue.

    app_figures.py BUILD_DIR
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


def first_sound_ms(raw_path, started, timeout=10.0):
    """Milliseconds from `started` until the disk device has written a non-silent sample."""
    deadline = time.monotonic() + timeout
    checked = 0
    while time.monotonic() < deadline:
        try:
            with open(raw_path, "rb") as f:
                f.seek(checked)
                data = f.read()
        except FileNotFoundError:
            data = b""
        usable = len(data) - len(data) % 4
        for i in range(0, usable, 4):
            if abs(struct.unpack_from("<f", data, i)[0]) > 1e-3:
                return (time.monotonic() - started) * 1000.0
        checked += usable
        time.sleep(0.002)
    return float("nan")


def cpu_seconds(pid):
    """CPU time of the process so far: its threads' run time in nanoseconds from schedstat (the
    clock ticks of /proc/PID/stat count a 10 s window of a quiet player in a handful of ticks),
    plus the ticks of threads that have already ended."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / CLK_TCK
    running = 0.0
    live_ticks = 0.0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    running += int(f.read().split()[0]) / 1e9
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    t = f.read().rsplit(")", 1)[1].split()
                live_ticks += (int(t[11]) + int(t[12])) / CLK_TCK
            except (FileNotFoundError, ProcessLookupError):
                pass
    except FileNotFoundError:
        return ticks
    return running + max(0.0, ticks - live_ticks)


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def measure(cmd, env, raw_path, seconds=10.0):
    """First sound (ms), CPU % of a core and RSS (MB) while playing, CPU ms spent up to the first
    sound (steadier than the wall time on a loaded machine). With seconds=0, only the first
    sound and the CPU ms to it."""
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        latency = first_sound_ms(raw_path, started)
        start_cpu = cpu_seconds(proc.pid) * 1000.0
        if seconds <= 0:
            return latency, start_cpu
        time.sleep(1.0)  # past start-up work
        cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        cpu1, t1 = cpu_seconds(proc.pid), time.monotonic()
        rss = rss_mb(proc.pid)
        return latency, 100.0 * (cpu1 - cpu0) / (t1 - t0), rss, start_cpu
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()


def write_saved_queue(ini_path, first, folder, entries):
    """A settings file whose saved queue holds `entries` paths, `first` among them."""
    with open(ini_path, "w") as f:
        f.write(f"[State]\nTrackCount={entries}\nCurrentTrack=0\nLastFile={first}\nLastPosition=0\n[Playlist]\n")
        f.write(f"Track0={first}\n")
        for i in range(1, entries):
            f.write(f"Track{i}={folder}/track {i:05d}.flac\n")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="vireon-bench-")
    try:
        flac = os.path.join(work, "music.flac")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=60", "-ac", "2", flac], check=True)
        # 999 more files behind the first one on the command line (links to the same file).
        many = os.path.join(work, "many")
        os.makedirs(many)
        more = []
        for i in range(1, 1000):
            more.append(os.path.join(many, f"track {i:04d}.flac"))
            os.link(flac, more[-1])
        base = dict(os.environ, SDL_AUDIODRIVER="disk", QT_QPA_PLATFORM="offscreen", VIREON_SPEECH="none",
                    VIREON_URL_GITHUB_API="http://127.0.0.1:9")  # the start-up update check stays offline
        base.pop("SDL_DISKAUDIODELAY", None)
        vireon = os.path.join(build, "vireon")
        full = {"vireon": [vireon, flac],
                "ffplay": ["ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", flac]}
        launch = {"1 000 files": [vireon, flac] + more, "30 000 queue": [vireon, flac]}
        results = {name: [] for name in list(full) + list(launch)}
        for i in range(3):
            for name, cmd in list(full.items()) + list(launch.items()):
                folder = os.path.join(work, f"{name.replace(' ', '_')}{i}")
                os.makedirs(folder)
                raw = os.path.join(folder, "out.raw")
                env = dict(base, SDL_DISKAUDIOFILE=raw, VIREON_PORTABLE_DIR=folder)
                if name == "30 000 queue":
                    write_saved_queue(os.path.join(folder, "Vireon.ini"), flac, many, 30000)
                results[name].append(measure(cmd, env, raw, 10.0 if name in full else 0))
        rows = {}
        for name, runs in results.items():
            runs.sort()
            rows[name] = runs[1]  # the median by latency
        print(f"{'program':14} {'first sound ms':>15} {'CPU ms to it':>13} {'CPU % of a core':>16} {'RSS MB':>8}")
        one = rows["vireon"]
        for name, row in rows.items():
            if len(row) == 4:
                print(f"{name:14} {row[0]:15.0f} {row[3]:13.0f} {row[1]:16.2f} {row[2]:8.1f}")
            else:
                print(f"{name:14} {row[0]:15.0f} {row[1]:13.0f} {'':>16} {'':>8}   "
                      f"({row[0] - one[0]:+.0f} ms, {row[1] - one[3]:+.0f} CPU ms against one file)")
        (vl, vc, vr, vs), (fl, fc, fr, fs) = rows["vireon"], rows["ffplay"]
        print(f"ratio vireon/ffplay: first sound {vl / fl:.2f}x (CPU to it {vs / fs:.2f}x), "
              f"CPU {vc / fc if fc else float('nan'):.2f}x, RSS {vr / fr:.2f}x")
    finally:
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    main()
