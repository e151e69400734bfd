// The YouTube dialog in the real window, with the fake tool as the program finds it (the
// self-updated copy's place in the portable folder).
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/owned_threads.h"
#include "playlist/playlist.h"
#include "podcasts/download_manager.h"
#include "shell/command_ids.h"
#include "shell/dispatcher.h"
#include "video/mpv_library.h"
#include "video/mpv_player.h"
#include "youtube/addresses.h"
#include "youtube/cache.h"
#include "youtube/playback.h"
#include "youtube/ui/youtube_dialog.h"
#include "support/http_test_server.h"
#include "support/media.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <signal.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using apptest::AppSession;

class AppYouTube : public AppSession {
protected:
    void SetUp() override {
        AppSession::SetUp();
        fs::create_directories(dir.file("cache"));
        fs::copy_file(VIREON_SOURCE_DIR "/tests/support/fake-yt-dlp", dir.file("cache/yt-dlp"));
        ::setenv("FAKE_YTDLP_LOG", dir.file("argv.log").c_str(), 1);
        ::setenv("FAKE_YTDLP_SECONDS", "20", 1);
    }
    void TearDown() override {
        AppSession::TearDown();
        for (const char* v : {"FAKE_YTDLP_LOG", "FAKE_YTDLP_SECONDS", "FAKE_YTDLP_RESULTS", "FAKE_YTDLP_MODE",
                              "FAKE_YTDLP_CHILD_PID", "FAKE_YTDLP_SOURCE", "FAKE_YTDLP_WAIT_FOR",
                              "FAKE_YTDLP_STREAM_URL"})
            ::unsetenv(v);
    }
    std::size_t toolRuns() const {
        std::ifstream in(dir.file("argv.log"));
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    youtube::YouTubeDialog* openDialog() {
        press(Qt::Key_Y, Qt::ControlModifier);
        waitUntil([] { return youtube::youTubeDialog() != nullptr && youtube::youTubeDialog()->isActiveWindow(); }, 5.0);
        return youtube::youTubeDialog();
    }
    void type(QWidget* target, const char* text) { QTest::keyClicks(target, text); }
    // The argv of every tool run so far, one JSON list a line.
    std::string toolLog() const { return testsupport::readFile(dir.file("argv.log")); }
    // A server on 127.0.0.1 whose /streamed.m4a is `seconds` of a 330 Hz tone (as the media
    // address the tool gives libmpv); its "-J" answer is pointed there. Null when ffmpeg failed.
    std::unique_ptr<testsupport::HttpTestServer> serveStream(int seconds) {
        const std::string streamed = dir.file("streamed.m4a");
        if (!testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=" + std::to_string(seconds), "-ac",
                                  "2", "-c:a", "aac", "-movflags", "+faststart", streamed}))
            return nullptr;
        auto server = std::make_unique<testsupport::HttpTestServer>([body = testsupport::readFile(streamed)](const std::string&) {
            testsupport::HttpAnswer a;
            a.contentType = "audio/mp4";
            a.body = body;
            return a;
        });
        ::setenv("FAKE_YTDLP_STREAM_URL", server->url("/streamed.m4a").c_str(), 1);
        return server;
    }
    // Searches for `words` in the open dialog and waits for the first page.
    QListWidget* search(youtube::YouTubeDialog* dialog, const char* words) {
        auto* edit = dialog->findChild<QLineEdit*>("youTubeSearch");
        auto* list = dialog->findChild<QListWidget*>("youTubeResults");
        if (!edit || !list) return nullptr;
        const std::size_t mark = speechMark();
        type(edit, words);
        pressIn(edit, Qt::Key_Return);
        if (!waitForSpeechAfter(mark, "Searching") || !waitUntil([&] { return list->count() > 0; }, 30)) return nullptr;
        list->setFocus();
        return list;
    }
};

