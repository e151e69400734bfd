// What the user is shown when something cannot be played: real bad inputs through the real
// audio layer and the engine, against the exact texts of the message boxes.
#include "audio/audio.h"
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/ui_bridge.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "storage/settings.h"
#include "support/http_test_server.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class OpenFailures : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::setLanguage("en");
        storage::resetSettingsForTests();
        ASSERT_TRUE(audio::init(0, 44100));  // the no-sound device
        audio::setConfig(audio::Config::kNetTimeoutMs, 1500);
        ui::installHooks({nullptr, [this](const std::string& text, ui::Icon, const std::string& caption) {
                              boxes.push_back(caption + "|" + text);
                          }});
        // What the window would do around an open; nothing of it is checked here.
        engine::EngineHooks& h = engine::hooks();
        h.refreshStatusBar = [] {};
        h.refreshWindowTitle = [] {};
        h.getResumePosition = [](const std::string&) { return 0.0; };
        // No video player can be loaded here: a video file gets the warning with the reason.
        h.playsVideo = [](const std::string&) { return false; };
        h.openVideo = [](const std::string&) { return false; };
        h.closeVideo = [] {};
        h.videoLoadError = [] { return std::string("libmpv.so.2: cannot open shared object file"); };
        player::hooks().saveResumePosition = [] {};
        player::hooks().announceTrack = [] {};
    }
    void TearDown() override {
        engine::releaseCurrentStream();
        audio::free();
        ui::installHooks({});
        playlist::queue().clear();
        engine::engine() = engine::PlaybackEngine {};
        engine::hooks() = engine::EngineHooks {};
        player::hooks() = player::PlayerHooks {};
    }

    // Plays `entry` as a one-item queue and returns the boxes shown ("caption|text").
    std::vector<std::string> play(const std::string& entry) {
        boxes.clear();
        playlist::queue().replaceItems({entry});
        player::playItem(0, true);
        return boxes;
    }

    testsupport::TempDir dir;
    std::vector<std::string> boxes;
};

TEST_F(OpenFailures, BadFilesShowTheirReason) {
    std::string oddWav = "RIFF";
    auto le = [&](std::uint32_t v, int bytes) { for (int i = 0; i < bytes; ++i) oddWav += char((v >> (8 * i)) & 0xff); };
    le(36 + 400, 4);
    oddWav += "WAVEfmt ";
    le(16, 4); le(0x7777, 2); le(2, 2); le(44100, 4); le(44100 * 4, 4); le(4, 2); le(16, 2);
    oddWav += "data";
    le(400, 4);
    oddWav += std::string(400, '\x11');

    const struct { std::string path; std::string text; } cases[] = {
        {dir.file("missing.mp3"), "Cannot play file:\nmissing.mp3\n\nCould not open the file."},
        {dir.write("notes.mp3", "These are my shopping notes.\n"), "Cannot play file:\nnotes.mp3\n\nUnsupported file format."},
        {dir.write("odd.wav", oddWav), "Cannot play file:\nodd.wav\n\nRequired codec is not available."},
        {"ftp://127.0.0.1/song.mp3", "Only http:// and https:// URLs are supported."},
        {dir.write("clip.mkv", "not a video"),
         "Cannot play video file:\nclip.mkv\n\nThe video playback engine could not be loaded. Please reinstall "
         "Vireon.\n\n(Technical detail: libmpv.so.2: cannot open shared object file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(play(c.path), std::vector<std::string> {"Vireon|" + c.text});
        EXPECT_EQ(engine::engine().outputStream, 0u);
    }
}

TEST_F(OpenFailures, TruncatedFlacPlaysWhatItHolds) {
    const std::string whole = dir.file("whole.flac");
    ASSERT_TRUE(testsupport::makeSine(whole, 440, 2.0));
    const std::string data = testsupport::readFile(whole);
    const std::string cut = dir.write("cut.flac", data.substr(0, data.size() / 2));
    EXPECT_TRUE(play(cut).empty());
    EXPECT_NE(engine::engine().outputStream, 0u);
}

TEST_F(OpenFailures, UnreachableServersShowTheUrlAndTheCode) {
    testsupport::HttpTestServer server([](const std::string& path) {
        testsupport::HttpAnswer a;
        if (path.rfind("/missing", 0) == 0) a.status = 404;
        if (path == "/silent") a.silent = true;
        return a;
    });
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/radio";
    const std::string longUrl = server.url("/missing?" + std::string(120, 'q'));
    const struct { std::string url; std::string text; } cases[] = {
        {closed, "Cannot play URL:\n" + closed + "\n\nError: Could not connect to URL. (code 2)"},
        {server.url("/silent"), "Cannot play URL:\n" + server.url("/silent") + "\n\nError: Connection timed out. (code 40)"},
        {longUrl, "Cannot play URL:\n" + longUrl.substr(0, 100) + "...\n\nError: Could not open stream. (code 49)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(play(c.url), std::vector<std::string> {"Vireon|" + c.text});
    }
}

TEST_F(OpenFailures, TwelveUnplayableItemsAreTriedTenTimesSilently) {
    playlist::Items items;
    for (int i = 0; i < 12; ++i) items.push_back(dir.write("bad" + std::to_string(i) + ".mp3", "not audio"));
    playlist::queue().replaceItems(items);
    player::playItem(0, true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(playlist::queue().currentIndex, 9);
    EXPECT_EQ(engine::engine().outputStream, 0u);
}

// FluidSynth is loaded when the first MIDI file opens. Without it a MIDI file is refused with the
// reason of a missing codec and nothing else is affected; once it can be loaded, the same file
// plays. (The failing half runs first: a library once loaded stays for the process.)
TEST_F(OpenFailures, MidiWithoutFluidSynthIsRefusedThenPlaysOnceItLoads) {
    const std::string tune = dir.write("tune.mid", testsupport::twoNoteMidi());
    const std::string tone = dir.file("tone.flac");
    ASSERT_TRUE(testsupport::makeSine(tone, 440, 1.0));
    ASSERT_EQ(setenv("VIREON_FLUIDSYNTH_LIBRARY", dir.file("libfluidsynth-missing.so.3").c_str(), 1), 0);
    EXPECT_EQ(play(tune), std::vector<std::string> {"Vireon|Cannot play file:\ntune.mid\n\nRequired codec is not available."});
    EXPECT_EQ(engine::engine().outputStream, 0u);
    EXPECT_TRUE(play(tone).empty());
    EXPECT_NE(engine::engine().outputStream, 0u);

    ASSERT_EQ(unsetenv("VIREON_FLUIDSYNTH_LIBRARY"), 0);
    EXPECT_TRUE(play(tune).empty());
    ASSERT_NE(engine::engine().outputStream, 0u);
    audio::ChannelInfo info;
    ASSERT_TRUE(audio::channelGetInfo(engine::engine().tagStream, info));
    EXPECT_EQ(info.type, audio::ChannelType::kMidi);
}

}  // namespace
