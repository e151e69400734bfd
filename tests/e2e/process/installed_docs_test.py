"""The installed program finds its documentation: Help > Manual (F1) and Help > Readme hand the
files installed under <prefix>/share/vireon/docs to the desktop's opener (xdg-open, here a
stand-in that writes down what it was given) instead of showing the "docs folder" warning.

Runs under Xvfb (keys need a display):
    run_a11y.sh /usr/bin/python3 installed_docs_test.py SOURCE_DIR BUILD_DIR
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import a11y  # noqa: E402
import installed_copy  # noqa: E402
import vireon_run  # noqa: E402

FAKE_OPENER = """#!/bin/sh
printf '%s\\n' "$*" >> "{log}"
"""


class InstalledDocs(unittest.TestCase):
    def test_help_opens_the_installed_manual_and_readme(self):
        profile = vireon_run.Profile(self)
        prefix = installed_copy.install(profile.path("root"))
        docs = os.path.join(prefix, "share", "vireon", "docs")
        opened = profile.path("opened.txt")
        bin_dir = profile.path("bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "xdg-open"), "w", encoding="utf-8") as f:
            f.write(FAKE_OPENER.format(log=opened))
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

        env = installed_copy.user_folders(profile.path("home"))
        env.update({"QT_QPA_PLATFORM": "xcb", "PATH": bin_dir + ":" + os.environ["PATH"]})
        player = profile.launch(program=os.path.join(prefix, "bin", "vireon"), env=env)

        def opened_lines():
            try:
                with open(opened, encoding="utf-8") as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return []

        a11y.send_keys("^Vireon", "F1")
        vireon_run.wait_until(lambda: len(opened_lines()) >= 1 or player.check_running(), 30,
                              "the manual handed to xdg-open")
        a11y.send_keys("^Vireon", "alt+h", "r")
        vireon_run.wait_until(lambda: len(opened_lines()) >= 2 or player.check_running(), 30,
                              "the readme handed to xdg-open")
        self.assertEqual(opened_lines(), ["file://" + os.path.join(docs, "manual_en.html"),
                                          "file://" + os.path.join(docs, "readme.txt")])
        self.assertEqual(player.stop(), 0, player.stderr())


if __name__ == "__main__":
    installed_copy.main()