TEST_F(AppYouTube, ASearchPagesThenPlaysDownloadedThenCachedAudio) {
    ::setenv("FAKE_YTDLP_RESULTS", "120", 1);
    const std::string before = makeSine("before.flac", 330, 30);
    ASSERT_TRUE(start({before, makeSine("next.flac", 550, 30)}));
    // As without libmpv: the audio is downloaded first, then played.
    youtube::setStreamPlayer({});
    youtube::YouTubeDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>("youTubeSearch");
    auto* list = dialog->findChild<QListWidget*>("youTubeResults");
    ASSERT_TRUE(edit && list);
    EXPECT_EQ(dialog->focusWidget(), edit);

    std::size_t mark = speechMark();
    type(edit, "cats");
    pressIn(edit, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Searching"));
    EXPECT_TRUE(waitForSpeechAfter(mark, "50 results"));
    ASSERT_EQ(list->count(), 50);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Result 0 for cats - Channel 0 [0:00]");

    // The selection reaching the last row loads the next page in the background: only the
    // 50 rows not listed yet are added, and the selection stays.
    list->setFocus();
    mark = speechMark();
    pressIn(list, Qt::Key_End);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Loading more"));
    EXPECT_TRUE(waitForSpeechAfter(mark, "50 more loaded", 30));
    EXPECT_EQ(list->count(), 100);
    EXPECT_EQ(list->currentRow(), 49);

    // Enter on a result not cached yet: downloaded, then played with its tone in the output.
    pressIn(list, Qt::Key_Home);
    const std::size_t runsBefore = toolRuns();
    mark = speechMark();
    pressIn(list, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Downloading audio"));
    EXPECT_TRUE(waitForSpeechAfter(mark, "Playing", 30));
    EXPECT_EQ(toolRuns(), runsBefore + 1);
    EXPECT_TRUE(fs::exists(youtube::cacheFolder() + "/yt-vid00000000.m4a"));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    const long long from = outputBytes();
    waitUntil([&] { return outputBytes() > from + 44100 * 8; }, 5.0);
    EXPECT_GT(outputPeak(from, outputBytes()), 0.05f);  // the tone (lavfi's sine is at 1/8)

    // What plays replaced the queue: one entry, current, named by the video's title (the
    // caption shows it, not the cache file's name), with its id and channel.
    const std::string cached = youtube::cacheFolder() + "/yt-vid00000000.m4a";
    const playlist::Playlist& q = playlist::queue();
    ASSERT_EQ(q.count(), 1);
    EXPECT_EQ(q.currentIndex, 0);
    EXPECT_EQ(q.items[0].location, cached);
    EXPECT_EQ(q.items[0].title, "Result 0 for cats");
    EXPECT_EQ(q.items[0].source.kind, playlist::EntrySource::Kind::kYouTube);
    EXPECT_EQ(q.items[0].source.id, "vid00000000");
    EXPECT_EQ(q.items[0].source.name, "Channel 0");
    EXPECT_TRUE(waitUntil([&] { return window->windowTitle().contains("Result 0 for cats"); }))
        << window->windowTitle().toStdString();

    // Again: from the cache, without running the tool.
    mark = speechMark();
    pressIn(list, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Playing from cache"));
    EXPECT_EQ(toolRuns(), runsBefore + 1);
    ASSERT_EQ(q.count(), 1);
    EXPECT_EQ(q.items[0].title, "Result 0 for cats");

    // Clearing the cache keeps the playing file and says how many went.
    std::string boxText;
    whenModalOpens([&](QWidget* box) { pressIn(focusOf(box), Qt::Key_Y, Qt::AltModifier); });
    whenModalOpens([&](QWidget* box) {
        boxText = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString() : "";
        pressIn(focusOf(box), Qt::Key_Escape);
    });
    shell::dispatchCommand(shell::kCmdClearYouTubeCache, 0);
    EXPECT_EQ(boxText, "Removed 1 cached files.");
    EXPECT_TRUE(fs::exists(youtube::cacheFolder() + "/yt-vid00000000.m4a"));
}

TEST_F(AppYouTube, AFirstPageOf37HasNoLoadMoreAndAFailedToolIsSaid) {
    ::setenv("FAKE_YTDLP_RESULTS", "37", 1);
    ASSERT_TRUE(start({}));
    youtube::YouTubeDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>("youTubeSearch");
    auto* list = dialog->findChild<QListWidget*>("youTubeResults");
    std::size_t mark = speechMark();
    type(edit, "dogs");
    pressIn(edit, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "37 results"));
    EXPECT_EQ(list->count(), 37);
    QPushButton* loadMore = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&Load More") loadMore = b;
    ASSERT_NE(loadMore, nullptr);
    EXPECT_FALSE(loadMore->isEnabled());

    ::setenv("FAKE_YTDLP_MODE", "exit1", 1);
    mark = speechMark();
    pressIn(list, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Failed to play this video", 30));
    ::setenv("FAKE_YTDLP_MODE", "garbage", 1);
    mark = speechMark();
    edit->setFocus();
    pressIn(edit, Qt::Key_Return);
    EXPECT_TRUE(waitForSpeechAfter(mark, "No results or search failed"));
    EXPECT_EQ(list->count(), 0);
    pressIn(edit, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return youtube::youTubeDialog() == nullptr; }, 5.0));
}

// With libmpv, a video not cached yet plays at once: its sound streams through libmpv (which asks
// the tool for the media address, here a file served on 127.0.0.1) while the audio downloads.
// When the download is there, playback moves to it through the audio chain: the echo switched on
// in the settings is heard, and the place is kept when the stream had played more than a
// second, else the file starts from the beginning. The stream is paused at the switch, so the
// place is exact (and stays paused).
struct SwitchCase {
    double streamAt;
    double startsAt;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << "stream at " << c.streamAt; }

class AppYouTubeStream : public AppYouTube, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AppYouTubeStream, TheStreamSwitchesToTheDownloadWithEffects) {
    if (!video::isLibmpvAvailable()) GTEST_SKIP() << "libmpv is not installed";
    const SwitchCase c = GetParam();
    const std::unique_ptr<testsupport::HttpTestServer> server = serveStream(120);
    ASSERT_TRUE(server);
    ::setenv("FAKE_YTDLP_RESULTS", "3", 1);
    ::setenv("FAKE_YTDLP_SECONDS", "120", 1);
    ::setenv("FAKE_YTDLP_SOURCE", "aevalsrc='if(lt(mod(n\\,22050)\\,4)\\,0.9\\,0)':s=44100", 1);
    ::setenv("FAKE_YTDLP_WAIT_FOR", dir.file("release").c_str(), 1);
    writeSettings("[Video]\nVideoOutput=null\n[DSPEffects]\nEcho=1\n[DSPParams]\nEchoDelay=250\nEchoFeedback=0\nEchoMix=50\n");
    ASSERT_TRUE(start({}));
    youtube::YouTubeDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QListWidget* list = search(dialog, "cats");
    ASSERT_NE(list, nullptr);

