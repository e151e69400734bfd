/*
 * Tests IniFile, the line-based settings document. The read half covers the reading rules:
 * case-insensitive names, blank trimming, quote dropping, first duplicate winning, and length caps
 * in characters. It also checks that set and the remove calls rewrite only the lines concerned,
 * keeping comments, unknown keys and CRLF endings, and that copies never see each other's changes.
 * The write half covers save: replacing the whole file without leaving temporaries, keeping its
 * mode, writing through a symlink, removing stale temporaries, and leaving the old file untouched
 * when a save fails. Some tests change process-wide state (locale, umask, file-size limit,
 * SIGXFSZ) and set it back before or after their checks.
 */
#include "storage/ini_file.h"

#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using storage::IniFile;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// How values read: one row per rule of the profile reader.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    int asInt;              // getInt with default 77
    const char* asString;   // getString with default "DEF", cap 16; nullptr: not checked
    double asDouble;        // getDouble with default "1.5"
};

// Each row is read three ways with defaults that cannot come from the file (77, "DEF", "1.5"), so
// seeing a default proves the key counted as absent. An empty value shows the readers differ:
// getInt gives 77, getString gives "" and getDouble gives 0.0. With 99999999999, getInt saturates
// at 2147483647 while getDouble reads the whole number.
const ReadCase kReadCases[] = {
    {"plain", "[A]\nk=12\n", "A", "k", 12, "12", 12.0},
    {"names ignore case", "[plAYback]\nVOLUME=40\n", "Playback", "volume", 40, "40", 40.0},
    {"leading number", "[A]\nk=12abc\n", "A", "k", 12, "12abc", 12.0},
    {"garbage reads 0", "[A]\nk=abc\n", "A", "k", 0, "abc", 0.0},
    {"empty value is the default", "[A]\nk=\n", "A", "k", 77, "", 0.0},
    {"missing key is the default", "[A]\nother=1\n", "A", "k", 77, "DEF", 1.5},
    {"missing section is the default", "[B]\nk=1\n", "A", "k", 77, "DEF", 1.5},
    {"negative", "[A]\nk=-250\n", "A", "k", -250, "-250", -250.0},
    {"plus sign", "[A]\nk=+7\n", "A", "k", 7, "+7", 7.0},
    {"saturates", "[A]\nk=99999999999\n", "A", "k", 2147483647, "99999999999", 99999999999.0},
    {"blanks trimmed", "[A]\n  k  =   5 x  \t\n", "A", "k", 5, "5 x", 5.0},
    {"blanks around section name", "[ A ]\nk=3\n", "A", "k", 3, "3", 3.0},
    {"double quotes dropped", "[A]\nk=\" 8 \"\n", "A", "k", 8, " 8 ", 8.0},
    {"single quotes dropped", "[A]\nk='x'\n", "A", "k", 0, "x", 0.0},
    {"unmatched quote kept", "[A]\nk=\"x\n", "A", "k", 0, "\"x", 0.0},
    {"semicolon inside a value", "[A]\nk=a;b\n", "A", "k", 0, "a;b", 0.0},
    {"commented key is absent", "[A]\n;k=5\n", "A", "k", 77, "DEF", 1.5},
    {"first duplicate wins", "[A]\nk=1\nk=2\n[A]\nk=3\n", "A", "k", 1, "1", 1.0},
    {"keys before any section are not read", "k=1\n[A]\n", "A", "k", 77, "DEF", 1.5},
    {"BOM accepted", "\xEF\xBB\xBF[A]\nk=4\n", "A", "k", 4, "4", 4.0},
    {"CRLF", "[A]\r\nk=9\r\n", "A", "k", 9, "9", 9.0},
    {"no final line break", "[A]\nk=6", "A", "k", 6, "6", 6.0},
    {"equals sign in value", "[A]\nk=a=b\n", "A", "k", 0, "a=b", 0.0},
    {"decimal with comma stops there", "[A]\nk=1,5\n", "A", "k", 1, "1,5", 1.0},
    {"decimal fraction", "[A]\nk=2.75xyz\n", "A", "k", 2, "2.75xyz", 2.75},
    {"decimal not finite", "[A]\nk=nan\n", "A", "k", 0, "nan", 0.0},
    {"decimal infinite", "[A]\nk=-inf\n", "A", "k", 0, "-inf", 0.0},
    {"cap cuts at 15 characters", "[A]\nk=0123456789abcdefgh\n", "A", "k", 123456789, "0123456789abcde", 123456789.0},
    {"cap counts characters, not bytes", "[A]\nk=\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n",
     "A", "k", 0,
     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
     0.0},
};

