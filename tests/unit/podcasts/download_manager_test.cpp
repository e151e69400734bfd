// Episode downloads from a server on 127.0.0.1: three at a time, the exact bytes, no file
// for a failed or cancelled download, and the finished messages the main window receives.
#include "podcasts/download_manager.h"

#include "platform/owned_threads.h"
#include "platform/ui_bridge.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace podcasts {
namespace {

using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

// Stands in for the main window: collects the finished messages the workers post and hands
// them to the manager on this (the test's) thread.
class Window {
public:
    Window() {
        ui::installHooks({[this](ui::WindowMessage m) {
                              std::lock_guard<std::mutex> g(lock_);
                              if (m.id == ui::kMsgPodcastDownloadDone) posted_.push_back({int(m.wParam), m.lParam != 0});
                              wake_.notify_all();
                          },
                          {}});
    }
    ~Window() { ui::installHooks({}); }

    // Delivers messages until no download is left; the results in order of arrival.
    std::vector<bool> runUntilIdle() {
        std::vector<bool> results;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pendingDownloads() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait_for(g, std::chrono::milliseconds(100), [this] { return !posted_.empty(); });
            while (!posted_.empty()) {
                const auto [id, ok] = posted_.front();
                posted_.pop_front();
                g.unlock();
                results.push_back(ok);
                onDownloadFinished(id, ok);
                g.lock();
            }
        }
        return results;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::pair<int, bool>> posted_;
};

std::string bodyFor(const std::string& path) { return "audio of " + path + std::string(40, '#'); }

std::vector<std::string> partFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().extension() == ".part") out.push_back(e.path());
    return out;
}

TEST(Downloads, FiveEpisodesThreeAtATime) {
    HttpTestServer server([](const std::string& path) {
        HttpAnswer a;
        a.body = bodyFor(path);
        a.dripMs = 10;  // about half a second each, so that they overlap
        return a;
    });
    testsupport::TempDir dir;
    Window window;
    std::vector<DownloadJob> jobs;
    for (int i = 1; i <= 5; ++i)
        jobs.push_back({"Ep " + std::to_string(i), dir.file("show/ep" + std::to_string(i) + ".mp3"),
                        server.url("/ep" + std::to_string(i) + ".mp3")});
    enqueueDownloads(jobs);
    enqueueDownload(jobs[0]);  // already running: nothing more
    const std::vector<bool> results = window.runUntilIdle();
    EXPECT_EQ(results, std::vector<bool>(5, true));
    EXPECT_EQ(server.mostAtOnce(), 3);
    EXPECT_EQ(server.requests(), 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(testsupport::readFile(dir.file("show/ep" + std::to_string(i) + ".mp3")),
                  bodyFor("/ep" + std::to_string(i) + ".mp3"));
    EXPECT_TRUE(partFiles(dir.path()).empty());

    enqueueDownload(jobs[1]);  // the file exists now: nothing happens
    EXPECT_EQ(pendingDownloads(), 0);
}

TEST(Downloads, FailuresLeaveNoFile) {
    HttpTestServer server([](const std::string& path) {
        HttpAnswer a;
        a.body = "<html>not here</html>";
        if (path == "/missing.mp3") a.status = 404;
        if (path == "/cut.mp3") {
            a.body = std::string(10000, 'a');
            a.stallAfter = 100;
        }
        return a;
    });
    testsupport::TempDir dir;
    Window window;
    dir.write("file", "a file where a folder should be");
    enqueueDownloads({{"Missing", dir.file("missing.mp3"), server.url("/missing.mp3")},
                      {"Nowhere", dir.file("nowhere.mp3"),
                       "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/x.mp3"},
                      {"Unwritable", dir.file("file/inside/a/file.mp3"), server.url("/ok.mp3")}});
    EXPECT_EQ(window.runUntilIdle(), std::vector<bool>(3, false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.mp3")));
    EXPECT_TRUE(partFiles(dir.path()).empty());
}

// Closing while episodes download: what finished stays whole, the running downloads end within
// the thread owner's wait at exit, and none leaves a partial file or starts afterwards.
TEST(Downloads, ExitStopsRunningDownloadsAndKeepsFinishedOnes) {
    HttpTestServer server([](const std::string& path) {
        HttpAnswer a;
        a.body = std::string(100000, 'z');
        if (path == "/done.mp3") a.body = bodyFor(path);
        else a.stallAfter = 5000;  // sends a little, then nothing
        return a;
    });
    testsupport::TempDir dir;
    Window window;
    enqueueDownload({"Done", dir.file("done.mp3"), server.url("/done.mp3")});
    EXPECT_EQ(window.runUntilIdle(), std::vector<bool> {true});
    enqueueDownloads({{"A", dir.file("a.mp3"), server.url("/a.mp3")}, {"B", dir.file("b.mp3"), server.url("/b.mp3")},
                      {"C", dir.file("c.mp3"), server.url("/c.mp3")}, {"D", dir.file("d.mp3"), server.url("/d.mp3")}});
    while (server.requests() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(partFiles(dir.path()).empty()) << "the stalled downloads have begun writing";

    // The window's exit: the downloads are cancelled, then the owner stops its threads.
    cancelAllDownloads();
    EXPECT_EQ(pendingDownloads(), 0);
    const int leftBefore = threads::leftBehind();
    EXPECT_EQ(threads::stopAll(), leftBefore) << "every download ended within the owner's wait";
    EXPECT_EQ(threads::running(), 0);
    EXPECT_TRUE(partFiles(dir.path()).empty());
    EXPECT_EQ(server.requests(), 4);  // the queued fourth never started
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
    EXPECT_EQ(testsupport::readFile(dir.file("done.mp3")), bodyFor("/done.mp3"));

    enqueueDownload({"Late", dir.file("late.mp3"), server.url("/done.mp3")});
    window.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(dir.file("late.mp3"))) << "nothing starts once the program is ending";
    threads::reopen();
}

}  // namespace
}  // namespace podcasts
