// Files in the user's folder that the program cannot use: a database that is no database or
// is read-only, and a folder where nothing can be written. The program starts, plays, says
// once what is lost, and leaves the user's files as they were.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testsupport::readFile;

constexpr const char* kDatabaseWarning =
    "Bookmarks, remembered positions and song history are not available: the database could not be opened.";
// Settings every case starts from; the run checks that they were read.
constexpr const char* kSettings = "[Playback]\nRepeatMode=1\n[Custom]\nKeptByHand=yes\n";

// What the read-only cases hand to their child process.
constexpr const char* kChildFolder = "VIREON_APPTEST_FOLDER";
constexpr const char* kChildMedia = "VIREON_APPTEST_MEDIA";
constexpr const char* kChildDone = "VIREON_APPTEST_DONE";
constexpr const char* kChildSettingsReadOnly = "VIREON_APPTEST_SETTINGS_READ_ONLY";
constexpr const char* kNotSaved = "The settings could not be saved.";

std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class AppUnusableFiles : public AppSession {
protected:
    // Plays `media` from the settings and database in the portable folder, where the database
    // cannot be used: the user is told once, spoken and shown; playback and the other commands
    // go on; M adds nothing and says nothing. With `settingsReadOnly`, the failed save of the
    // repeat mode is said once, with the command's own announcement.
    void playWithoutDatabase(const std::string& media, bool settingsReadOnly = false) {
        closeEveryMessageBox();
        ASSERT_TRUE(start({media}));
        ASSERT_TRUE(waitUntil([&] { return !messageBoxes.empty() && !stillInModal(); }));
        EXPECT_EQ(messageBoxes, Strings {kDatabaseWarning});
        EXPECT_TRUE(waitForSpeech(kDatabaseWarning));

        ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
        const long long from = outputBytes();
        ASSERT_TRUE(waitUntil([&] { return outputBytes() > from + 65536; }));
        EXPECT_GT(outputPeak(from, outputBytes()), 0.05f) << "the tone is heard";

        const std::size_t mark = speechMark();
        press(Qt::Key_M);
        press(Qt::Key_E);
        const std::string repeatAll = settingsReadOnly ? std::string("Repeat all, ") + kNotSaved : "Repeat all";
        EXPECT_TRUE(waitForSpeechAfter(mark, repeatAll)) << "the settings were read";
        if (settingsReadOnly) {
            press(Qt::Key_E);
            EXPECT_TRUE(waitForSpeechAfter(mark, "Repeat off")) << "the failed save is said once";
        }
        flushSpeech();
        EXPECT_EQ(timesSpoken("Bookmark added"), 0);
        EXPECT_EQ(timesSpoken(kDatabaseWarning), 1);
        quit();
        EXPECT_EQ(messageBoxes.size(), 1u) << "told once";
    }

    struct UserFolder {
        std::string path, database, settings;
        std::string databaseBytes, settingsBytes;
        std::set<std::string> names;
    };

    // A user folder with a database holding a bookmark and the settings above; then the
    // database is made read-only, and with `folderReadOnly` the settings and the folder too.
    // The child process of runTestAsUnprivileged plays from it. Returns the folder as it was.
    UserFolder runFromReadOnlyFolder(bool folderReadOnly) {
        UserFolder f;
        f.path = dir.file("user");
        fs::create_directory(f.path);
        f.database = f.path + "/Vireon.db";
        f.settings = dir.write("user/Vireon.ini", kSettings);
        EXPECT_TRUE(db::OpenDatabaseAt(f.database));
        EXPECT_GE(db::AddBookmark("/music/kept.flac", 12.0), 0);
        db::CloseDatabase();
        const std::string media = makeSine("tone.flac", 440, 20);
        const std::string done = dir.file("out/done");
        fs::create_directory(dir.file("out"));

        chmod(dir.path().c_str(), 0755);
        chmod(dir.file("out").c_str(), 0777);
        chmod(media.c_str(), 0644);
        chmod(f.database.c_str(), 0444);
        if (folderReadOnly) chmod(f.settings.c_str(), 0444);
        chmod(f.path.c_str(), folderReadOnly ? 0555 : 0777);
        f.databaseBytes = readFile(f.database);
        f.settingsBytes = readFile(f.settings);
        f.names = listing(f.path);

        const int status = runTestAsUnprivileged("AppUnusableFiles.ChildPlaysWithoutDatabase",
                                                 {std::string(kChildFolder) + "=" + f.path,
                                                  std::string(kChildMedia) + "=" + media,
                                                  std::string(kChildDone) + "=" + done,
                                                  std::string(kChildSettingsReadOnly) + "=" + (folderReadOnly ? "1" : "0")});
        chmod(f.path.c_str(), 0755);
        EXPECT_EQ(status, 0) << "the child's own output above tells what failed";
        EXPECT_TRUE(fs::exists(done)) << "the child ran the scenario to its end";
        return f;
    }
};

