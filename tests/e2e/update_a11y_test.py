"""The self-update of a portable copy of the real program, against a release server on
127.0.0.1, under Xvfb with the boxes read through AT-SPI:

- the start-up check finds version 99.0 and asks "Update Available"; Enter accepts; the
  archive is downloaded and checked against SHA256SUMS, the program closes, update.sh puts the
  archive's files over the folder and starts the new `vireon`, which writes a marker; no
  update.sh, update_temp or download is left;
- a sum that does not match, a download cut short, a 404, a missing SHA256SUMS and an archive
  entry "../evil" each end with the box "Failed to download update." and the program folder's
  tree exactly as it was.

    run_a11y.sh /usr/bin/python3 update_a11y_test.py PATH/TO/vireon
"""

import hashlib
import http.server
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402

ASSET = "Vireon-99.0-linux-x86_64.tar.gz"


def make_archive(marker, evil=False):
    """The release archive: Vireon/vireon, a script that writes `marker`, and a document."""
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w:gz") as tar:
        def add(name, content, mode=0o644):
            info = tarfile.TarInfo(name)
            info.size = len(content)
            info.mode = mode
            tar.addfile(info, io.BytesIO(content))
        add("Vireon/vireon", ("#!/bin/sh\necho \"updated $0\" > '%s'\n" % marker).encode(), 0o755)
        add("Vireon/docs/readme.txt", b"new readme\n")
        if evil:
            add("../evil", b"outside\n")
    return data.getvalue()


class Release:
    """What the server answers, per path; changed by each case."""

    def __init__(self, archive):
        self.files = {}
        self.version = "99.0"
        # When set to a threading.Event: the archive's first half is sent, then nothing more
        # until the event is set (a download in progress, for Cancel).
        self.hold = None
        self.set_archive(archive)

    def set_archive(self, archive):
        self.files["/" + ASSET] = archive
        self.files["/SHA256SUMS"] = ("%s  %s\n" % (hashlib.sha256(archive).hexdigest(), ASSET)).encode()


def serve(release):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            base = "http://127.0.0.1:%d" % self.server.server_port
            if self.path == "/repos/kestrelworks/Vireon/releases":
                assets = ",".join('{"name":"%s","browser_download_url":"%s/%s"}' % (n, base, n)
                                  for n in (ASSET, "SHA256SUMS"))
                body = ('[{"tag_name":"v%s","body":"**Version:** %s","assets":[%s]}]'
                        % (release.version, release.version, assets)).encode()
            elif self.path in release.files:
                body = release.files[self.path]
            else:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            cut = getattr(release, "cut", False) and self.path == "/" + ASSET
            self.send_header("Content-Length", str(len(body) + (1000 if cut else 0)))
            self.end_headers()
            if release.hold is not None and self.path == "/" + ASSET:
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                release.hold.wait(120)
                self.close_connection = True
                return
            self.wfile.write(body)
            if cut:
                self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def tree_hash(folder):
    """Names, kinds, modes and contents of everything below `folder`."""
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(folder)):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            st = os.lstat(path)
            h.update(("%s %o\n" % (os.path.relpath(path, folder), st.st_mode)).encode())
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    h.update(hashlib.sha256(f.read()).digest())
    return h.hexdigest()


def wait_for_box(app, caption, timeout=30):
    """A message box (AT-SPI role "alert", or "dialog") with the caption `caption`."""
    found = []
    a11y.wait_until(lambda: found.extend(a for role in ("alert", "dialog") for a in a11y.find_all(app, role, caption))
                    or found, f"a box named {caption!r}", timeout)
    return found[0]


def dialog_texts(dialog):
    return [a11y._name(a) for _, a in a11y.walk(dialog) if a11y._role(a) == "label"]


