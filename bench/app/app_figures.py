#!/usr/bin/python3
"""Whole-program figures: time from launch to the first audible sample, CPU use and resident
memory while a FLAC plays at normal speed. The reference is ffplay (the same SDL output, the
same disk driver) measured in the same run on the same file.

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
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def measure(cmd, env, raw_path, seconds=10.0):
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        latency = first_sound_ms(raw_path, started)
        time.sleep(1.0)  # past start-up work
        cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        cpu1, t1 = cpu_seconds(proc.pid), time.monotonic()
        rss = rss_mb(proc.pid)
        return latency, 100.0 * (cpu1 - cpu0) / (t1 - t0), rss
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    work = tempfile.mkdtemp(prefix="vireon-bench-")
    try:
        flac = os.path.join(work, "music.flac")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=60", "-ac", "2", flac], check=True)
        base = dict(os.environ, SDL_AUDIODRIVER="disk", QT_QPA_PLATFORM="offscreen", VIREON_SPEECH="none")
        base.pop("SDL_DISKAUDIODELAY", None)
        rows = []
        for name, cmd in (("vireon", [os.path.join(build, "vireon"), flac]),
                          ("ffplay", ["ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", flac])):
            runs = []
            for i in range(3):
                raw = os.path.join(work, f"{name}{i}.raw")
                env = dict(base, SDL_DISKAUDIOFILE=raw, VIREON_PORTABLE_DIR=os.path.join(work, f"{name}{i}"))
                os.makedirs(env["VIREON_PORTABLE_DIR"], exist_ok=True)
                runs.append(measure(cmd, env, raw))
            runs.sort()
            rows.append((name, runs[1]))  # the median by latency
        print(f"{'program':8} {'first sound ms':>15} {'CPU % of a core':>16} {'RSS MB':>8}")
        for name, (lat, cpu, rss) in rows:
            print(f"{name:8} {lat:15.0f} {cpu:16.2f} {rss:8.1f}")
        (vl, vc, vr), (fl, fc, fr) = rows[0][1], rows[1][1]
        print(f"ratio vireon/ffplay: first sound {vl / fl:.2f}x, CPU {vc / fc if fc else float('nan'):.2f}x")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
