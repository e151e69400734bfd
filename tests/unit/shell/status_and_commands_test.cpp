/*
 * Tests the text behind the status bar and window title and the keyboard and menu tables.
 * buildStatusTexts turns a StatusInputs into time, volume and state parts, buildWindowTitle
 * chooses which name of the current item to show, and the command table maps modifier and key
 * pairs to command ids. Translated text is checked in English, so the language is set first.
 */
#include "shell/command_ids.h"
#include "shell/command_table.h"
#include "shell/status_text.h"

#include "platform/localization.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace shell;

TEST(StatusText, PartsForTypicalStates) {
    i18n::setLanguage("en");
    StatusInputs idle;
    StatusTexts t = buildStatusTexts(idle);
    // A default StatusInputs has no stream, so both times show as dashes, the volume as 100% and
    // the state as empty.
    EXPECT_EQ(t.time, "--:-- / --:--");
    EXPECT_EQ(t.volume, "Vol: 100%");
    EXPECT_EQ(t.state, "");

    StatusInputs vbr;
    vbr.hasStream = true;
    vbr.position = 0.2;
    vbr.duration = 59.9;
    vbr.state = PlayState::kPlaying;
    vbr.bitrateKbps = 190;
    vbr.vbr = true;
    vbr.volume = 0.984f;
    t = buildStatusTexts(vbr);
    // Seconds are cut rather than rounded: 59.9 shows as 0:59 and 0.2 as 0:00, while a volume of
    // 0.984 shows as 98%.
    EXPECT_EQ(t.time, "0:00 / 0:59");
    EXPECT_EQ(t.volume, "Vol: 98%");
    EXPECT_EQ(t.state, "Playing | ~190 kbps VBR");
    vbr.recording = true;
    EXPECT_EQ(buildStatusTexts(vbr).state, "Playing | ~190 kbps VBR | REC");

    StatusInputs stalled = vbr;
    stalled.state = PlayState::kNone;
    stalled.bitrateKbps = 128;
    stalled.vbr = false;
    stalled.recording = false;
    // With no play state the state part starts with the bitrate and no separator, and without VBR
    // the bitrate has neither the ~ nor the VBR suffix.
    EXPECT_EQ(buildStatusTexts(stalled).state, "128 kbps");

    StatusInputs live = vbr;
    live.duration = 0;
    // A duration of zero shows the time as dashes even with a stream and a position.
    EXPECT_EQ(buildStatusTexts(live).time, "--:-- / --:--");
}

TEST(StatusText, WindowTitle) {
    TitleInputs in;
    EXPECT_EQ(buildWindowTitle(in), "Vireon");
    in.hasCurrentItem = true;
    in.currentItem = "/music/Artist - Song.flac";
    EXPECT_EQ(buildWindowTitle(in), "Vireon - Artist - Song.flac");
    in.currentItemTitle = "Entry Title";
    // The name shown grows in preference: file name, then the entry's title, then the tag title
    // once tagTitleMissing is cleared.
    EXPECT_EQ(buildWindowTitle(in), "Vireon - Entry Title") << "an entry's title stands in for its file name";
    in.tagTitle = "Real Title";
    in.tagTitleMissing = false;
    EXPECT_EQ(buildWindowTitle(in), "Vireon - Real Title");
    in.showTitleInWindow = false;
    // With showTitleInWindow off, the bare name is shown whatever titles are set.
    EXPECT_EQ(buildWindowTitle(in), "Vireon");
}

TEST(CommandTable, KeysAreUniqueAndMapToTheirCommands) {
    std::set<std::pair<int, int>> keys;
    for (const Accelerator& a : acceleratorTable())
        EXPECT_TRUE(keys.insert({int(a.modifiers), a.key}).second) << "duplicate key for " << a.command;

    const struct { Qt::KeyboardModifiers mods; int key; int command; } cases[] = {
        {Qt::NoModifier, Qt::Key_Up, kCmdParamUp},
        {Qt::ControlModifier, Qt::Key_Up, kCmdVolumeUp},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T, kCmdSpeakTotal},
        {Qt::NoModifier, Qt::Key_Period, kCmdNextSeekUnit},
        {Qt::NoModifier, Qt::Key_0, kCmdSpeakFileName},
        {Qt::NoModifier, Qt::Key_9, kCmdSpeakDuration},
        {Qt::ShiftModifier, Qt::Key_1, kCmdTagTitle},
        {Qt::ShiftModifier, Qt::Key_0, kCmdTagFileName},
        {Qt::ControlModifier, Qt::Key_0, kCmdToggleCenterCancel},
        {Qt::ControlModifier, Qt::Key_4, kCmdToggleRateEffect},
        {Qt::KeypadModifier, Qt::Key_5, 0},
        {Qt::NoModifier, Qt::Key_Q, 0},
    };
    // Combinations with no binding, such as keypad 5 and plain Q here, give command 0.
    for (const auto& c : cases) EXPECT_EQ(commandForKey(c.mods, c.key), c.command) << c.key;

    for (const MenuPopup& popup : menuBarLayout()) {
        for (const MenuItem& item : popup.items) {
            // Only items with a positive id are commands and must have text; other items are not
            // checked.
            if (item.id > 0) {
                EXPECT_NE(item.text, nullptr);
            }
        }
    }
}

}  // namespace