// parse works on text alone, with no file involved, so each row is independent.
TEST(IniFile, ReadRules) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        const IniFile f = IniFile::parse(c.file);
        EXPECT_EQ(f.getInt(c.section, c.key, 77), c.asInt);
        if (c.asString) {
            EXPECT_EQ(f.getString(c.section, c.key, "DEF", 16), c.asString);
        }
        EXPECT_DOUBLE_EQ(f.getDouble(c.section, c.key, "1.5"), c.asDouble);
    }
}

TEST(IniFile, DecimalsIgnoreTheCLocale) {
    // A program that follows the user's locale (Qt does) must still read and write '.'.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    TempDir localeDir;
    // An installed French locale already uses a decimal comma; only when it is missing is a
    // private locale compiled below.
    if (!std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        // Build a private locale whose decimal point is a comma (glibc's localedef).
        localeDir.write("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        const std::string cmd = "localedef -c -i " + localeDir.file("comma.src") + " -f UTF-8 " +
                                localeDir.file("xx_XX.UTF-8") + " >/dev/null 2>&1";
        (void)std::system(cmd.c_str());
        ::setenv("LOCPATH", localeDir.path().c_str(), 1);
        const bool made = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
        if (!made) GTEST_SKIP() << "no locale with a decimal comma available";
    }
    // The probe shows the C library really formats with a comma at this point. That way the passes
    // below prove IniFile parses and writes '.' regardless of LC_NUMERIC.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the C library now writes commas
    IniFile f = IniFile::parse("[A]\nk=1.25\n");
    EXPECT_DOUBLE_EQ(f.getDouble("A", "k", "0"), 1.25);
    f.setDouble("A", "w", 2.5, 1);
    EXPECT_EQ(f.get("A", "w"), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// formatFixed gives a fixed count of decimals. -0.001 at two places comes out as "0.00" with no
// minus sign, and an infinite value becomes zero.
TEST(IniFile, FixedForms) {
    EXPECT_EQ(storage::formatFixed(1.0, 2), "1.00");
    EXPECT_EQ(storage::formatFixed(-12.0, 1), "-12.0");
    EXPECT_EQ(storage::formatFixed(0.5, 3), "0.500");
    EXPECT_EQ(storage::formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(storage::formatFixed(1.0 / 0.0, 2), "0.00");
}

TEST(IniFile, RewriteKeepsEverythingUnknownInPlace) {
    // The input mixes CRLF endings, a comment and a stray line before any section, an unknown
    // section, a lower-case section name holding an unknown key, and a line without '='.
    const std::string original =
        "; written by hand\r\n"
        "stray line before sections\r\n"
        "[Future]\r\n"
        "Knob=11\r\n"
        "\r\n"
        "[playback]\r\n"
        "; my volume\r\n"
        "volume=40\r\n"
        "Unknown=keep me\r\n"
        "no equals sign here\r\n"
        "\r\n"
        "[Hotkeys]\r\n"
        "Count=1\r\n"
        "Hotkey0=3,65,2\r\n";
    IniFile f = IniFile::parse(original);
    f.set("Playback", "Volume", "55");  // replaced in place, spelling of the file kept
    f.set("Playback", "Shuffle", "1");  // appended after the section's last key
    f.set("New", "Key", "v");           // new section at the end
    // Shuffle goes after "Unknown=keep me", the last key line, not after "no equals sign here",
    // which is not a key. The new section goes at the very end, and every added line takes the
    // file's CRLF ending.
    const std::string expected =
        "; written by hand\r\n"
        "stray line before sections\r\n"
        "[Future]\r\n"
        "Knob=11\r\n"
        "\r\n"
        "[playback]\r\n"
        "; my volume\r\n"
        "Volume=55\r\n"
        "Unknown=keep me\r\n"
        "Shuffle=1\r\n"
        "no equals sign here\r\n"
        "\r\n"
        "[Hotkeys]\r\n"
        "Count=1\r\n"
        "Hotkey0=3,65,2\r\n"
        "[New]\r\n"
        "Key=v\r\n";
    EXPECT_EQ(f.serialize(), expected);
    // With no change, parse followed by serialize gives the input back byte for byte.
    EXPECT_EQ(IniFile::parse(original).serialize(), original);
}

TEST(IniFile, ValuesReadBackExactly) {
    // Each value would be altered by the read rules if written bare: trimmed, unquoted, or read as
    // an empty key. set must write it in a form that those rules turn back into the same string.
    const char* values[] = {"  leading and trailing  ", "\"quoted\"", "'single'", "C:\\Music\\a b.mp3",
                            "a;b=c", "", "caf\xC3\xA9"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        IniFile f;
        f.set("S", "K", v);
        EXPECT_EQ(IniFile::parse(f.serialize()).get("S", "K"), v);
    }
}

TEST(IniFile, LineBreaksCannotInjectLines) {
    IniFile f;
    // The value holds a LF, another LF and a CRLF. Each break byte becomes a space, so "\r\n"
    // turns into two spaces, and the text stays on the Track0 line; no [Hotkeys] section appears.
    f.set("Playlist", "Track0", "/music/evil\n[Hotkeys]\nCount=5\r\nx");
    const IniFile back = IniFile::parse(f.serialize());
    EXPECT_FALSE(back.hasSection("Hotkeys"));
    EXPECT_EQ(back.get("Playlist", "Track0"), "/music/evil [Hotkeys] Count=5  x");
}

TEST(IniFile, RemoveAndClear) {
    // removeKey("a", "k") removes both k and K, because names ignore case, which leaves only j.
    // clearSection then drops key lines but keeps the ";c" comment and the header, while
    // removeSection drops [B] with its contents.
    IniFile f = IniFile::parse("[A]\n;c\nk=1\nK=2\nj=3\n[B]\nx=1\n");
    f.removeKey("a", "k");
    EXPECT_FALSE(f.hasKey("A", "k"));
    EXPECT_EQ(f.keys("A"), std::vector<std::string>{"j"});
    f.clearSection("A");
    EXPECT_EQ(f.serialize(), "[A]\n;c\n[B]\nx=1\n");
    f.removeSection("b");
    EXPECT_EQ(f.serialize(), "[A]\n;c\n");
}

// Copies share their lines until one changes: every kind of change to a copy (or to the
// original) leaves the other as it was, also for documents loaded from the same file.
TEST(IniFile, CopiesAreIndependent) {
    TempDir dir;
    const std::string path = dir.write("a.ini", "[A]\nk=1\n[B]\nx=1\n");
    const struct {
        const char* name;
        void (*change)(IniFile&);
    } changes[] = {
        {"set", [](IniFile& f) { f.set("A", "k", "2"); }},
        {"new section", [](IniFile& f) { f.set("C", "y", "1"); }},
        {"remove key", [](IniFile& f) { f.removeKey("A", "k"); }},
        {"clear section", [](IniFile& f) { f.clearSection("A"); }},
        {"remove section", [](IniFile& f) { f.removeSection("B"); }},
        {"replace keys", [](IniFile& f) { f.replaceKeys("A", {{"z", "9"}}); }},
    };
    // Each change is tried in both directions: on a copy while the loaded original is watched, and
    // on a freshly loaded document while an earlier copy is watched.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const IniFile original = IniFile::load(path);
        IniFile copy = original;
        c.change(copy);
        EXPECT_NE(copy.serialize(), original.serialize());
        EXPECT_EQ(original.serialize(), "[A]\nk=1\n[B]\nx=1\n");
        // Reloading the same path after changing a copy must still give the file's text. This
        // shows the change reached neither the file nor anything shared between loads of it.
        EXPECT_EQ(IniFile::load(path).serialize(), "[A]\nk=1\n[B]\nx=1\n");
        IniFile first = IniFile::load(path);
        const IniFile second = first;
        c.change(first);
        EXPECT_EQ(second.serialize(), "[A]\nk=1\n[B]\nx=1\n");
    }
}

// A file changed between two loads is read anew, even at the same size.
TEST(IniFile, LoadSeesAChangedFile) {
    TempDir dir;
    const std::string path = dir.write("a.ini", "[A]\nk=1\n");
    EXPECT_EQ(IniFile::load(path).getInt("A", "k", 0), 1);
    // The new text has the same length as the old, so a load that judged freshness by size alone
    // would still return 1.
    dir.write("a.ini", "[A]\nk=2\n");
    EXPECT_EQ(IniFile::load(path).getInt("A", "k", 0), 2);
}

// The one-pass forms used for the queue (thousands of keys) give what the key-by-key calls give.
TEST(IniFile, WholeSectionFormsMatchKeyByKeyCalls) {
    const std::vector<std::pair<std::string, std::string>> tracks = {
        {"Track0", "/a b.mp3"}, {"Track1", " spaced "}, {"Track2", "line\nbreak"}, {"Track3", ""}};
    // Three starting texts: a Playlist with a comment, a duplicate key in another case and a blank
    // line; no Playlist at all; and an empty document.
    for (const char* text : {"[Playlist]\n; kept\nTrack0=/old\ntrack0=/dup\n\n[State]\nx=1\n", "[State]\nx=1\n", ""}) {
        SCOPED_TRACE(text);
        IniFile byKey = IniFile::parse(text);
        byKey.clearSection("Playlist");
        for (const auto& [key, value] : tracks) byKey.set("Playlist", key, value);
        IniFile whole = IniFile::parse(text);
        // replaceKeys must produce exactly the text of clearSection plus one set per key. That
        // includes where the lines go and how " spaced " and the line break are written.
        whole.replaceKeys("Playlist", tracks);
        EXPECT_EQ(whole.serialize(), byKey.serialize());

        IniFile emptied = IniFile::parse(text);
        emptied.replaceKeys("Playlist", {});
        IniFile cleared = IniFile::parse(text);
        cleared.clearSection("Playlist");
        EXPECT_EQ(emptied.serialize(), cleared.serialize());
    }

    // "a=dup" duplicates "A" case-insensitively, so keys("P") lists three names and entries must
    // skip the duplicate just as keys does. Cap 3 keeps two characters of each value, as getString
    // does.
    const IniFile f = IniFile::parse("[P]\n;c\nA=1\nb=\"  two \"\na=dup\nlong=\xC3\xA9\xC3\xA9\xC3\xA9\n[Q]\nz=0\n");
    std::vector<std::pair<std::string, std::string>> byKey;
    for (const std::string& key : f.keys("P")) byKey.emplace_back(key, f.getString("P", key, "", 3));
    EXPECT_EQ(f.entries("P", 3), byKey);
    EXPECT_EQ(byKey.size(), 3u);
    EXPECT_TRUE(f.entries("missing", 3).empty());
}

TEST(IniFile, LoadReportsMissingUnreadableAndNotText) {
    TempDir dir;
    IniFile::LoadStatus status;
    // A nonexistent file reports Missing; a folder reports Unreadable.
    IniFile::load(dir.file("none.ini"), &status);
    EXPECT_EQ(status, IniFile::LoadStatus::Missing);
    IniFile::load(dir.path(), &status);  // a folder
    EXPECT_EQ(status, IniFile::LoadStatus::Unreadable);
    const IniFile f = IniFile::load(dir.write("a.ini", "[A]\nk=1\n"), &status);
    EXPECT_EQ(status, IniFile::LoadStatus::Ok);
    EXPECT_EQ(f.getInt("A", "k", 0), 1);

    // Saved as UTF-16 by a Windows editor: no INI text, whatever a lenient parser would make
    // of it.
    std::string why;
    // The length 16 is passed explicitly because the literal holds NUL bytes that would end it
    // early. It begins with the FF FE byte-order mark of UTF-16LE, and load must report NotText
    // with a reason and parse nothing.
    const std::string utf16("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x31\0", 16);
    const IniFile wide = IniFile::load(dir.write("wide.ini", utf16), &status, &why);
    EXPECT_EQ(status, IniFile::LoadStatus::NotText);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(wide.hasSection("A"));
}

// ---- Atomic writes ----

std::vector<std::string> filesIn(const std::string& dir) {
    // Lists every entry, hidden ones included, so leftover dot-named temporaries are seen. The
    // names are sorted so comparisons do not depend on directory order.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IniFile, SaveReplacesWholeFileAndKeepsMode) {
    TempDir dir;
    const std::string path = dir.write("Vireon.ini", "[A]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    IniFile f = IniFile::load(path);
    f.set("A", "k", "2");
    ASSERT_TRUE(f.save(path));
    EXPECT_EQ(readFile(path), "[A]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Vireon.ini"});  // no temporary left
}

// Temporaries that killed saves left behind, named as older builds named them after their
// process id: when that id comes back (a PID namespace, a sandbox), saving still works, and the
// clean-up at start removes every stale one but keeps one a running save holds locked.
TEST(IniFile, LeftoverTemporariesNeverBlockASaveAndStaleOnesAreRemoved) {
    TempDir dir;
    const std::string path = dir.write("Vireon.ini", "[A]\nk=1\n");
    const std::string pid = std::to_string(::getpid());
    // Four leftovers carry this process's id with counters 0 to 3, and one carries a random
    // suffix. The last two files do not match the target's hidden temporary prefix: one has
    // another base name, the other lacks the leading dot.
    for (int n = 0; n < 4; ++n) dir.write(".Vireon.ini.tmp-" + pid + "-" + std::to_string(n), "[A]\nk=half");
    dir.write(".Vireon.ini.tmp-Ab12Cd", "killed during a save");
    dir.write(".Other.ini.tmp-1-0", "not ours");
    dir.write("Vireon.ini.tmp-1-0", "not ours either");

    IniFile f = IniFile::load(path);
    f.set("A", "k", "2");
    std::string why;
    // The save must succeed even though every name built from this process id and a small counter
    // is already taken.
    ASSERT_TRUE(f.save(path, &why)) << why;
    EXPECT_EQ(readFile(path), "[A]\nk=2\n");

    // One held by a save in progress (its lock) stays; the others are gone.
    const std::string running = dir.write(".Vireon.ini.tmp-Run123", "being written");
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The count of 5 shows that save itself left the leftovers in place. They are the four
    // id-named files and the random-suffix one; Run123 survives while its lock is held, and is the
    // single one removed once the descriptor is closed.
    EXPECT_EQ(IniFile::removeStaleTemporaries(path), 5);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".Other.ini.tmp-1-0", ".Vireon.ini.tmp-Run123",
                                                             "Vireon.ini", "Vireon.ini.tmp-1-0"}));
    ::close(held);
    EXPECT_EQ(IniFile::removeStaleTemporaries(path), 1);
    EXPECT_EQ(readFile(path), "[A]\nk=2\n");
}