def run_case(check, program, tmp, name, change):
    """Starts a portable copy, waits for the question, presses Enter; returns (proc, app folder)."""
    case = os.path.join(tmp, name)
    folder = os.path.join(case, "My Vireon")
    temp = os.path.join(case, "tmp")
    runtime = os.path.join(case, "runtime")
    os.makedirs(folder)
    os.makedirs(temp)
    os.makedirs(runtime, mode=0o700)
    shutil.copy2(program, os.path.join(folder, "vireon"))
    marker = os.path.join(case, "marker")
    release = Release(make_archive(marker))
    change(release, marker)
    server = serve(release)
    env = dict(os.environ, HOME=case, XDG_CONFIG_HOME=os.path.join(case, "config"),
               XDG_DATA_HOME=os.path.join(case, "data"), XDG_STATE_HOME=os.path.join(case, "state"),
               XDG_CACHE_HOME=os.path.join(case, "cache"), TMPDIR=temp, XDG_RUNTIME_DIR=runtime, VIREON_SPEECH="none",
               SDL_AUDIODRIVER="dummy", VIREON_URL_GITHUB_API="http://127.0.0.1:%d" % server.server_port)
    env.pop("VIREON_PORTABLE_DIR", None)
    env.pop("APPIMAGE", None)
    proc = subprocess.Popen([os.path.join(folder, "vireon")], env=env, cwd=case)
    try:
        app = a11y.wait_for_app("Vireon")
        question = wait_for_box(app, "Update Available")
        check(any("99.0" in t for t in dialog_texts(question)), f"{name}: the question names 99.0 ({dialog_texts(question)})")
        before = tree_hash(folder)
        time.sleep(0.5)
        a11y.send_keys("Update Available", "Return")
    except BaseException:
        a11y.stop_program(proc)
        server.shutdown()
        raise
    return proc, app, folder, temp, marker, before, server


def print_trail(folder):
    """The program's log and what its folder holds, for a failed run."""
    log = os.path.join(os.path.dirname(folder), "state", "Vireon", "vireon.log")
    if os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as f:
            print(f.read(), flush=True)
    for root, _, files in os.walk(os.path.dirname(folder)):
        print(root, files, flush=True)


def main(program):
    check = a11y.Checks()
    with tempfile.TemporaryDirectory() as tmp:
        proc, app, folder, temp, marker, _, server = run_case(check, program, tmp, "accepted", lambda r, m: None)
        try:
            try:
                # proc.poll() reaps the program once it has ended, as the desktop that started it would.
                a11y.wait_until(lambda: proc.poll() is not None and os.path.exists(marker), "the new program's marker",
                                timeout=60)
            except TimeoutError:
                print_trail(folder)
                raise
            with open(marker) as f:
                check(f.read().strip() == "updated " + os.path.join(folder, "vireon"), "the new vireon started from the program folder")
            proc.wait(timeout=20)
            check(sorted(os.listdir(folder)) == ["Vireon.db", "Vireon.ini", "docs", "vireon"],
                  f"the folder holds the program, its docs and settings ({sorted(os.listdir(folder))})")
            check(os.listdir(temp) == [], f"no download is left ({os.listdir(temp)})")
        finally:
            a11y.stop_program(proc)
            server.shutdown()

        def mismatch(release, marker):
            data = release.files["/" + ASSET]
            release.files["/" + ASSET] = data[:40] + bytes([data[40] ^ 1]) + data[41:]

        def cut(release, marker):
            release.cut = True

        def gone(release, marker):
            del release.files["/" + ASSET]

        def no_sums(release, marker):
            del release.files["/SHA256SUMS"]

        def evil(release, marker):
            release.set_archive(make_archive(marker, evil=True))

        for name, change in [("mismatch", mismatch), ("cut", cut), ("404", gone), ("no-sums", no_sums), ("evil", evil)]:
            proc, app, folder, temp, marker, before, server = run_case(check, program, tmp, name, change)
            try:
                try:
                    box = wait_for_box(app, "Error")
                except TimeoutError:
                    print(a11y.dump_tree(app), flush=True)
                    print_trail(folder)
                    raise
                texts = dialog_texts(box)
                check("Failed to download update." in texts, f"{name}: the failure box says so ({texts})")
                check(tree_hash(folder) == before, f"{name}: the program folder is unchanged")
                check(os.listdir(temp) == [], f"{name}: no download is left ({os.listdir(temp)})")
                check(proc.poll() is None, f"{name}: the program still runs")
            finally:
                a11y.stop_program(proc)
                server.shutdown()
    return check.status()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
