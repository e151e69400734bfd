/*
 * Checks the supported file-type table against Qt's MIME database and the shipped desktop entry,
 * then the desktop-entry Exec value, the text edits to mimeapps.list, and whole registration runs.
 * Shell helpers (`run`, `shellQuote`, `haveTool`) drive outside tools such as
 * desktop-file-validate, gio and xdg-mime, and a test skips when its tool is missing. `Desktop`
 * builds a throwaway set of XDG folders with another player as the default for audio/flac, plus a
 * script as the program. The rest then compare what the tools report before registering, after it
 * and after unregistering.
 */
#include "platform/file_types.h"

#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <QMimeDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using filetypes::Edit;
using testsupport::readFile;
using testsupport::TempDir;

// Splits a ';'-separated list and drops empty parts: "audio/flac;audio/mpeg;" gives two items and
// "" gives none.
std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    for (const QString& part : QString::fromStdString(list).split(';', Qt::SkipEmptyParts)) out.push_back(part.toStdString());
    return out;
}

// Runs a shell command line; its standard output, and its exit status in `status`.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    // If the shell cannot be started, returns empty output and leaves `status` untouched.
    if (!p) return out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    const int s = ::pclose(p);
    // A command killed by a signal reports -1 instead of an exit code.
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

// Wraps in single quotes and turns each quote into '\'' so the shell reads the text literally:
// it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `command -v` prints the tool's path only when the shell can find it.
bool haveTool(const char* name) { return !run(std::string("command -v ") + name).empty(); }

TEST(FileTypesTable, EveryTypeIsOneTheMimeDatabaseGivesItsExtension) {
    const QMimeDatabase db;
    std::set<std::string> extensions;
    for (const filetypes::FileType& row : filetypes::fileTypes()) {
        // Each extension may appear only once in the table.
        EXPECT_TRUE(extensions.insert(row.extension).second) << row.extension << " twice";
        QStringList known;
        // Names and aliases both count, so a row may list either one the database gives for a file
        // named "x" plus the extension.
        for (const QMimeType& t : db.mimeTypesForFileName(QString("x") + row.extension)) {
            known << t.name();
            known << t.aliases();
        }
        const std::vector<std::string> types = split(row.mimeTypes);
        if (types.empty()) {
            // A row with no types is allowed only when the database knows no type for that
            // extension either.
            EXPECT_TRUE(known.isEmpty()) << row.extension << " has types: " << known.join(' ').toStdString();
        }
        for (const std::string& type : types) {
            EXPECT_TRUE(known.contains(QString::fromStdString(type)))
                << row.extension << ": " << type << " not in " << known.join(' ').toStdString();
        }
    }
}

TEST(FileTypesTable, TheInstalledDesktopEntryListsTheSameTypes) {
    const std::string entry = readFile(VIREON_SOURCE_DIR "/resources/vireon.desktop");
    const std::size_t at = entry.find("\nMimeType=");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = entry.find('\n', at + 1);
    // Skips the 10 characters of "\nMimeType=" to reach the list; if the line has no end, the rest
    // of the file is taken.
    const auto listed = split(entry.substr(at + 10, end - at - 10));
    const auto ours = filetypes::allMimeTypes();
    // Compared as sets, so order and repeats in either list do not matter.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), std::set<std::string>(ours.begin(), ours.end()));
}

