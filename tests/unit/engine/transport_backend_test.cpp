// Transport over a playback backend that is not the audio layer: what the keys ask of whatever
// plays, and how the end of an item reaches the window, with no sound device and no stream.
#include <gtest/gtest.h>

#include "engine/audio_backend.h"
#include "engine/media_open.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/ui_bridge.h"
#include "storage/settings.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Plays nothing: keeps a position and a state, and writes down what it was asked.
class FakeBackend final : public engine::PlaybackBackend {
public:
    // When false, loaded, positioned and playing all report false, whatever isPlaying holds.
    bool isLoaded = true;
    bool isPlaying = false;
    double at = 0.0;
    double total = 60.0;
    // A seek beyond this is logged and answered with kNotReachedYet, and the position does not
    // move.
    double downloadedUpTo = 1e9;  // seeks past this are not reachable yet
    // Every request is logged in order, and tests compare the whole sequence.
    std::vector<std::string> calls;
    // Set by watchEnd when the engine attaches. playToTheEnd calls it if present.
    std::function<void()> onEnd;

    bool loaded() const override { return isLoaded; }
    bool positioned() const override { return isLoaded; }
    bool playing() const override { return isLoaded && isPlaying; }
    bool play() override {
        calls.push_back("play");
        isPlaying = true;
        return true;
    }
    bool pause() override {
        calls.push_back("pause");
        isPlaying = false;
        return true;
    }
    void stop() override {
        calls.push_back("stop");
        isPlaying = false;
    }
    double position() const override { return at; }
    double length() const override { return total; }
    engine::SeekOutcome seek(double seconds) override {
        char text[32];
        // One decimal, so expectations read like "seek 8.0". The entry is written before the
        // reachability check, so refused seeks are logged too.
        std::snprintf(text, sizeof text, "seek %.1f", seconds);
        calls.push_back(text);
        if (seconds > downloadedUpTo) return engine::SeekOutcome::kNotReachedYet;
        at = seconds;
        return engine::SeekOutcome::kDone;
    }
    bool dropIfLost() override { return false; }
    void setVolume(float, bool) override {}
    void watchEnd(std::function<void()> handler) override { onEnd = std::move(handler); }

    // The item plays to its end, on a thread of its own as a real player would report it.
    void playToTheEnd() {
        // Position and state are set before the handler runs, so it sees an item that has stopped
        // at its end.
        at = total;
        isPlaying = false;
        if (onEnd) onEnd();
    }
};

class TransportOverBackend : public ::testing::Test {
protected:
    void SetUp() override {
        storage::resetSettingsForTests();
        // Each posted window message is recorded as (id, wParam, lParam), so tests can inspect
        // what the engine asked the window to do.
        ui::installHooks({[this](ui::WindowMessage m) { posted.emplace_back(m.id, m.wParam, m.lParam); }, {}});
        engine::attachBackend(fake);
        engine::hooks().refreshStatusBar = [this] { ++refreshes; };
        engine::hooks().refreshWindowTitle = [] {};
    }
    void TearDown() override {
        // The real backend is attached again before the fake member is destroyed, so the engine is
        // never left pointing at it.
        engine::attachBackend(engine::audioBackend());
        ui::installHooks({});
        engine::hooks() = engine::EngineHooks {};
    }

    FakeBackend fake;
    int refreshes = 0;
    std::vector<std::tuple<int, std::intptr_t, std::intptr_t>> posted;
};