    std::size_t mark = speechMark();
    pressIn(list, Qt::Key_Return);
    ASSERT_TRUE(waitForSpeechAfter(mark, "Streaming, effects will activate shortly", 60));
    const engine::PlaybackEngine& e = engine::engine();
    EXPECT_EQ(e.mode, engine::kModeVideo);
    EXPECT_FALSE(e.videoActive) << "no picture while only the sound streams";
    const playlist::Playlist& q = playlist::queue();
    ASSERT_EQ(q.count(), 1);
    EXPECT_EQ(q.items[0].location, youtube::watchUrl("vid00000000"));
    EXPECT_NE(toolLog().find("\"-J\""), std::string::npos) << "libmpv asked the tool for the address";
    EXPECT_GT(server->requests(), 0);

    // Back in the main window, the transport reaches the stream: paused, then moved to the
    // place of the case.
    pressIn(list, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return youtube::youTubeDialog() == nullptr; }, 5.0));
    press(Qt::Key_C);
    ASSERT_TRUE(waitUntil([] { return video::videoIsPaused(); }));
    engine::seekTo(c.streamAt);
    ASSERT_TRUE(waitUntil([&] { return std::abs(engine::currentPosition() - c.streamAt) < 0.05; }, 15))
        << engine::currentPosition();

    mark = speechMark();
    std::ofstream(dir.file("release")).put('\n');
    ASSERT_TRUE(waitForSpeechAfter(mark, "Effects activated", 60));
    const std::string cached = youtube::cacheFolder() + "/yt-vid00000000.m4a";
    EXPECT_EQ(e.mode, engine::kModeAudio);
    ASSERT_EQ(q.count(), 1);
    EXPECT_EQ(q.items[0].location, cached);
    EXPECT_EQ(q.items[0].title, "Result 0 for cats");
    EXPECT_NEAR(engine::currentPosition(), c.startsAt, 0.5);
    EXPECT_TRUE(engine::isPaused()) << "a paused stream stays paused";

    // Played on: the clicks of the download come back 250 ms later (the echo is on).
    const long long from = outputBytes();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    ASSERT_TRUE(waitUntil([&] { return engine::currentPosition() > c.startsAt + 3.0; }, 20));
    const std::vector<long> found = outputOnsets(0.05f, from);
    int echoes = 0;
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        if (std::abs(found[i + 1] - found[i] - 11025) <= 44) ++echoes;
    EXPECT_GE(echoes, 3) << "clicks found: " << found.size();
}

