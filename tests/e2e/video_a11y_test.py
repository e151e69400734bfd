"""A video in the main window under Xvfb (Mesa's OpenGL): the picture shows the test pattern,
the panel reads as "Video" through AT-SPI, Take Screenshot writes a file, F11 and a double
click fill the screen with the menu and status bars hidden, Escape gives the window back with
its menu, Stop hides the picture.

usage: video_a11y_test.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

SCREEN = (1280, 1024)


def geometry(wid):
    out = subprocess.run(["xwininfo", "-id", wid], check=True, capture_output=True, text=True).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def pattern_colours(rect):
    """Which of the test pattern's bar colours fill at least 2 % of the screen area `rect`."""
    x, y, w, h = rect
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size", f"{w}x{h}",
                          "-i", f"{os.environ['DISPLAY']}+{x},{y}", "-frames:v", "1",
                          "-vf", "scale=160:100", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True, timeout=60).stdout
    bars = {"yellow": (255, 255, 0), "cyan": (0, 255, 255), "magenta": (255, 0, 255),
            "green": (0, 255, 0), "blue": (0, 0, 255)}
    counts = dict.fromkeys(bars, 0)
    pixels = len(raw) // 3
    for i in range(pixels):
        r, g, b = raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]
        for name, (cr, cg, cb) in bars.items():
            if abs(r - cr) < 60 and abs(g - cg) < 60 and abs(b - cb) < 60:
                counts[name] += 1
    return {name for name, n in counts.items() if n >= pixels * 0.02}


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        film = os.path.join(tmp, "test film.mkv")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=320x240:rate=25:duration=60", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", film], check=True, timeout=120)
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log,
                   SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(tmp, "out.raw"))
        proc = subprocess.Popen([program, film], env=env, cwd=tmp)
        try:
            app = a11y.wait_for_app("Vireon")
            panel = a11y.wait_for(app, "filler", "Video")
            a11y.wait_until(lambda: a11y.showing(panel), "the Video panel showing")
            menu_bar = a11y.find(app, "menu bar")
            wid = a11y.window_id("^Vireon")
            a11y.wait_until(lambda: geometry(wid)[2:] == (854, 530), "the window sized for video")
            time.sleep(1.5)
            x, y, w, h = geometry(wid)
            colours = pattern_colours((x, y + 40, w, h - 80))
            check(len(colours) == 5, f"the picture shows the test pattern's bars ({sorted(colours)})")

            a11y.send_keys("^Vireon", "ctrl+shift+s")
            a11y.wait_for_speech(speech_log, "Screenshot saved")
            shots = os.path.join(tmp, "screenshots")
            check(os.path.isdir(shots) and len(os.listdir(shots)) == 1, "Take Screenshot wrote one file")

            a11y.send_keys("^Vireon", "F11")
            a11y.wait_for_speech(speech_log, "Fullscreen")
            a11y.wait_until(lambda: geometry(wid)[2:] == SCREEN, "the window filling the screen")
            check(not a11y.showing(menu_bar), "the menu bar is hidden in full screen")
            colours = pattern_colours((0, 0) + SCREEN)
            check(len(colours) == 5, f"the picture fills the screen ({sorted(colours)})")
            # The window's keys work without the menu bar.
            a11y.send_keys("^Vireon", "ctrl+shift+s")
            a11y.wait_until(lambda: len(os.listdir(shots)) == 2, "a second screenshot in full screen")

            a11y.send_keys("^Vireon", "Escape")
            a11y.wait_for_speech(speech_log, "Windowed")
            a11y.wait_until(lambda: geometry(wid)[2:] == (854, 530), "the window's own size back")
            a11y.wait_until(lambda: a11y.showing(menu_bar), "the menu bar back")
            check(a11y.find(menu_bar, "menu item", "Video") is not None, "the Video menu is still in the bar")

            cx, cy = geometry(wid)[0] + 400, geometry(wid)[1] + 250
            subprocess.run(["xdotool", "mousemove", "--sync", str(cx), str(cy)], check=True, timeout=20)
            time.sleep(0.5)
            subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True, timeout=20)
            a11y.wait_until(lambda: geometry(wid)[2:] == SCREEN, "a double click filling the screen")
            a11y.send_keys("^Vireon", "Escape")
            a11y.wait_until(lambda: geometry(wid)[2:] == (854, 530), "Escape leaving it again")

            a11y.send_keys("^Vireon", "v")
            a11y.wait_until(lambda: not a11y.showing(panel), "Stop hiding the picture")
            check(geometry(wid)[2:] == (500, 150), f"the window small again ({geometry(wid)[2:]})")
            said = [e[2] for e in a11y.read_speech_log(speech_log)]
            check(said.count("Fullscreen") == 2 and said.count("Windowed") == 2,
                  f"each change of full screen is said once ({said})")
        except (TimeoutError, RuntimeError, subprocess.SubprocessError) as e:
            check(False, f"the run went on to the end ({e})")
        finally:
            a11y.stop_program(proc)
            print("speech log:", [e[2] for e in a11y.read_speech_log(speech_log)])
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
