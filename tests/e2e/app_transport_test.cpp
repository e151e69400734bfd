// Opening and moving through items as a keyboard user does: cancelling a queue of servers that
// never answer, what is shown and said while a server is awaited, seeking past the end of an
// item, seeking in a file from a server that cannot send parts of it, and the tags of an MP3
// served over HTTP.
#include "app_session.h"

#include "audio/audio.h"
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "support/http_test_server.h"
#include "support/media.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace apptest {
namespace {

using testsupport::HttpAnswer;
using testsupport::HttpTestServer;

class AppTransport : public AppSession {
protected:
    std::string spokenAfter(std::size_t mark) const {
        const auto all = spokenTexts();
        return all.size() > mark ? all[mark] : std::string();
    }
    // Presses `key` and returns the first thing said after it.
    std::string said(int key) {
        const std::size_t mark = speechMark();
        press(key);
        std::string text;
        waitUntil([&] { return !(text = spokenAfter(mark)).empty(); });
        return text;
    }
};

// Three servers that never answer, then a local file: one Escape ends the whole attempt to
// play, the user hears that it was cancelled, and nothing else of the queue is tried. While a
// server is awaited, the status bar and the caption say so, and after about a second it is
// spoken; once cancelled, the caption no longer names what played before.
TEST_F(AppTransport, OneEscapeCancelsAQueueOfServersThatNeverAnswer) {
    writeSettings("[Speech]\nTrackChange=1\n");
    const std::string before = makeSine("before.wav", 440, 30);
    const std::string local = makeSine("local.wav", 880, 30);
    HttpTestServer silent([](const std::string&) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    ASSERT_TRUE(start({before}));
    ASSERT_TRUE(waitForSpeech("before.wav"));
    ASSERT_EQ(window->windowTitle().toStdString(), "Vireon - before.wav");
    // Short enough that a run of the fault ends in reasonable time.
    audio::setConfig(audio::Config::kNetTimeoutMs, 3000);
    closeEveryMessageBox();

    playlist::queue().replaceItems({silent.url("/one"), silent.url("/two"), silent.url("/three"), local});
    std::string statusWhileWaiting, captionWhileWaiting;
    int escapes = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto all = spokenTexts();
        const bool connecting = std::find(all.begin(), all.end(), "Connecting") != all.end();
        if (escapes > 0 || (!connecting && clock.elapsed() < 2500)) return;
        statusWhileWaiting = window->statusText(2).toStdString();
        captionWhileWaiting = window->windowTitle().toStdString();
        ++escapes;
        press(Qt::Key_Escape);
    });
    poll.start(20);
    const std::size_t mark = speechMark();
    player::playItem(0, true);
    poll.stop();

    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Cancelled"));
    const auto all = spokenTexts();
    const std::vector<std::string> after(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    EXPECT_EQ(after, (std::vector<std::string> {"Connecting", "Cancelled"}));
    EXPECT_EQ(statusWhileWaiting, "Connecting");
    EXPECT_EQ(captionWhileWaiting, "Vireon - Connecting: one");
    EXPECT_TRUE(messageBoxes.empty()) << messageBoxes.front();
    EXPECT_EQ(playlist::queue().currentIndex, 0) << "nothing after the cancelled entry was tried";
    EXPECT_EQ(engine::engine().outputStream, 0u);
    EXPECT_EQ(window->windowTitle().toStdString(), "Vireon - one");
    EXPECT_EQ(window->statusText(2).toStdString(), "");

    // The keyboard works again at once: the local file plays on request.
    playlist::queue().replaceItems({local});
    player::playItem(0, true);
    EXPECT_TRUE(engine::isPlaying());
}

// A seek forward far past the end of an item stops at its length, paused there, and does not
// move on to the next item.
TEST_F(AppTransport, SeekPastTheEndStopsAtTheLength) {
    writeSettings("[Movement]\nSeek10m=1\nCurrentSeek=6\n");
    const std::string first = makeSine("first.wav", 440, 5);
    const std::string second = makeSine("second.wav", 880, 5);
    ASSERT_TRUE(start({first, second}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    press(Qt::Key_Right);
    EXPECT_NEAR(engine::currentPosition(), engine::currentLength(), 0.05);
    waitUntil([] { return playlist::queue().currentIndex != 0; }, 2.0);
    EXPECT_EQ(playlist::queue().currentIndex, 0);
    EXPECT_EQ(audio::channelIsActive(engine::engine().outputStream), audio::Active::kPaused);
    EXPECT_NEAR(engine::currentPosition(), engine::currentLength(), 0.05);
}

// A server that does not send parts of files: the whole file is downloaded, and Right seeks
// within what has arrived. Where a seek cannot be done (beyond what has arrived from a server
// that has stalled), it is said.
TEST_F(AppTransport, FileFromAServerWithoutRangesCanBeSought) {
    writeSettings("[Movement]\nSeek10s=1\nCurrentSeek=2\n");
    const std::string mp3 = testsupport::readFile(makeSine("long.mp3", 440, 30));
    HttpTestServer server([&](const std::string& path) {
        HttpAnswer a;
        a.body = mp3;
        a.byteRanges = false;
        if (path == "/stalled.mp3") a.stallAfter = mp3.size() / 4;
        return a;
    });
    ASSERT_TRUE(start({}));

    playlist::queue().replaceItems({server.url("/whole.mp3")});
    player::playItem(0, true);
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying() && engine::currentPosition() > 0.3; }));
    const double from = engine::currentPosition();
    press(Qt::Key_Right);
    EXPECT_GE(engine::currentPosition(), from + 9.0);

    playlist::queue().replaceItems({server.url("/stalled.mp3")});
    player::playItem(0, true);
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying() && engine::currentPosition() > 0.3; }));
    const double stalledAt = engine::currentPosition();
    EXPECT_EQ(said(Qt::Key_Right), "Not downloaded that far yet");
    EXPECT_LT(engine::currentPosition(), stalledAt + 5.0) << "the refused seek left the position alone";
}

// The ID3v2 tag of an MP3 served over HTTP names the track when it starts and on key 1.
TEST_F(AppTransport, Id3v2TagOfAnMp3OverHttpIsRead) {
    writeSettings("[Speech]\nTrackChange=1\n");
    const std::string tagged = dir.file("tagged.mp3");
    ASSERT_TRUE(testsupport::makeSine(tagged, 440, 10, 44100, 2,
                                      {"-id3v2_version", "3", "-metadata", "title=Song Title", "-metadata",
                                       "artist=The Band"}));
    const std::string body = testsupport::readFile(tagged);
    HttpTestServer server([&](const std::string&) {
        HttpAnswer a;
        a.body = body;
        return a;
    });
    ASSERT_TRUE(start({}));
    playlist::queue().replaceItems({server.url("/tagged.mp3")});
    player::playItem(0, true);
    EXPECT_TRUE(waitForSpeech("The Band - Song Title"));
    EXPECT_EQ(said(Qt::Key_1), "The Band - Song Title");
    EXPECT_EQ(window->windowTitle().toStdString(), "Vireon - The Band - Song Title");
}

}  // namespace
}  // namespace apptest