INSTANTIATE_TEST_SUITE_P(PositionRule, AppYouTubeStream,
                         ::testing::Values(SwitchCase {0.6, 0.0}, SwitchCase {75.0, 75.0}));

// With VideoMode on, a result goes to libmpv as a video: nothing is downloaded or cached, the
// status bar follows the video and the transport keys act on it.
TEST_F(AppYouTube, WithVideoModeAResultPlaysAsAVideoThatTheTransportDrives) {
    if (!video::isLibmpvAvailable()) GTEST_SKIP() << "libmpv is not installed";
    const std::unique_ptr<testsupport::HttpTestServer> server = serveStream(30);
    ASSERT_TRUE(server);
    ::setenv("FAKE_YTDLP_RESULTS", "3", 1);
    writeSettings("[YouTube]\nVideoMode=1\n[Video]\nVideoOutput=null\n");
    ASSERT_TRUE(start({}));
    youtube::YouTubeDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QListWidget* list = search(dialog, "cats");
    ASSERT_NE(list, nullptr);
    std::size_t mark = speechMark();
    pressIn(list, Qt::Key_Return);
    ASSERT_TRUE(waitForSpeechAfter(mark, "Playing video", 60));
    EXPECT_EQ(engine::engine().mode, engine::kModeVideo);
    ASSERT_EQ(playlist::queue().count(), 1);
    EXPECT_EQ(playlist::queue().items[0].location, youtube::watchUrl("vid00000000"));
    EXPECT_EQ(playlist::queue().items[0].title, "Result 0 for cats");
    EXPECT_EQ(youtube::cacheSizeBytes(), 0u);
    EXPECT_EQ(toolLog().find("\"-o\""), std::string::npos) << "nothing downloaded: " << toolLog();

    pressIn(list, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return youtube::youTubeDialog() == nullptr; }, 5.0));
    EXPECT_TRUE(waitUntil([&] { return window->statusText(2) == "Playing"; }));
    EXPECT_TRUE(waitUntil([&] { return window->statusText(0).endsWith(" / 0:30"); })) << window->statusText(0).toStdString();

    press(Qt::Key_C);
    ASSERT_TRUE(waitUntil([] { return video::videoIsPaused(); }));
    EXPECT_TRUE(waitUntil([&] { return window->statusText(2) == "Paused"; })) << window->statusText(2).toStdString();
    const double before = engine::currentPosition();
    press(Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return std::abs(video::videoPosition() - (before + 5.0)) < 0.3; }))
        << before << " -> " << video::videoPosition();
    press(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([] { return video::videoIsPlaying(); }));
    EXPECT_TRUE(waitUntil([&] { return window->statusText(2) == "Playing"; }));
}

