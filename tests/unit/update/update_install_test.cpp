#include "update/update_install.h"

#include "archive_maker.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveEntry;
using testsupport::TempDir;

// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Runs the script as the program would start it and waits for it; its exit status.
int runScript(const std::string& folder, const std::vector<std::string>& arguments) {
    const std::string script = folder + "/update.sh";
    std::ofstream(script) << update::updateScript();
    std::string command = "/bin/sh '" + script + "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    return std::system(command.c_str());
}

// The started program writes its marker with echo: the file exists a moment before its line is
// in it, so the wait is for the whole line.
bool waitForFile(const std::string& path) {
    const auto written = [&] {
        const std::string text = fs::exists(path) ? testsupport::readFile(path) : std::string();
        return !text.empty() && text.back() == '\n';
    };
    for (int i = 0; i < 200 && !written(); ++i) ::usleep(50000);
    return written();
}

std::set<std::string> filesBelow(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

TEST(UpdateScript, AnArchiveReplacesTheProgramKeepsTheSettingsAndCleansUp) {
    TempDir dir;
    const std::string program = dir.path() + "/My Vireon";
    fs::create_directories(program + "/docs");
    std::ofstream(program + "/vireon") << "old";
    std::ofstream(program + "/Vireon.ini") << "[General]\n";
    std::ofstream(program + "/docs/old.txt") << "stays";
    const std::string marker = dir.file("started");
    const std::string archive = dir.file("download.tar");
    ASSERT_TRUE(testsupport::writeTarGz(archive, {{ArchiveEntry::Kind::kFolder, "Vireon/", "", 0755},
                                                  {ArchiveEntry::Kind::kFile, "Vireon/vireon",
                                                   "#!/bin/sh\necho \"$0\" > '" + marker + "'\n", 0755},
                                                  {ArchiveEntry::Kind::kFile, "Vireon/docs/readme.txt", "new"}}));
    ASSERT_EQ(runScript(program, {"archive", std::to_string(endedProcess()), archive, program, program + "/vireon", "60"}), 0);
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(testsupport::readFile(marker), program + "/vireon\n");
    EXPECT_EQ(filesBelow(program), (std::set<std::string>{"vireon", "Vireon.ini", "docs", "docs/old.txt", "docs/readme.txt"}));
    EXPECT_EQ(testsupport::readFile(program + "/docs/readme.txt"), "new");
    EXPECT_FALSE(fs::exists(archive));
}

TEST(UpdateScript, AnAppImageReplacesTheOneInUse) {
    TempDir dir;
    const std::string marker = dir.file("started");
    const std::string appImage = dir.write("apps/Vireon.AppImage", "old");
    const std::string downloaded = dir.write("download.AppImage", "#!/bin/sh\necho new > '" + marker + "'\n");
    ::chmod(downloaded.c_str(), 0600);
    ASSERT_EQ(runScript(dir.path() + "/apps", {"appimage", std::to_string(endedProcess()), downloaded, dir.path() + "/apps", appImage, "60"}), 0);
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(fs::status(appImage).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(filesBelow(dir.path() + "/apps"), (std::set<std::string>{"Vireon.AppImage"}));
}

TEST(UpdateScript, ItWaitsForTheOldProgramToEnd) {
    TempDir dir;
    const std::string marker = dir.file("started");
    const std::string appImage = dir.write("Vireon.AppImage", "old");
    const std::string downloaded = dir.write("download.AppImage", "#!/bin/sh\necho new > '" + marker + "'\n");
    const pid_t running = ::fork();
    if (running == 0) {
        ::sleep(4);
        ::_exit(0);
    }
    // Its parent reaps it as soon as it ends, as a desktop or shell does the program's.
    std::thread reaper([running] {
        int status = 0;
        ::waitpid(running, &status, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    runScript(dir.path(), {"appimage", std::to_string(running), downloaded, dir.path(), appImage, "60"});
    const auto waited = std::chrono::steady_clock::now() - start;
    reaper.join();
    // The script returned only once the process it waited for had ended (about 4 s after it began).
    EXPECT_GE(waited, std::chrono::seconds(3));
}

// The old program's process does not go away: a zombie whose parent never collects it (it
// has ended, so the script must not wait at all), and a copy stuck in its shutdown (waited
// for only as long as the script is told). Either way the update is installed and started
// while that process is still there.
TEST(UpdateScript, AnOldProcessThatStaysDoesNotHoldTheUpdate) {
    struct Case {
        const char* what;
        bool zombie;
        const char* waitSeconds;
    };
    const Case cases[] = {
        {"a zombie, with a wait far longer than the test", true, "3600"},
        {"a process that never ends, with a wait of 1 s", false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string marker = dir.file("started");
        const std::string appImage = dir.write("Vireon.AppImage", "old");
        const std::string downloaded = dir.write("download.AppImage", "#!/bin/sh\necho new > '" + marker + "'\n");
        const pid_t old = ::fork();
        if (old == 0) {
            if (!c.zombie) ::pause();
            ::_exit(0);
        }
        const std::string script = dir.path() + "/update.sh";
        std::ofstream(script) << update::updateScript();
        const pid_t runner = ::fork();
        if (runner == 0) {
            ::execl("/bin/sh", "sh", script.c_str(), "appimage", std::to_string(old).c_str(), downloaded.c_str(),
                    dir.path().c_str(), appImage.c_str(), c.waitSeconds, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Not a measure of speed: a script still waiting after a minute waits for good.
        int status = -1;
        for (int i = 0; i < 600 && ::waitpid(runner, &status, WNOHANG) == 0; ++i) ::usleep(100000);
        if (::waitpid(runner, &status, WNOHANG) == 0) {
            ADD_FAILURE() << "the script still waits for the old process";
            ::kill(runner, SIGKILL);
            ::waitpid(runner, &status, 0);
        }
        EXPECT_TRUE(waitForFile(marker));
        EXPECT_EQ(testsupport::readFile(marker), "new\n");
        // The old process was still there all along: it is collected only now.
        EXPECT_EQ(::waitpid(old, &status, WNOHANG), c.zombie ? old : 0);
        if (!c.zombie) {
            ::kill(old, SIGKILL);
            ::waitpid(old, &status, 0);
        }
    }
}

TEST(UpdateInstall, AFolderTheUserCannotWriteIsLeftAlone) {
    TempDir dir;
    const std::string program = dir.path() + "/program";
    fs::create_directories(program);
    std::ofstream(program + "/vireon") << "old";
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(program.c_str(), 0755);
    const std::string downloaded = dir.write("download.tar", "x");
    ::chmod(downloaded.c_str(), 0666);
    const int result = testsupport::asUnprivileged([&] {
        std::string reason;
        return update::startInstall({downloaded, true, program, program + "/vireon"}, reason) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filesBelow(program), (std::set<std::string>{"vireon"}));
}

}  // namespace