TEST_F(AppUnusableFiles, DatabaseThatIsNoDatabaseIsLeftAsItWas) {
    const std::string content = "My shopping list, not a database\n" + std::string(5000, 'x');
    const std::string file = dir.write("Vireon.db", content);
    writeSettings(kSettings);
    playWithoutDatabase(makeSine("tone.flac", 440, 20));
    EXPECT_EQ(readFile(file), content);
    const auto names = listing(dir.path());
    for (const char* extra : {"Vireon.db-wal", "Vireon.db-shm", "Vireon.db-journal"})
        EXPECT_EQ(names.count(extra), 0u) << extra;
}

// Random bytes over a few pages in the middle of a database full of the user's positions
// and bookmarks: found at open, told once, and the file is never written.
TEST_F(AppUnusableFiles, DamagedDatabaseIsFoundAtOpenAndLeftAsItWas) {
    const std::string file = dir.file("Vireon.db");
    ASSERT_TRUE(db::OpenDatabaseAt(file));
    for (int i = 0; i < 2000; ++i) {
        db::SavePosition("/music/book " + std::to_string(i) + ".mp3", 60.0 + i);
        db::AddBookmark("/music/book " + std::to_string(i) + ".mp3", i);
    }
    db::CloseDatabase();
    const std::string bytes = testsupport::scrambleMiddlePages(file, 3);
    ASSERT_FALSE(bytes.empty());
    writeSettings(kSettings);
    const std::string log = dir.file("test.log");
    logger::startAt(log);  // the window's exit sequence stops it

    playWithoutDatabase(makeSine("tone.flac", 440, 20));
    EXPECT_EQ(readFile(file), bytes);
    const auto names = listing(dir.path());
    for (const char* extra : {"Vireon.db-wal", "Vireon.db-shm", "Vireon.db-journal"})
        EXPECT_EQ(names.count(extra), 0u) << extra;
    const std::string logged = readFile(log);
    EXPECT_NE(logged.find("integrity check"), std::string::npos) << "the log says why:\n" << logged;
}

TEST_F(AppUnusableFiles, ReadOnlyDatabaseIsLeftAsItWas) {
    const UserFolder f = runFromReadOnlyFolder(false);
    EXPECT_EQ(readFile(f.database), f.databaseBytes);
    EXPECT_EQ(listing(f.path), f.names) << "no journal or temporary file is left";
    const storage::IniFile saved = storage::IniFile::load(f.settings);
    EXPECT_EQ(saved.getInt("Playback", "RepeatMode", -1), 2) << "the settings are still saved";
    EXPECT_EQ(saved.get("Custom", "KeptByHand"), "yes");
}

TEST_F(AppUnusableFiles, UnwritableSettingsFolderKeepsTheOldFiles) {
    const UserFolder f = runFromReadOnlyFolder(true);
    EXPECT_EQ(readFile(f.settings), f.settingsBytes);
    EXPECT_EQ(readFile(f.database), f.databaseBytes);
    EXPECT_EQ(listing(f.path), f.names);
}

// The second half of the two read-only cases above: the scenario as an unprivileged user, for
// whom read-only files really are read-only. Skipped when run on its own.
TEST_F(AppUnusableFiles, ChildPlaysWithoutDatabase) {
    const char* folder = std::getenv(kChildFolder);
    if (!folder) GTEST_SKIP() << "runs in the child process of the read-only cases";
    setenv("VIREON_PORTABLE_DIR", folder, 1);
    paths::resetForTests();
    const char* settingsReadOnly = std::getenv(kChildSettingsReadOnly);
    playWithoutDatabase(std::getenv(kChildMedia), settingsReadOnly && std::string(settingsReadOnly) == "1");
    if (!HasFailure()) std::ofstream(std::getenv(kChildDone)) << "done\n";
}

}  // namespace
}  // namespace apptest
