// Settings and the play queue across a restart of the real window: changed by the keys, saved
// when the window closes, found again by the next start.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "playlist/playlist.h"
#include "storage/ini_file.h"
#include "storage/settings.h"

#include <QAction>

namespace apptest {
namespace {

using Strings = std::vector<std::string>;

// Fixture for the settings tests: adds a fresh read of the saved settings file and the checked
// state of the Shuffle menu item to what AppSession gives.
class AppSettings : public AppSession {
protected:
    // Loads the file from disk on every call, so a call made while the window still runs shows
    // what the program has already written, not only what it writes at exit.
    storage::IniFile savedFile() const { return storage::IniFile::load(dir.file("Vireon.ini")); }

    // Takes the first QAction whose text begins with "S&huffle" (the ampersand marks the menu
    // mnemonic) and reports its checked state; when there is no such action it records a failure
    // and returns false.
    bool shuffleMenuChecked() const {
        for (const QAction* a : window->findChildren<QAction*>())
            if (a->text().startsWith("S&huffle")) return a->isChecked();
        ADD_FAILURE() << "no Shuffle menu item";
        return false;
    }
};

TEST_F(AppSettings, CommandsChangeSettingsThatTheNextStartFinds) {
    // Seeds the 5 s and 10 s seek units with the 5 s one current, plus a key in a section the
    // program does not use, to check that saving keeps it.
    writeSettings("[Movement]\nSeek5s=1\nSeek10s=1\nCurrentSeek=1\n[Custom]\nKeptByHand=yes\n");
    const std::string tone = makeSine("tone.flac", 440, 30);
    ASSERT_TRUE(start({tone}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));

    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // E steps the repeat mode (off, track, all), H turns shuffle on, each Ctrl+Down lowers the
    // volume by 2 percent from its default, and Period moves to the next seek unit, which is saved
    // as CurrentSeek 2.
    const Step changes[] = {
        {Qt::Key_E, Qt::NoModifier, "Repeat track"},
        {Qt::Key_E, Qt::NoModifier, "Repeat all"},
        {Qt::Key_H, Qt::NoModifier, "Shuffle on"},
        {Qt::Key_Down, Qt::ControlModifier, "Volume 98%"},
        {Qt::Key_Down, Qt::ControlModifier, "Volume 96%"},
        {Qt::Key_Period, Qt::NoModifier, "10 seconds"},
    };
    for (const Step& s : changes) {
        // The mark is taken before each press so that only this step's announcement counts;
        // "Volume 98%" is said twice in the whole test and must not match an earlier one.
        const std::size_t mark = speechMark();
        press(s.key, s.mods);
        EXPECT_TRUE(waitForSpeechAfter(mark, s.text)) << s.text;
    }
    EXPECT_TRUE(shuffleMenuChecked());
    // Repeat and shuffle are written at once, so a crash does not lose them.
    EXPECT_EQ(savedFile().getInt("Playback", "RepeatMode", -1), 2);
    EXPECT_EQ(savedFile().getInt("Playback", "Shuffle", -1), 1);

    // The volume and the seek unit are checked only after quit(), since the destruction sequence
    // is what saves them.
    quit();
    const storage::IniFile file = savedFile();
    EXPECT_EQ(file.getInt("Playback", "RepeatMode", -1), 2);
    EXPECT_EQ(file.getInt("Playback", "Shuffle", -1), 1);
    EXPECT_EQ(file.getInt("Playback", "Volume", -1), 96);
    EXPECT_EQ(file.getInt("Movement", "CurrentSeek", -1), 2);
    EXPECT_EQ(file.get("Custom", "KeptByHand"), "yes") << "keys the program does not know stay";

    // Same file, same portable folder: everything checked below comes from the settings file
    // written by the first run.
    ASSERT_TRUE(restart({tone}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    EXPECT_TRUE(shuffleMenuChecked());
    // The saved 96 percent becomes 0.96 on the engine.
    EXPECT_NEAR(engine::effectiveVolume(), 0.96f, 1e-4);
    // Each command steps on from the value found, which the announcement tells.
    const Step next[] = {
        {Qt::Key_E, Qt::NoModifier, "Repeat off"},
        {Qt::Key_H, Qt::NoModifier, "Shuffle off"},
        {Qt::Key_Up, Qt::ControlModifier, "Volume 98%"},
        {Qt::Key_Comma, Qt::NoModifier, "5 seconds"},
    };
    // E now goes from "all" to "off" and Up from 96 to 98, which proves each command starts from
    // the restored value and not from a default.
    for (const Step& s : next) {
        const std::size_t mark = speechMark();
        press(s.key, s.mods);
        EXPECT_TRUE(waitForSpeechAfter(mark, s.text)) << s.text;
    }
}

TEST_F(AppSettings, RememberStateBringsBackTheQueueAndThePosition) {
    // With RememberState on, the queue and the position are saved at exit; the 10 s unit is
    // current, so each Right seeks 10 seconds.
    writeSettings("[Playback]\nRememberState=1\n[Movement]\nSeek10s=1\nCurrentSeek=2\n");
    const std::string b = makeSine("b.flac", 550, 40);
    // The copies share one ffmpeg output, so the three entries differ only in name.
    const std::string a = copyAs(b, "a.flac");
    const std::string c = copyAs(b, "c.flac");
    ASSERT_TRUE(start({a, b, c}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
    // B moves on to b.flac (index 1), and the two Right presses seek 20 seconds into it, hence the
    // check that at least 20 s have been reached.
    press(Qt::Key_B);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(playlist::queue().currentIndex, 1);
    const double left = engine::currentPosition();
    ASSERT_GE(left, 20.0);

    // No arguments, so the queue can only come from the saved state.
    ASSERT_TRUE(restart({}));
    EXPECT_EQ(playlist::locations(playlist::queue().items), (Strings {a, b, c}));
    EXPECT_EQ(playlist::queue().currentIndex, 1);
    // Playback may run on after the restart, so the position is allowed to be up to 3 s past the
    // saved one, and only a little before it.
    EXPECT_GE(engine::currentPosition(), left - 0.05);
    EXPECT_LT(engine::currentPosition(), left + 3.0);
    const std::size_t mark = speechMark();
    press(Qt::Key_0);
    EXPECT_TRUE(waitForSpeechAfter(mark, "Filename: b.flac"));
    press(Qt::Key_B);
    EXPECT_EQ(playlist::queue().currentIndex, 2) << "the restored queue plays on";

    // Turned off, the next start finds nothing to restore.
    quit();
    storage::IniFile file = savedFile();
    // RememberState is switched off by editing the file between runs, as a user would, before the
    // next start.
    file.setBool("Playback", "RememberState", false);
    ASSERT_TRUE(file.save(dir.file("Vireon.ini")));
    ASSERT_TRUE(restart({}));
    EXPECT_TRUE(playlist::queue().empty());
    quit();
    // Quitting with an empty queue saves a track count of zero.
    EXPECT_EQ(savedFile().getInt("State", "TrackCount", -1), 0);
}

// A settings file damaged by a crash or an editor: the program starts with what it can read
// (defaults for the rest), plays, and writes a sound file at exit.
TEST_F(AppSettings, DamagedSettingsFileStartsWithWhatCanBeRead) {
    struct Case {
        const char* what;
        std::string content;
        // Each case's expected repeat mode is what can still be read before the damage: the key
        // read in full is kept, while a cut key, an empty value or unreadable content falls back
        // to 0.
        int repeatMode;  // what the program should find
    };
    // 4096 bytes computed from their index, so the damaged content is the same on every run.
    std::string binary(4096, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) & 0xff);
    const Case cases[] = {
        {"cut inside a section name", "[Play", 0},
        {"cut inside a key", "[Playback]\nRepeatMode=2\nVolu", 2},
        {"cut after an equals sign", "[Playback]\nRepeatMode=1\nVolume=", 1},
        {"binary garbage", binary, 0},
        {"one endless line", std::string(1 << 20, 'x'), 0},
    };
    const std::string tone = makeSine("tone.flac", 440, 20);
    // Each case writes the file again and restarts, and restart() quits the previous run first, so
    // no setting carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.content);
        ASSERT_TRUE(restart({tone}));
        ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }));
        EXPECT_EQ(storage::settings().playback.repeatMode, c.repeatMode);
        const std::size_t mark = speechMark();
        // One Ctrl+Down from the default volume gives 98 percent, which shows the volume was not
        // taken from the damaged file.
        press(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_TRUE(waitForSpeechAfter(mark, "Volume 98%")) << "the volume starts at its default";
        quit();
        const storage::IniFile saved = savedFile();
        // The program rewrites the file at exit with readable values, including the expected
        // repeat mode.
        EXPECT_EQ(saved.getInt("Playback", "Volume", -1), 98);
        EXPECT_EQ(saved.getInt("Playback", "RepeatMode", -1), c.repeatMode);
    }
}

}  // namespace
}  // namespace apptest
