#!/usr/bin/python3
"""Enter on a subscription to the spoken episode count, in the real program: a generated feed
of 5 000 episodes served from 127.0.0.1, the Podcasts dialog opened with Ctrl+Shift+P, Enter
pressed on the subscription, the time taken until "5000 episodes" is in the speech log. The
reference in the same run: curl fetching the same feed and `xmllint --noout` reading it.
Run under tests/e2e/run_a11y.sh (Xvfb and a private D-Bus session):

    run_a11y.sh /usr/bin/python3 enter_to_count.py BUILD_DIR
"""
import functools
import http.server
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import a11y  # noqa: E402

EPISODES = 5000
RUNS = 3


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def subscribe(db_path, url):
    db = sqlite3.connect(db_path)
    db.execute("CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,"
               "  name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL)")
    db.execute("INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES (?, ?, NULL, 1)",
               ("Bench Show", url))
    db.commit()
    db.close()


def enter_to_count(program, base):
    """One run of the program: ms from Enter on the subscription to the spoken count."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "Vireon.ini"), "w", encoding="utf-8") as f:
            f.write("[General]\nLanguage=en\n")
        subscribe(os.path.join(tmp, "Vireon.db"), base + "/feed.xml")
        speech_log = os.path.join(tmp, "speech.log")
        env = dict(os.environ, VIREON_PORTABLE_DIR=tmp, VIREON_SPEECH="log:" + speech_log,
                   SDL_AUDIODRIVER="dummy")
        proc = subprocess.Popen([program], env=env, cwd=tmp)
        keys = a11y.FakeKeys()
        try:
            app = a11y.wait_for_app("Vireon")
            a11y.send_keys("^Vireon", "ctrl+shift+p")
            a11y.wait_for(app, "dialog", "Podcasts")
            time.sleep(0.5)
            sent = keys.press("Return")
            text = f"{EPISODES} episodes"
            while not any(e[2] == text for e in a11y.read_speech_log(speech_log)):
                if time.monotonic() - sent > 30:
                    said = [e[2] for e in a11y.read_speech_log(speech_log)]
                    raise TimeoutError(f"the count was not spoken ({said})")
                time.sleep(0.0005)
            return (time.monotonic() - sent) * 1000.0
        finally:
            keys.close()
            a11y.stop_program(proc)


def reference_ms(base, folder):
    best = None
    for _ in range(RUNS):
        t0 = time.monotonic()
        subprocess.run(["curl", "-s", "-o", os.path.join(folder, "copy.xml"), base + "/feed.xml"], check=True)
        subprocess.run(["xmllint", "--noout", os.path.join(folder, "copy.xml")], check=True)
        t = (time.monotonic() - t0) * 1000.0
        best = t if best is None else min(best, t)
    return best


def main(build):
    program = os.path.abspath(os.path.join(build, "vireon"))
    steps = os.path.abspath(os.path.join(build, "bench", "podcasts", "podcast_steps"))
    with tempfile.TemporaryDirectory() as site:
        subprocess.run([steps, "make", os.path.join(site, "feed.xml"), str(EPISODES)], check=True)
        server, base = serve(site)
        try:
            ours = sorted(enter_to_count(program, base) for _ in range(RUNS))
            reference = reference_ms(base, site)
        finally:
            server.shutdown()
    print(f"{'podcasts (ms)':52} {'best':>8} {'median':>8}")
    print(f"{'Enter to the spoken count, 5 000 episodes (limit 1500)':52} {ours[0]:8.1f} {ours[len(ours) // 2]:8.1f}")
    print(f"{'reference: curl then xmllint --noout, same feed':52} {reference:8.1f}")
    return 0


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