TEST(IniFile, NewFileGetsTheUsualModeAndFailuresSayWhy) {
    TempDir dir;
    // With umask 022 a newly created file should be 0666 masked to 0644. The failure message notes
    // that mkstemp alone would create 0600. The previous mask is put back afterwards.
    const mode_t mask = ::umask(022);
    IniFile f;
    f.set("A", "k", "1");
    ASSERT_TRUE(f.save(dir.file("Vireon.ini")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("Vireon.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "not mkstemp's 0600";
    ::umask(mask);

    std::string why;
    // A failed save fills why with the system error text, here that of a missing folder.
    EXPECT_FALSE(f.save(dir.file("missing/Vireon.ini"), &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST(IniFile, SaveFollowsSymlink) {
    TempDir dir;
    const std::string real = dir.write("real/Vireon.ini", "[A]\nk=1\n");
    const std::string link = dir.file("Vireon.ini");
    // Vireon.ini is a link to real/Vireon.ini. The save must keep the link in place and put the
    // new text in the real file, not replace the link with a regular file.
    fs::create_symlink(real, link);
    IniFile f;
    f.set("A", "k", "3");
    ASSERT_TRUE(f.save(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "[A]\nk=3\n");
}

// Saves that cannot succeed, even for root: each leaves what was there untouched and no
// temporary file behind.
TEST(IniFile, FailedSaveLeavesOldState) {
    TempDir dir;
    IniFile f;
    f.set("A", "k", "new");

    // The folder of the file is a regular file.
    const std::string notAFolder = dir.write("plain", "i am a file");
    EXPECT_FALSE(f.save(notAFolder + "/Vireon.ini"));
    EXPECT_EQ(readFile(notAFolder), "i am a file");

    // The target is a folder.
    fs::create_directories(dir.file("Vireon.ini/inside"));
    EXPECT_FALSE(f.save(dir.file("Vireon.ini")));
    EXPECT_TRUE(fs::is_directory(dir.file("Vireon.ini/inside")));

    // The folder does not exist.
    EXPECT_FALSE(f.save(dir.file("missing/Vireon.ini")));
    // save creates no missing folders.
    EXPECT_FALSE(fs::exists(dir.file("missing")));

    // Only the two files made above remain, so no failed save left a temporary beside them.
    EXPECT_EQ((std::vector<std::string>{"Vireon.ini", "plain"}), filesIn(dir.path()));
}

TEST(IniFile, FullDiskKeepsOldFileByteForByte) {
    TempDir dir;
    const std::string old = "[Playback]\r\nVolume=40\r\n";
    const std::string path = dir.write("Vireon.ini", old);
    IniFile f = IniFile::load(path);
    // The 64 KiB value is far beyond the 4096-byte file-size limit set below.
    f.set("Playback", "Big", std::string(64 * 1024, 'x'));

    // A file-size limit makes the write fail part-way, as a full disk does (root included).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes the oversized write fail with an error instead of killing the test
    // process.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal handler are restored right after save and before any check runs.
    const bool saved_ok = f.save(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    // The old file survives byte for byte, CRLF endings included.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"Vireon.ini"});
}

TEST(IniFile, ReadOnlyFolderKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.write("ro/Vireon.ini", "[A]\nk=1\n");
    // The parent must be 0755 so an unprivileged process can reach ro, which is 0555 and so
    // refuses new entries.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0555), 0);
    // asUnprivileged runs the lambda without root and hands back its code, as decoded in the
    // message below. ro is made writable again before the checks run.
    const int result = testsupport::asUnprivileged([&] {
        if (::access(dir.file("ro").c_str(), W_OK) == 0) return 2;
        IniFile f = IniFile::load(path);
        f.set("A", "k", "2");
        return f.save(path) ? 1 : 0;
    });
    ::chmod(dir.file("ro").c_str(), 0755);
    EXPECT_EQ(result, 0) << "1: saved into a read-only folder, 2: the folder binds nobody, 100+: could not drop privileges";
    EXPECT_EQ(readFile(path), "[A]\nk=1\n");
    EXPECT_EQ(filesIn(dir.file("ro")), std::vector<std::string>{"Vireon.ini"});
}

}  // namespace