TEST(FileTypesExec, PathsAreQuotedAndEscapedForDesktopEntries) {
    struct Case {
        std::string program;
        std::optional<std::string> exec;
    };
    const Case cases[] = {
        {"/usr/bin/vireon", "/usr/bin/vireon %F"},
        {"/opt/Vireon-1.2_x86=64/vireon", "/opt/Vireon-1.2_x86=64/vireon %F"},
        {"/home/u/My Apps/vireon", R"("/home/u/My Apps/vireon" %F)"},
        {"/home/u/it's/vireon", R"("/home/u/it's/vireon" %F)"},
        {"/opt/a\"b/vireon", R"("/opt/a\\"b/vireon" %F)"},
        {"/opt/$HOME/vireon", R"("/opt/\\$HOME/vireon" %F)"},
        {"/opt/`x`/vireon", R"("/opt/\\`x\\`/vireon" %F)"},
        {"/opt/a\\b/vireon", R"("/opt/a\\\\b/vireon" %F)"},
        {"/opt/100%/vireon", "/opt/100%%/vireon %F"},
        {"/opt/100% sure/vireon", R"("/opt/100%% sure/vireon" %F)"},
        {"/opt/été/vireon", "/opt/été/vireon %F"},
        {"/opt/a\nb/vireon", std::nullopt},
        {"/opt/a\tb/vireon", std::nullopt},
        {"relative/vireon", std::nullopt},
        {"", std::nullopt},
        {"/opt/\xff/vireon", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(filetypes::execValue(c.program), c.exec) << c.program;
}

std::string validationComplaints(const std::string& entry) {
    int status = -1;
    std::string complaints = run("desktop-file-validate " + shellQuote(entry) + " 2>&1", &status);
    // A failing run with no output still yields text, so an empty result means the validator
    // accepted the entry.
    if (status != 0 && complaints.empty()) complaints = "exit status " + std::to_string(status);
    return complaints;
}

TEST(FileTypesExec, DesktopFileValidateAcceptsTheEntries) {
    if (!haveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils missing";
    TempDir dir;
    // The second path packs every character the Exec rules escape into one program path.
    for (const char* program : {"/usr/bin/vireon", "/home/u/My \"Apps\" $HOME 100% `x` a\\b (it's) #1/vireon"}) {
        const auto exec = filetypes::execValue(program);
        ASSERT_TRUE(exec);
        EXPECT_EQ(validationComplaints(dir.write("vireon.desktop", filetypes::desktopEntry(*exec))), "") << program;
    }
}

// A desktop launching the entry passes a file with blanks to a program whose path has blanks,
// quotes, '$', '`' and '\' as one argument. (GLib looks for the program before it turns "%%"
// back into '%', so a '%' in the path is checked by the validator only.)
TEST(FileTypesExec, TheEntryLaunchesTheProgramWithOneArgument) {
    if (!haveTool("gio")) GTEST_SKIP() << "gio missing";
    TempDir dir;
    const std::string folder = dir.path() + "/My \"Apps\" $HOME `x` a\\b (it's)";
    fs::create_directories(folder);
    const std::string program = folder + "/vireon";
    const std::string marker = dir.file("arguments");
    {
        std::ofstream script(program);
        // The script writes its argument count and then each argument on its own line, so a split
        // argument changes both.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << shellQuote(marker) << "\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    const auto exec = filetypes::execValue(program);
    ASSERT_TRUE(exec);
    const std::string entry = dir.write("vireon.desktop", filetypes::desktopEntry(*exec));

    const std::string media = dir.write("a song 'x'.flac", "x");
    // Display variables are removed for the launch; stderr is merged so it does not reach the
    // test's output.
    run("env -u DISPLAY -u WAYLAND_DISPLAY gio launch " + shellQuote(entry) + " " + shellQuote(media) + " 2>&1");
    // gio may return before the launched script has run, so this polls for the marker for up to
    // 100 × 50 ms = 5 s.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) ::usleep(50000);
    // Exactly one argument, equal to the song path with its blanks and quotes.
    EXPECT_EQ(readFile(marker), "1\n" + media + "\n");
}

TEST(FileTypesMimeApps, EditsKeepEveryOtherByte) {
    struct Case {
        const char* name;
        std::string before;
        Edit edit;
        std::string after;
    };
    const std::vector<std::string> types = {"audio/flac", "audio/mpeg"};
    // Each case runs on both audio/flac and audio/mpeg; registering puts the entry first in each
    // Default Applications list once, and unregistering removes it only where it leads.
    const Case cases[] = {
        {"missing file", "", Edit::kRegister,
         "[Default Applications]\naudio/flac=vireon.desktop;\naudio/mpeg=vireon.desktop;\n"},
        {"another program first",
         "[Default Applications]\naudio/flac=rhythmbox.desktop;vlc.desktop;\n", Edit::kRegister,
         "[Default Applications]\naudio/flac=vireon.desktop;rhythmbox.desktop;vlc.desktop;\naudio/mpeg=vireon.desktop;\n"},
        {"already ours", "[Default Applications]\naudio/flac=vireon.desktop;x.desktop;\naudio/mpeg=vireon.desktop;\n",
         Edit::kRegister, "[Default Applications]\naudio/flac=vireon.desktop;x.desktop;\naudio/mpeg=vireon.desktop;\n"},
        {"ours further down moves first, once",
         "[Default Applications]\naudio/flac=x.desktop;vireon.desktop;\naudio/mpeg=vireon.desktop;\n", Edit::kRegister,
         "[Default Applications]\naudio/flac=vireon.desktop;x.desktop;\naudio/mpeg=vireon.desktop;\n"},
        {"other sections, comments, blanks, CR LF and a last line without its end",
         "# mine\r\n[Added Associations]\r\naudio/flac=x.desktop;\r\n\r\n[Default Applications]\r\ntext/plain = gedit.desktop;\r\n"
         "audio/flac = x.desktop;\r\n\r\n[Removed Associations]\r\naudio/mpeg=y.desktop;",
         Edit::kRegister,
         "# mine\r\n[Added Associations]\r\naudio/flac=x.desktop;\r\n\r\n[Default Applications]\r\ntext/plain = gedit.desktop;\r\n"
         "audio/flac=vireon.desktop;x.desktop;\r\naudio/mpeg=vireon.desktop;\r\n\r\n[Removed Associations]\r\naudio/mpeg=y.desktop;"},
        {"no defaults section, no final line end", "[Added Associations]\naudio/flac=x.desktop;", Edit::kRegister,
         "[Added Associations]\naudio/flac=x.desktop;\n[Default Applications]\naudio/flac=vireon.desktop;\naudio/mpeg=vireon.desktop;\n"},
        {"unregister gives the old default back",
         "[Default Applications]\naudio/flac=vireon.desktop;rhythmbox.desktop;\naudio/mpeg=vireon.desktop;\ntext/plain=gedit.desktop;\n",
         Edit::kUnregister, "[Default Applications]\naudio/flac=rhythmbox.desktop;\ntext/plain=gedit.desktop;\n"},
        {"unregister of a list without its final ';'", "[Default Applications]\naudio/mpeg = vireon.desktop\n",
         Edit::kUnregister, "[Default Applications]\n"},
        {"unregister leaves a type another program holds",
         "[Default Applications]\naudio/flac=x.desktop;vireon.desktop;\n", Edit::kUnregister,
         "[Default Applications]\naudio/flac=x.desktop;vireon.desktop;\n"},
        {"unregister without a defaults section", "[Added Associations]\naudio/flac=vireon.desktop;\n", Edit::kUnregister,
         "[Added Associations]\naudio/flac=vireon.desktop;\n"},
        {"a look-alike name is not ours", "[Default Applications]\naudio/flac=vireon.desktop.old;\n", Edit::kUnregister,
         "[Default Applications]\naudio/flac=vireon.desktop.old;\n"},
    };
    // Both edits are pure text functions: file content in, content out.
    for (const Case& c : cases) EXPECT_EQ(filetypes::editMimeApps(c.before, types, c.edit), c.after) << c.name;
    for (const Case& c : cases) {
        if (c.edit != Edit::kRegister) continue;
        // Registering then unregistering leaves what registering found, apart from the types
        // that had no list and the line end a final line gains.
        const std::string back = filetypes::editMimeApps(c.after, types, Edit::kUnregister);
        // Unregistering and registering again must reproduce the registered text exactly.
        EXPECT_EQ(filetypes::editMimeApps(back, types, Edit::kRegister), c.after) << c.name;
    }
}

// Temporary XDG folders with another player holding audio/flac, and a program (a script) at
// `folder`/vireon, so that desktops find the program the entry names.
struct Desktop {
    // Owns the temporary folder; every path below lies inside it.
    TempDir dir;
    filetypes::Places places;
    std::string mimeApps;
    std::string entry;

    explicit Desktop(const std::string& folder = "programs") {
        places.dataHome = dir.path() + "/data";
        places.configHome = dir.path() + "/config";
        // The program must exist and be runnable, since desktops look it up before using the
        // entry.
        places.program = dir.write(folder + "/vireon", "#!/bin/sh\nexit 0\n");
        fs::permissions(places.program, fs::perms::owner_all);
        mimeApps = places.configHome + "/mimeapps.list";
        entry = places.dataHome + "/applications/vireon.desktop";
        // The other player's entry, in the data folder, so the tools can resolve "other.desktop"
        // as a default.
        dir.write("data/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n");
        // An empty system data folder keeps the tools from reading the host's system-wide entries.
        dir.write("system/applications/.keep", "");
    }

    std::string environment() const {
        // Clears the variables that name a desktop session and points HOME and every XDG folder
        // into the temp folder, so the tools read only the test's files.
        return "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID "
               "HOME=" + shellQuote(dir.path()) + " XDG_DATA_HOME=" + shellQuote(places.dataHome) +
               " XDG_CONFIG_HOME=" + shellQuote(places.configHome) + " XDG_DATA_DIRS=" + shellQuote(dir.path() + "/system") +
               " XDG_CONFIG_DIRS=" + shellQuote(dir.path() + "/system");
    }

    // The default handler of `type` as xdg-mime reports it.
    std::string xdgMimeDefault(const std::string& type) const {
        std::string out = run(environment() + " xdg-mime query default " + type + " 2>/dev/null");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The default handler of `type` as GLib (GNOME, GTK file managers) reports it.
    std::string gioDefault(const std::string& type) const {
        const std::string out = run(environment() + " gio mime " + type + " 2>/dev/null");
        const std::size_t colon = out.find(": ");
        // Takes the text after the first ": " up to the first line end, so "...: other.desktop\n"
        // gives "other.desktop"; no colon gives an empty string.
        return colon == std::string::npos ? std::string() : out.substr(colon + 2, out.find('\n') - colon - 2);
    }
};

// Inode plus modification time: a file rewritten in place changes the time, and one replaced by
// rename changes the inode.
struct FileStamp {
    ino_t inode = 0;
    timespec mtime {};
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};
FileStamp stampOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, st.st_mtim};
}

TEST(FileTypesDesktop, RegisteringMakesVireonTheDefaultAndUnregisteringGivesItBack) {
    // Checks the fixed path rather than `haveTool`.
    if (!fs::exists("/usr/bin/xdg-mime")) GTEST_SKIP() << "xdg-utils missing";
    Desktop d;
    const std::string before = "[Default Applications]\naudio/flac=other.desktop;\n";
    d.dir.write("config/mimeapps.list", before);
    // Confirms the temporary setup is what the tool sees before anything is registered.
    ASSERT_EQ(d.xdgMimeDefault("audio/flac"), "other.desktop");

    const auto first = filetypes::registerAllTypes(d.places);
    EXPECT_TRUE(first.desktopEntryWritten);
    EXPECT_TRUE(first.mimeAppsWritten);
    EXPECT_EQ(d.xdgMimeDefault("audio/flac"), "vireon.desktop");
    // A second type confirms the whole table is registered, not just the type the list already
    // held.
    EXPECT_EQ(d.xdgMimeDefault("video/x-matroska"), "vireon.desktop");
    EXPECT_NE(readFile(d.entry).find("Exec=" + d.places.program + " %F\n"), std::string::npos);

    // A second start finds everything in place and writes nothing.
    const FileStamp entryStamp = stampOf(d.entry), listStamp = stampOf(d.mimeApps);
    const auto second = filetypes::registerAllTypes(d.places);
    EXPECT_FALSE(second.desktopEntryWritten);
    EXPECT_FALSE(second.mimeAppsWritten);
    EXPECT_TRUE(stampOf(d.entry) == entryStamp);
    EXPECT_TRUE(stampOf(d.mimeApps) == listStamp);

    const auto off = filetypes::unregisterAllTypes(d.places);
    EXPECT_TRUE(off.mimeAppsWritten);
    EXPECT_EQ(d.xdgMimeDefault("audio/flac"), "other.desktop");
    // Unregistering restores the list byte for byte, while the desktop entry is left in place.
    EXPECT_EQ(readFile(d.mimeApps), before);
    EXPECT_TRUE(fs::exists(d.entry));
}

// xdg-mime's own lookup takes Exec up to its first blank, so it cannot see a program in a
// folder with blanks; GLib reads the quoted path.
TEST(FileTypesDesktop, AProgramInAFolderWithBlanksBecomesTheDefault) {
    if (!haveTool("gio")) GTEST_SKIP() << "gio missing";
    Desktop d("My Programs (v2)");
    d.dir.write("config/mimeapps.list", "[Default Applications]\naudio/flac=other.desktop;\n");
    ASSERT_EQ(d.gioDefault("audio/flac"), "other.desktop");
    filetypes::registerAllTypes(d.places);
    EXPECT_EQ(d.gioDefault("audio/flac"), "vireon.desktop");
    EXPECT_EQ(d.gioDefault("audio/x-mpegurl"), "vireon.desktop");
    filetypes::unregisterAllTypes(d.places);
    EXPECT_EQ(d.gioDefault("audio/flac"), "other.desktop");
}

TEST(FileTypesDesktop, AMovedProgramRewritesTheEntryOnly) {
    Desktop d;
    filetypes::registerAllTypes(d.places);
    const std::string list = readFile(d.mimeApps);
    // Only the program path changes between the two runs.
    d.places.program = d.dir.path() + "/elsewhere/vireon";
    const auto moved = filetypes::registerAllTypes(d.places);
    EXPECT_TRUE(moved.desktopEntryWritten);
    // The list names the entry, not the program, so it stays as it was while the entry's Exec line
    // is rewritten.
    EXPECT_FALSE(moved.mimeAppsWritten);
    EXPECT_EQ(readFile(d.mimeApps), list);
    EXPECT_NE(readFile(d.entry).find(d.dir.path() + "/elsewhere/vireon"), std::string::npos);
}

TEST(FileTypesDesktop, APathWithANewlineRegistersNothing) {
    Desktop d;
    // A newline makes `execValue` give no value, so nothing may be created, not even the folders'
    // files.
    d.places.program = d.dir.path() + "/a\nb/vireon";
    const auto out = filetypes::registerAllTypes(d.places);
    EXPECT_FALSE(out.desktopEntryWritten || out.mimeAppsWritten);
    EXPECT_FALSE(fs::exists(d.entry));
    EXPECT_FALSE(fs::exists(d.mimeApps));
}

TEST(FileTypesDesktop, AReadOnlyListStaysWholeAndNoTemporaryIsLeft) {
    Desktop d;
    const std::string before = "[Default Applications]\naudio/flac=other.desktop;\n";
    d.dir.write("config/mimeapps.list", before);
    ::chmod(d.mimeApps.c_str(), 0444);
    for (const std::string& folder : {d.dir.path(), d.places.configHome, d.places.dataHome, d.places.dataHome + "/applications"})
        ::chmod(folder.c_str(), 0777);
    // The lambda runs with reduced privileges and its return value comes back as `result`, so 0
    // means the list was not reported as written.
    const int result = testsupport::asUnprivileged([&] {
        const auto out = filetypes::registerAllTypes(d.places);
        return out.mimeAppsWritten ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(d.mimeApps), before);
    // Only the list may remain in the config folder: any temporary file from a failed write must
    // have been removed.
    for (const auto& e : fs::directory_iterator(d.places.configHome))
        EXPECT_EQ(e.path().filename(), "mimeapps.list") << "left behind: " << e.path();
}

}  // namespace
