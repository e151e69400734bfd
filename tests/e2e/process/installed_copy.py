"""Copies of Vireon as users get them, for end-to-end tests: installed under a prefix into a
temporary root (what `make install` does), and the per-user XDG folders of a temporary home.

Test scripts that use it take the source and build folders as their first two arguments:
    /usr/bin/python3 install_test.py SOURCE_DIR BUILD_DIR [unittest options]
"""

import os
import subprocess
import sys
import unittest

SOURCE_DIR = None  # set by main()
BUILD_DIR = None
PREFIX = "/usr/local"  # make install's default
XDG_VARIABLES = {
    "XDG_CONFIG_HOME": "config",
    "XDG_DATA_HOME": "data",
    "XDG_STATE_HOME": "state",
    "XDG_CACHE_HOME": "cache",
    "XDG_RUNTIME_DIR": "runtime",
}


def install(destdir, prefix=PREFIX):
    """Installs the build into `destdir` + `prefix` as `make install` does; returns that
    folder."""
    env = dict(os.environ, DESTDIR=destdir)
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix, "--strip"],
                   env=env, check=True, stdout=subprocess.DEVNULL, timeout=300)
    return destdir + prefix


def files_below(root):
    """Every file and link below `root`, as paths relative to it."""
    found = set()
    for folder, _, files in os.walk(root):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def release_env():
    """The version, release date and commit of the build (its release.env)."""
    values = {}
    with open(os.path.join(BUILD_DIR, "release.env"), encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.strip().split("=", 1)
                values[key] = value.strip("'")
    return values


def user_folders(home):
    """Environment changes giving a launch a home of its own at `home` with empty XDG
    folders, and no portable folder: where a copy puts its files is then its own choice."""
    env = {"HOME": home, "VIREON_PORTABLE_DIR": None}
    for variable, name in XDG_VARIABLES.items():
        path = os.path.join(home, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[variable] = path
    return env


def main():
    """Entry point: argv[1] and argv[2] are the source and build folders, the rest goes to
    unittest."""
    global SOURCE_DIR, BUILD_DIR
    if len(sys.argv) < 3 or not os.path.isdir(sys.argv[1]) or not os.path.isdir(sys.argv[2]):
        sys.exit("usage: %s SOURCE_DIR BUILD_DIR [unittest options]" % sys.argv[0])
    SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
    BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
