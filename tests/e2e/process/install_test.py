"""Vireon as users get it: `make install` into a temporary root (the program, its docs, the
marker of the installed layout, the desktop entry, the icons, the AppStream metainfo), the
Debian package (make deb) and the release archive with SHA256SUMS (make dist).

The installed program keeps its files in the XDG folders and writes nothing beside itself; the
unpacked archive is a portable copy that keeps its settings and database beside itself. Both
play a file. Nothing in what is shipped names the build machine's folders.

    install_test.py SOURCE_DIR BUILD_DIR [unittest options]
"""

import hashlib
import os
import re
import struct
import subprocess
import tarfile
import tempfile
import time
import unittest

import installed_copy
import vireon_run

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "share/metainfo/io.github.kestrelworks.Vireon.metainfo.xml"
DESKTOP = "share/applications/vireon.desktop"


def docs():
    return sorted(os.listdir(os.path.join(installed_copy.SOURCE_DIR, "docs")))


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", header[16:24])


def check_no_build_paths(test, program):
    """The shipped program names neither the source nor the build folder (the program is
    stripped, so not even in debug data) and has no run-time library path."""
    with open(program, "rb") as f:
        data = f.read()
    for folder in {installed_copy.SOURCE_DIR, installed_copy.BUILD_DIR,
                   os.path.realpath(installed_copy.SOURCE_DIR)}:
        test.assertNotIn(folder.encode(), data, "%s names %s" % (program, folder))
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                             check=True).stdout
    test.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)")


def play_and_stop(test, profile, program, env):
    """Starts `program` on a short tone, waits until it was heard, closes it cleanly."""
    tone = vireon_run.make_tone(profile.path("tone.flac"), 440, 1.5)
    player = profile.launch(tone, program=program, env=env)
    player.wait_sound(1.0)
    test.assertAlmostEqual(player.audio().frequency(), 440, delta=440 * 0.02)
    test.assertEqual(player.stop(), 0, player.stderr())


