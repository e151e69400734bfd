#!/usr/bin/python3
"""A local 1080p H.264 file: the time from the open to the first frame drawn, and the resident
memory while it plays, for Vireon and for libmpv's own command-line player (mpv) on the same
file in the same run, both drawing through OpenGL (Mesa) on the X server this runs under.
Median of three runs each. The memory is also split into anonymous memory (buffers, the
demuxer's cache, decoder frames, the heap) and mapped files (the libraries), and the share of
the libraries of Mesa's software OpenGL (llvmpipe: LLVM and the swrast driver, which a machine
with a graphics driver does not load) is shown.

    open_to_frame.py BUILD_DIR      (under tests/e2e/run_a11y.sh or any X server)
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 4.0  # playing before the memory is read


SOFTWARE_GL = ("libLLVM", "swrast_dri", "kms_swrast_dri")


def memory_mb(pid):
    """(resident, anonymous, files, software OpenGL libraries) in MB."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile"):
                fields[key] = int(rest.split()[0]) / 1024.0
    software_gl = 0.0
    mapping = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if parts and not parts[0].endswith(":"):
                mapping = parts[5] if len(parts) > 5 else ""
            elif parts and parts[0] == "Rss:" and any(name in mapping for name in SOFTWARE_GL):
                software_gl += int(parts[1]) / 1024.0
    return fields.get("VmRSS", 0.0), fields.get("RssAnon", 0.0), fields.get("RssFile", 0.0), software_gl


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def vireon_run(program, film, work):
    folder = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, VIREON_PORTABLE_DIR=folder, VIREON_SPEECH="none", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen([program, film], env=env, cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = os.path.join(folder, "vireon.log")
    pattern = re.compile(r"first frame drawn (\d+) ms after the open began")
    deadline = time.monotonic() + 60
    ms = None
    while ms is None and time.monotonic() < deadline:
        time.sleep(0.1)
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                found = pattern.search(f.read())
            ms = int(found.group(1)) if found else None
    time.sleep(SETTLE_SECONDS)
    memory = memory_mb(proc.pid)
    stop(proc)
    return ms, memory


def mpv_run(film):
    # --gpu-sw: the same software OpenGL that Vireon's widget gets (mpv refuses it otherwise).
    proc = subprocess.Popen(["mpv", "--no-config", "--msg-time", "-v", "--vo=gpu", "--gpu-sw", "--ao=null",
                             "--hwdec=no", film], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    opened = shown = None
    stamp = re.compile(r"^\[\s*([0-9.]+)\]")
    deadline = time.monotonic() + 60
    for line in proc.stdout:
        m = stamp.match(line)
        if not m:
            continue
        if opened is None and ("Running hook" in line or f"Opening {film}" in line):
            opened = float(m.group(1))
        if "first video frame after restart shown" in line:
            shown = float(m.group(1))
            break
        if time.monotonic() > deadline:
            break
    time.sleep(SETTLE_SECONDS)
    memory = memory_mb(proc.pid)
    stop(proc)
    ms = int((shown - opened) * 1000) if shown is not None and opened is not None else None
    return ms, memory


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    if not shutil.which("mpv"):
        print("mpv is not installed: no reference")
    work = tempfile.mkdtemp(prefix="vireon-video-bench-")
    try:
        film = os.path.join(work, "film 1080p.mkv")
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1920x1080:rate=30:duration=30", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=30", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", film], check=True)
        ours = [vireon_run(os.path.join(build, "vireon"), film, work) for _ in range(3)]
        theirs = [mpv_run(film) for _ in range(3)] if shutil.which("mpv") else []

        def report(name, runs):
            times = [t for t, _ in runs if t is not None]
            t = f"{statistics.median(times):.0f} ms" if times else "no frame"
            rss, anon, files, gl = (statistics.median(m[i] for _, m in runs) for i in range(4))
            print(f"{name:8s} open to first frame {t:>9s}   resident while playing {rss:6.1f} MB"
                  f" (anonymous {anon:.1f}, files {files:.1f}, of which software OpenGL {gl:.1f})"
                  f"   runs: {[r[0] for r in runs]} ms, {[round(r[1][0]) for r in runs]} MB")

        report("vireon", ours)
        if theirs:
            report("mpv", theirs)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