// Ctrl+Y without a tool that can run (none found; found but no longer executable; a script
// whose interpreter is missing): a warning instead of the dialog, and Help > Test YouTube
// playback names the cause. PATH holds an empty folder, so the system's yt-dlp and python3
// are not found.
TEST_F(AppYouTube, WithoutAToolThatRunsCtrlYWarnsAndTheTestNamesTheCause) {
    struct Case {
        const char* what;
        const char* script;   // the tool in the cache folder, or nullptr for none
        bool executable;      // after start
        std::string testText;
    };
    const std::string tool = dir.file("cache/yt-dlp");
    const Case cases[] = {
        {"no tool", nullptr, false,
         "yt-dlp not found.\n\nVireon looks for it in:\n  - ~/.cache/Vireon/yt-dlp (the cache folder of Vireon)\n"
         "  - <install>/lib/yt-dlp\n  - system PATH"},
        {"not executable", "#!/bin/sh\necho 2099.01.01\n", false,
         "yt-dlp is present but failed to run.\n\nPath: " + tool + "\n\nThe file is not executable."},
        {"no python3", "#!/usr/bin/env python3\nprint('2099.01.01')\n", true,
         "yt-dlp is present but failed to run.\n\nPath: " + tool + "\n\nIt needs python3, which is not installed."},
    };
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(dir.file("bin"));
    ::setenv("PATH", dir.file("bin").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(tool);
        if (c.script) {
            dir.write("cache/yt-dlp", c.script);
            fs::permissions(tool, fs::perms(0755));
        }
        ASSERT_TRUE(restart({}));
        if (c.script && !c.executable) fs::permissions(tool, fs::perms(0644));

        std::string warning, testBox;
        auto readBox = [](std::string& into) {
            return [&into](QWidget* box) {
                if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) into = label->text().toStdString();
                pressIn(focusOf(box), Qt::Key_Escape);
            };
        };
        whenModalOpens(readBox(warning));
        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return !warning.empty(); }, 5.0));
        EXPECT_EQ(warning, "yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab.");
        EXPECT_EQ(youtube::youTubeDialog(), nullptr);
        whenModalOpens(readBox(testBox));
        shell::dispatchCommand(shell::kCmdTestYouTube, 0);
        EXPECT_EQ(testBox, c.testText);
    }
    ::setenv("PATH", path.c_str(), 1);
}

// Closing the window while a page of results loads in the background (the tool hanging) and
// episodes download (the server stalling): exit stops both within the thread owner's waits,
// leaves no partial file and no process of the tool, and the session is saved as always.
TEST_F(AppYouTube, ClosingDuringABackgroundLoadAndDownloadsStopsThemAndSavesTheSession) {
    testsupport::HttpTestServer server([](const std::string&) {
        testsupport::HttpAnswer a;
        a.body = std::string(100000, 'z');
        a.stallAfter = 5000;
        return a;
    });
    ::setenv("FAKE_YTDLP_RESULTS", "120", 1);
    const std::string tone = makeSine("kept.flac", 440, 30);
    writeSettings("[Playback]\nRememberState=1\n");
    ASSERT_TRUE(start({tone}));
    youtube::YouTubeDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>("youTubeSearch");
    auto* list = dialog->findChild<QListWidget*>("youTubeResults");
    std::size_t mark = speechMark();
    type(edit, "cats");
    pressIn(edit, Qt::Key_Return);
    ASSERT_TRUE(waitForSpeechAfter(mark, "50 results"));

    ::setenv("FAKE_YTDLP_MODE", "hang", 1);
    ::setenv("FAKE_YTDLP_CHILD_PID", dir.file("child.pid").c_str(), 1);
    list->setFocus();
    pressIn(list, Qt::Key_End);
    const std::string downloads = dir.file("episodes");
    podcasts::enqueueDownloads({{"A", downloads + "/a.mp3", server.url("/a.mp3")}, {"B", downloads + "/b.mp3", server.url("/b.mp3")}});
    // The fake tool creates its pid file a moment before the number is in it.
    ASSERT_TRUE(waitUntil([&] {
        return fs::exists(dir.file("child.pid")) && !testsupport::readFile(dir.file("child.pid")).empty() &&
               server.requests() == 2;
    }, 20.0));
    const std::string childPid = testsupport::readFile(dir.file("child.pid"));
    ASSERT_FALSE(childPid.empty());

    const int leftBefore = threads::leftBehind();
    quit();
    EXPECT_EQ(threads::leftBehind(), leftBefore) << "every worker and download ended within its wait";
    EXPECT_EQ(threads::running(), 0);
    EXPECT_EQ(podcasts::pendingDownloads(), 0);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(downloads, ec)) ADD_FAILURE() << "left behind: " << e.path();
    const pid_t child = std::stoi(childPid);
    for (int i = 0; i < 50 && ::kill(child, 0) == 0; ++i) QTest::qWait(100);
    const std::string stat = testsupport::readFile("/proc/" + childPid + "/stat");
    EXPECT_TRUE(stat.empty() || stat.find(") Z") != std::string::npos) << "the tool's child still runs: " << stat;

    ASSERT_TRUE(restart({}));
    ASSERT_EQ(playlist::queue().count(), 1);
    EXPECT_EQ(playlist::queue().items[0].location, tone);
}

}  // namespace