class InstalledCopy(unittest.TestCase):
    """make install into a temporary root, under the default prefix."""

    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="vireon-install-")
        cls.prefix = installed_copy.install(os.path.join(cls._tmp.name, "root"))
        cls.program = os.path.join(cls.prefix, "bin", "vireon")
        cls.version = installed_copy.release_env()["VIREON_VERSION"]

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_files_are_where_the_program_and_the_desktop_look_for_them(self):
        expected = {"bin/vireon", "share/vireon/installed.txt", DESKTOP, METAINFO,
                    "share/icons/hicolor/scalable/apps/vireon.svg", "share/man/man1/vireon.1"}
        expected |= {"share/vireon/docs/" + name for name in docs()}
        expected |= {"share/icons/hicolor/%dx%d/apps/vireon.png" % (n, n) for n in ICON_SIZES}
        self.assertEqual(installed_copy.files_below(self.prefix), expected)
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_icons_are_rendered_at_their_sizes(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                self.assertEqual(png_size(self.path("share/icons/hicolor/%dx%d/apps/vireon.png"
                                                    % (n, n))), (n, n))

    def test_desktop_entry_and_metainfo_are_valid(self):
        for command in (["desktop-file-validate", self.path(DESKTOP)],
                        ["appstreamcli", "validate", "--no-net", self.path(METAINFO)]):
            with self.subTest(command=command[0]):
                result = subprocess.run(command, capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertNotRegex(result.stdout + result.stderr, r"(?m)^[EW]:|error|warning")
        with open(self.path(DESKTOP), encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("\nExec=vireon %F\n", entry)
        self.assertIn("\nCategories=AudioVideo;Audio;Player;\n", entry)
        for mime in ("audio/mpeg", "audio/flac", "audio/x-mpegurl", "audio/x-scpls", "video/mp4"):
            self.assertRegex(entry, r"\nMimeType=(.*;)?%s;" % re.escape(mime))
        with open(self.path(METAINFO), encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn('<release version="%s"' % self.version, metainfo)
        self.assertIn('<launchable type="desktop-id">vireon.desktop</launchable>', metainfo)

    def test_program_reports_the_version_and_names_no_build_folder(self):
        out = subprocess.run([self.program, "--version"], capture_output=True, text=True,
                             timeout=60, check=True).stdout
        self.assertRegex(out, r"^Vireon %s( \([0-9a-f]{7}\))?\n$" % re.escape(self.version))
        check_no_build_paths(self, self.program)

    def test_installed_program_keeps_its_files_in_the_xdg_folders_and_plays(self):
        before = installed_copy.files_below(self.prefix)
        profile = vireon_run.Profile(self)
        home = profile.path("home")
        env = installed_copy.user_folders(home)
        play_and_stop(self, profile, self.program, env)
        self.assertEqual(installed_copy.files_below(self.prefix), before,
                         "the installed program wrote beside itself")
        for variable, name in (("XDG_CONFIG_HOME", "Vireon.ini"), ("XDG_DATA_HOME", "Vireon.db"),
                               ("XDG_STATE_HOME", "vireon.log")):
            with self.subTest(file=name):
                self.assertTrue(os.path.isfile(os.path.join(env[variable], "Vireon", name)),
                                "%s not in %s/Vireon" % (name, variable))


class Release(unittest.TestCase):
    """make deb and make dist into a temporary folder; the archive unpacked and started."""

    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory(prefix="vireon-release-")
        cls.out = os.path.join(cls._tmp.name, "dist")
        tools = os.path.join(installed_copy.SOURCE_DIR, "tools")
        started = time.monotonic()
        cls.deb = subprocess.run([os.path.join(tools, "make_deb.sh"), installed_copy.BUILD_DIR,
                                  cls.out], check=True, capture_output=True, text=True,
                                 timeout=600).stdout.strip()
        print("make_deb.sh took %.1f s" % (time.monotonic() - started))
        cls.archive = subprocess.run([os.path.join(tools, "make_dist.sh"),
                                      installed_copy.BUILD_DIR, cls.out], check=True,
                                     capture_output=True, text=True, timeout=600).stdout.strip()
        cls.version = installed_copy.release_env()["VIREON_VERSION"]

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def test_names_are_those_the_updater_and_dpkg_expect(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "vireon_%s_%s.deb" % (self.version, arch))
        name = os.path.basename(self.archive)
        self.assertEqual(name, "Vireon-%s-linux-%s.tar.gz" % (self.version, os.uname().machine))
        # The updater reads asset names lower-cased: a .tar.gz naming linux is the archive.
        self.assertIn("linux", name.lower())
        self.assertTrue(name.lower().endswith(".tar.gz"))

    def test_sha256sums_list_the_archive_and_the_package(self):
        with open(os.path.join(self.out, "SHA256SUMS"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        listed = {}
        for line in lines:
            match = re.fullmatch(r"([0-9a-f]{64})  ([^/\s]+)", line)
            self.assertIsNotNone(match, "malformed line %r" % line)
            listed[match.group(2)] = match.group(1)
        self.assertEqual(set(listed), {os.path.basename(self.archive), os.path.basename(self.deb)})
        for name, digest in listed.items():
            with open(os.path.join(self.out, name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)

    def test_archive_is_one_portable_folder(self):
        with tarfile.open(self.archive) as tar:
            members = {m.name: m for m in tar.getmembers()}
        for name, member in members.items():
            self.assertTrue(name == "Vireon" or name.startswith("Vireon/"), name)
            self.assertNotIn("..", name.split("/"))
            self.assertTrue(member.isfile() or member.isdir(), name)
        expected = {"Vireon/vireon", "Vireon/LICENSE"} | {"Vireon/docs/" + d for d in docs()}
        self.assertEqual({n for n, m in members.items() if m.isfile()}, expected)
        self.assertEqual(members["Vireon/vireon"].mode & 0o755, 0o755)

    def test_unpacked_archive_keeps_its_files_beside_itself_and_plays(self):
        profile = vireon_run.Profile(self)
        os.mkdir(profile.path("unpacked"))
        subprocess.run(["tar", "-xzf", self.archive, "-C", profile.path("unpacked")], check=True)
        folder = profile.path("unpacked/Vireon")
        program = os.path.join(folder, "vireon")
        check_no_build_paths(self, program)
        env = installed_copy.user_folders(profile.path("home"))
        play_and_stop(self, profile, program, env)
        for name in ("Vireon.ini", "Vireon.db"):
            with self.subTest(file=name):
                self.assertTrue(os.path.isfile(os.path.join(folder, name)))
        for variable in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            self.assertFalse(os.path.exists(os.path.join(env[variable], "Vireon")), variable)

    def test_package_carries_the_version_its_dependencies_and_the_installed_layout(self):
        def field(name):
            return subprocess.run(["dpkg-deb", "--field", self.deb, name], capture_output=True,
                                  text=True, check=True).stdout.strip()
        self.assertEqual(field("Package"), "vireon")
        self.assertEqual(field("Version"), self.version)
        depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
        for package in ("speech-dispatcher", "libopenal-data", "libqt6widgets6", "libsdl2-2.0-0"):
            self.assertIn(package, depends)
        self.assertEqual([r.strip() for r in field("Recommends").split(",")], ["yt-dlp", "libmpv2"])
        listing = subprocess.run(["dpkg-deb", "--contents", self.deb], capture_output=True,
                                 text=True, check=True).stdout
        paths = {line.split()[-1] for line in listing.splitlines()}
        for path in ("./usr/bin/vireon", "./usr/share/vireon/installed.txt",
                     "./usr/share/man/man1/vireon.1.gz",
                     "./usr/share/vireon/docs/manual_en.html", "./usr/share/doc/vireon/copyright",
                     "./usr/share/doc/vireon/changelog.gz", "./" + "usr/" + DESKTOP,
                     "./usr/" + METAINFO):
            self.assertIn(path, paths)

    def test_package_has_no_lintian_errors(self):
        result = subprocess.run(["lintian", "--fail-on", "error", self.deb], capture_output=True,
                                text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    installed_copy.main()
