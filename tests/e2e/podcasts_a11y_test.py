"""The Podcasts dialog of the real program as a listener meets it, under Xvfb with the AT-SPI
event log, against a web server on 127.0.0.1 that serves a directory answer, a feed of three
generated episodes with a chapters file, and a feed that answers 404:

- Ctrl+Shift+P opens the dialog with the keyboard on the subscriptions;
- the directory search finds the feed, Subscribe adds it;
- Enter on the subscription lists the episodes ("3 episodes") with the caret on the first row,
  which the screen reader is given; Ctrl+Down moves the caret alone, to the second row;
- Enter plays the selection: the first episode plays into the disk driver, announced by its
  title, and its chapters file was fetched;
- Download All writes each episode's exact bytes and speaks the completion;
- the 404 feed speaks "Failed to load episodes" and shows the report with the status;
- no control of the dialog is unnamed.

    run_a11y.sh /usr/bin/python3 podcasts_a11y_test.py PATH/TO/vireon
"""

import http.server
import json
import os
import sqlite3
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

EPISODES = ["First episode", "Second episode", "Third episode"]


class Site:
    """The web server: paths to (status, content type, bytes); every request path is kept."""

    def __init__(self, pages):
        self.pages = pages
        self.requested = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requested.append(self.path)
                path = self.path.split("?")[0]
                status, kind, body = site.pages.get(path, (404, "text/html", b"<html>missing</html>"))
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