// Trace from position 10: play; pause, then seek back 2 s to 8.0; play; Play while playing seeks
// to 0.0 and plays again; stop, then seek 0.0. Five commands give five refreshes.
TEST_F(TransportOverBackend, PlayPauseAndStopAskTheBackend) {
    storage::settings().playback.rewindOnPauseMs = 2000;
    fake.at = 10.0;
    engine::playPauseCommand();
    EXPECT_TRUE(fake.isPlaying);
    engine::playPauseCommand();  // pauses, stepping back by the rewind setting
    EXPECT_FALSE(fake.isPlaying);
    EXPECT_DOUBLE_EQ(fake.at, 8.0);
    engine::playCommand();
    engine::playCommand();  // Play while playing starts the item over
    EXPECT_DOUBLE_EQ(fake.at, 0.0);
    fake.at = 30.0;
    engine::stopPlayback();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"play", "pause", "seek 8.0", "play", "seek 0.0", "play", "stop", "seek 0.0"}));
    EXPECT_DOUBLE_EQ(engine::currentPosition(), 0.0);
    EXPECT_DOUBLE_EQ(engine::currentLength(), 60.0);
    EXPECT_EQ(refreshes, 5) << "the status bar follows every command";
}

// The refresh hook is reset to the EngineHooks default.
TEST_F(TransportOverBackend, AHookLeftUnsetFailsInsteadOfDoingNothing) {
    engine::hooks().refreshStatusBar = engine::EngineHooks {}.refreshStatusBar;
    fake.at = 10.0;
    try {
        // The logic_error comes after the seek has run, so the position still moves from 10 to 15.
        engine::seekBy(5.0);
        ADD_FAILURE() << "no complaint about the missing status-bar hook";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("refreshStatusBar"), std::string::npos) << e.what();
    }
    EXPECT_DOUBLE_EQ(fake.at, 15.0) << "the seek itself ran";
}

// Seeks are clamped to [0, length]. Hitting the end pauses first only when the item was playing.
TEST_F(TransportOverBackend, SeeksStayInsideTheItem) {
    const struct {
        const char* what;
        double from;
        double delta;
        bool playing;
        std::vector<std::string> calls;
        double at;
        bool playingAfter;
    } cases[] = {
        {"forward", 5.0, 10.0, true, {"seek 15.0"}, 15.0, true},
        {"back past the start stops at 0", 5.0, -30.0, true, {"seek 0.0"}, 0.0, true},
        {"past the end pauses at the end", 50.0, 30.0, true, {"pause", "seek 60.0"}, 60.0, false},
        {"past the end while paused stays paused", 50.0, 30.0, false, {"seek 60.0"}, 60.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.calls.clear();
        fake.at = c.from;
        fake.isPlaying = c.playing;
        engine::seekBy(c.delta);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_DOUBLE_EQ(fake.at, c.at);
        EXPECT_EQ(fake.isPlaying, c.playingAfter);
    }
    EXPECT_TRUE(posted.empty()) << "a seek to the end does not end the item";
}

// The pause-then-seek to 60 is refused because only 55 s are reachable. The position stays at 50,
// and play is asked again because the item had been playing.
TEST_F(TransportOverBackend, ARefusedSeekAtTheEndResumesPlaying) {
    fake.at = 50.0;
    fake.isPlaying = true;
    fake.downloadedUpTo = 55.0;
    engine::seekBy(30.0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause", "seek 60.0", "play"}));
    EXPECT_TRUE(fake.isPlaying);
    EXPECT_DOUBLE_EQ(fake.at, 50.0);
}

// The end posts kMsgStreamEnded once. The handler then posts command 204, whose last value is 1
// only when auto-advance is off and repeat is 0.
TEST_F(TransportOverBackend, TheEndOfTheItemAsksTheWindowForTheNextOne) {
    const struct {
        bool autoAdvance;
        int repeat;
        std::intptr_t loadPaused;
    } cases[] = {{true, 0, 0}, {false, 0, 1}, {false, 2, 0}};
    for (const auto& c : cases) {
        posted.clear();
        storage::settings().playback.autoAdvance = c.autoAdvance;
        storage::settings().playback.repeatMode = c.repeat;
        fake.playToTheEnd();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(std::get<0>(posted[0]), ui::kMsgStreamEnded);
        // The window's handler for that message:
        engine::onStreamEnded();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[1], std::make_tuple(int(ui::kMsgCommand), std::intptr_t(204), c.loadPaused))
            << "auto-advance " << c.autoAdvance << ", repeat " << c.repeat;
    }
}

}  // namespace