def feed_xml(base):
    items = "".join(
        f"<item><title>{title}</title><pubDate>Mon, 0{i + 1} Jan 2024 10:00:00 GMT</pubDate>"
        f"<description><![CDATA[<p>About the {title.lower()}.</p>]]></description>"
        f"<enclosure url=\"{base}/ep{i + 1}.flac\" type=\"audio/flac\"/>"
        + (f"<podcast:chapters url=\"{base}/chapters.json\" type=\"application/json+chapters\"/>" if i == 0 else "")
        + "</item>" for i, title in enumerate(EPISODES))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
            "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\"><channel><title>Local Show</title>"
            + items + "</channel></rss>").encode()


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        tones = []
        for i in range(3):
            path = os.path.join(tmp, f"tone{i}.flac")
            a11y.make_tone(path, 3 + i)
            with open(path, "rb") as f:
                tones.append(f.read())
        site = Site({})
        site.pages.update({
            "/feed.xml": (200, "application/rss+xml", feed_xml(site.base)),
            "/chapters.json": (200, "application/json", json.dumps(
                {"version": "1.2.0", "chapters": [{"startTime": 0, "title": "Opening"},
                                                  {"startTime": 1.5, "title": "Middle"}]}).encode()),
            "/search": (200, "text/javascript", json.dumps({"resultCount": 1, "results": [
                {"collectionName": "Local Show", "artistName": "Tester", "feedUrl": site.base + "/feed.xml"}]}).encode()),
            **{f"/ep{i + 1}.flac": (200, "audio/flac", tones[i]) for i in range(3)},
        })
        downloads = os.path.join(tmp, "downloads")
        with open(os.path.join(tmp, "Vireon.ini"), "w") as ini:
            ini.write(f"[General]\nLanguage=en\n[Speech]\nTrackChange=1\n[Downloads]\nPath={downloads}\n")
        db = sqlite3.connect(os.path.join(tmp, "Vireon.db"))
        db.execute("CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   "  name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL)")
        db.execute("INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES (?, ?, NULL, 1)",
                   ("Broken Feed", site.base + "/gone.xml"))
        db.commit()
        db.close()
        env = dict(VIREON_URL_ITUNES=site.base, SDL_DISKAUDIODELAY=None)
        with a11y.ProgramRun(program, tmp, check, env=env) as run:
            log, speech_log, out_raw = run.log, run.speech_log, run.out_raw

            def step(what, keys, settle=1.5):
                run.step(what, keys, settle)
                return log.last_focus()

            def spoken(text, timeout=20):
                try:
                    a11y.wait_for_speech(speech_log, text, timeout)
                    return True
                except TimeoutError as e:
                    print(e)
                    return False

            app = run.ready()

            focus = step("Ctrl+Shift+P opens Podcasts", ["ctrl+shift+p"])
            check(focus == ("list item", "Broken Feed"), f"the dialog opens on the subscriptions ({focus})")
            dialog = a11y.wait_for(app, "dialog", "Podcasts")
            unnamed = a11y.unnamed(dialog, ("list", "push button", "text", "page tab", "combo box"))
            check(not unnamed, f"every control of the dialog is named (unnamed: {unnamed})")

            step("Enter on the broken feed", ["Return"], settle=3)
            check(spoken("Failed to load episodes"), "a 404 feed says it failed")
            report = a11y.wait_for(app, "dialog", "Podcast Load Failed")
            texts = [a11y._name(a) + " " + (a.queryText().getText(0, -1) if a11y._role(a) == "text" else "")
                     for _, a in a11y.walk(report)]
            check(any("HTTP status: 404" in t for t in texts), f"the report shows the status ({texts})")
            focus = step("Escape closes the report", ["Escape"])
            check(focus == ("list item", "Broken Feed"), f"the keyboard is back on the subscriptions ({focus})")

            step("Ctrl+Tab to Search", ["ctrl+Tab"])
            step("type a term", ["Tab", "n", "e", "w", "s"] if log.last_focus() != ("text", "Search iTunes:") else ["n", "e", "w", "s"])
            focus = step("Enter searches", ["Return"], settle=2)
            check(spoken("1 result"), "the search says its count, singular")
            check(focus == ("list item", "Local Show - Tester"), f"the result list has the keyboard ({focus})")
            check(any(p.startswith("/search?term=news&media=podcast&limit=25") for p in site.requested),
                  f"the directory was asked ({site.requested})")
            step("Alt+U subscribes", ["alt+u"])
            check(spoken("Subscribed"), "Subscribe says so")

            step("Ctrl+Tab back to Subscriptions", ["ctrl+Tab"])
            focus = step("Down to the new subscription", ["Down"])
            check(focus == ("list item", "Local Show"), f"the new subscription is listed ({focus})")
            focus = step("Enter loads the episodes", ["Return"], settle=2.5)
            check(spoken("3 episodes"), "loading says the count")
            first_row = "First episode (01 Jan 2024) - About the first episode."
            check(focus == ("list item", first_row), f"the caret row is given to the reader ({focus})")
            desc = a11y.find(dialog, "text", "Description")
            desc_text = desc.queryText().getText(0, -1) if desc else None
            check(desc_text is not None and desc_text.startswith("About the first episode."),
                  f"the description box shows the first episode ({desc_text!r})")
            focus = step("Ctrl+Down moves the caret alone", ["ctrl+Down"])
            check(focus is not None and focus[1].startswith("Second episode"), f"the caret is on the second row ({focus})")
            step("Ctrl+Up back to the first, selected row", ["ctrl+Up"])
            step("Enter plays it", ["Return"], settle=2.5)
            # The track announcement (on in this run) may be joined with it into one utterance.
            a11y.wait_until(lambda: any(e[2] == "Playing" or e[2].endswith(", Playing")
                                        for e in a11y.read_speech_log(speech_log)), "Playing")
            check(True, "Enter says Playing")
            check("/chapters.json" in site.requested, f"the chapters file was fetched ({site.requested})")
            check("/ep1.flac" in site.requested, "the first episode was opened")
            said = [e[2] for e in a11y.read_speech_log(speech_log)]
            check(any(t.startswith("First episode") for t in said),
                  f"the track announcement names the episode by its title ({said[-4:]})")

            step("Download All", ["alt+a"], settle=1)
            check(spoken("Downloading 3 episodes"), "Download All says how many")
            check(spoken("3 downloads complete", 30), "the completion is spoken")
            for i, title in enumerate(EPISODES):
                path = os.path.join(downloads, title + ".flac")
                data = open(path, "rb").read() if os.path.exists(path) else None
                check(data == tones[i], f"{title}.flac holds the exact bytes")
            check(not [n for n in os.listdir(downloads) if n.endswith(".part")], "no .part file is left")
            step("Escape closes the dialog", ["Escape"])
            check(log.last_focus() == ("filler", "Vireon"), f"the main window has the keyboard ({log.last_focus()})")
            check(os.path.getsize(out_raw) > 0 if os.path.exists(out_raw) else False, "the episode played into the disk driver")
        site.server.shutdown()
    return check.status()


if __name__ == "__main__":
    a11y.script_main(main, __doc__)
