// The Options dialog's window on Qt's offscreen platform: tabs, size, focus, the controls'
// ids, and what OK and Cancel ask of the player.
#include "platform/localization.h"
#include "recording_ports.h"
#include "shell/options/dialog_units.h"
#include "shell/options/options_dialog.h"
#include "storage/settings.h"
#include "support/qt_application.h"

#include "storage/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// Registers one Qt application for the whole test binary before any test runs; the variable exists
// only for the registration, and gtest owns the environment object.
[[maybe_unused]] ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("options_tests"));

using optionstest::RecordingPorts;

// The dialog reads and writes the global `storage::settings()` record, so each test starts from
// reset settings and a fresh `RecordingPorts`.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage::resetSettingsForTests();
        i18n::setLanguage("en");
    }
    // Puts English back even after a test switched languages, so a failure midway cannot leak
    // French into later tests.
    void TearDown() override { i18n::setLanguage("en"); }
    RecordingPorts ports;
};

TEST(DialogUnits, ConvertWithTheFontsAverageWidthAndHeight) {
    struct Case {
        options::DialogBaseUnits base;
        QSize units, pixels;
    };
    // Width uses a quarter of base x and height an eighth of base y: 340*6/4 = 510 exactly,
    // 260*13/8 = 422.5 rounds to 423, and 1*5/4 = 1.25 gives 1.
    const Case cases[] = {
        {{6, 13}, {340, 260}, {510, 423}},  // 340*6/4, 260*13/8 rounded to nearest
        {{7, 16}, {340, 260}, {595, 520}},
        {{5, 11}, {1, 1}, {1, 1}},          // 1.25 and 1.375 round down
        {{6, 12}, {0, 0}, {0, 0}},
    };
    // Streaming base x names the failing case.
    for (const Case& c : cases) EXPECT_EQ(options::dialogUnitsToPixels(c.units, c.base), c.pixels) << c.base.x;

    // The base width is the rounded average over the 52 letters.
    const QFontMetrics metrics(QApplication::font());
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const auto base = options::dialogBaseUnits(metrics);
    // If the 52 letters measure 330 px, then 330/52 ≈ 6.35 rounds to 6 and |6*52 − 330| = 18,
    // within 26; a 26 px tolerance is half a unit across 52 letters, which fails a base off by
    // more than rounding.
    EXPECT_LE(std::abs(base.x * 52 - letters), 26);
    EXPECT_EQ(base.y, metrics.height());
}

// Builds a new dialog for each language, so titles must come from the language current when the
// dialog is built.
TEST_F(OptionsDialogTest, ThirteenTabsInOrderTranslatedWithFocusOnTheTabBar) {
    for (const char* language : {"en", "fr"}) {
        i18n::setLanguage(language);
        auto dialog = options::buildOptionsDialog(nullptr, ports);
        QTabWidget* tabs = dialog->tabs();
        ASSERT_EQ(tabs->count(), options::kTabCount);
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_EQ(tabs->tabText(i).toStdString(), i18n::tr(options::kTabNames[i])) << language << " tab " << i;
        EXPECT_EQ(dialog->windowTitle().toStdString(), i18n::tr("Options"));
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(dialog->isVisible());
        dialog->show();
        // Offscreen windows may not become active on their own; focus can only be checked once the
        // window is active.
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar()) << language;
    }
    // Building, showing and focusing the dialog must not call any port.
    EXPECT_TRUE(ports.calls.empty());
}

TEST_F(OptionsDialogTest, SizedFromDialogUnitsAndEveryPageLaidOutWhileHidden) {
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    const QSize designed = options::dialogUnitsToPixels({options::kDialogWidthUnits, options::kDialogHeightUnits},
                                                        options::dialogBaseUnits(dialog->fontMetrics()));
    // The dialog may be larger than its designed size but never smaller.
    EXPECT_GE(dialog->width(), designed.width());
    EXPECT_GE(dialog->height(), designed.height());
    // Hidden pages normally get no geometry until shown; after this call each page must match the
    // size of page 0.
    dialog->layOutAllPages();
    QTabWidget* tabs = dialog->tabs();
    for (int i = 1; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->widget(i)->size(), tabs->widget(0)->size()) << "page " << i;
        EXPECT_GT(tabs->widget(i)->width(), 0);
    }
    for (const options::OptionsControl& c : dialog->controls()) {
        // Skips page 0 and any control with a negative tab, which sits on no page.
        if (c.tab < 1) continue;  // the first page is laid out as usual
        EXPECT_GT(c.widget->width(), 0) << "control " << c.id;
        // The control's geometry must fit inside its page rectangle, so nothing on a hidden page
        // is laid out off the page.
        EXPECT_TRUE(tabs->widget(c.tab)->rect().contains(c.widget->geometry())) << "control " << c.id;
    }
}

TEST_F(OptionsDialogTest, CancelAfterChangesWritesAndAppliesNothing) {
    // A non-empty recording folder keeps the dialog from filling in the folder itself, which would
    // change the record on its own.
    storage::settings().recording.path = "/rec";
    const storage::Settings before = storage::settings();
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    // Edits a check box, two combo boxes and a line edit, all through the same control lookup the
    // dialog uses.
    static_cast<QCheckBox*>(dialog->control(503))->setChecked(true);
    static_cast<QComboBox*>(dialog->control(1310))->setCurrentIndex(1);
    static_cast<QLineEdit*>(dialog->control(622))->setText("5");
    static_cast<QComboBox*>(dialog->control(502))->setCurrentIndex(1);
    // Cancel must neither call a port nor touch the global record, so the record still equals its
    // copy.
    dialog->reject();
    EXPECT_TRUE(ports.calls.empty());
    EXPECT_EQ(storage::settings(), before);
}

// The INI text of a record as "Section/Key" -> value.
std::map<std::string, std::string> asKeys(const storage::Settings& s) {
    // The third argument to writeSettings is passed as in the dialog's own use; the text produced
    // is what gets compared.
    storage::IniFile file;
    storage::writeSettings(s, file, true);
    std::map<std::string, std::string> keys;
    std::string section;
    std::istringstream text(file.serialize());
    for (std::string line; std::getline(text, line);) {
        // Drops a trailing carriage return so CR LF text parses like LF text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "[Playback]" sets the section to "Playback"; a following "Volume=1" is stored as
        // "Playback/Volume" → "1". Lines with neither form, such as blanks, are skipped.
        if (line.size() > 1 && line.front() == '[') section = line.substr(1, line.size() - 2);
        else if (const auto eq = line.find('='); eq != std::string::npos) keys[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Lists keys of `b` that are missing from `a` or hold another value; keys present only in `a` are
// not reported. The order is the map's key order.
std::vector<std::string> changedKeys(const storage::Settings& a, const storage::Settings& b) {
    const auto ka = asKeys(a), kb = asKeys(b);
    std::vector<std::string> changed;
    for (const auto& [key, value] : kb)
        if (!ka.count(key) || ka.at(key) != value) changed.push_back(key);
    return changed;
}

// Sets a value on many pages so that reading every control back proves each one round-trips.
TEST_F(OptionsDialogTest, ReadingEveryControlBackLeavesTheRecordUnchanged) {
    storage::Settings& s = storage::settings();
    s.recording.path = "/rec";
    s.playback.rememberPosMinutes = 30;
    s.playback.volumeStep = 0.1f;
    s.general.language = "fr";
    s.movement.seek1h = true;
    s.effects.reverbAlgorithm = 3;
    s.dspEffects.reverb = true;
    s.dspEffects.convolution = true;
    s.dspEffects.convolutionIR = "/ir/room.wav";
    s.advanced.tempoAlgorithm = 1;
    s.advanced.eqMidFreq = 800;
    s.soundTouch.algorithm = 2;
    s.signalsmith.preset = 1;
    s.midi.soundFont = "/sf/x.sf2";
    s.recording.format = 1;
    s.recording.bitrate = 320;
    const storage::Settings before = s;
    // Makes `currentDevice()` answer 2, the second entry of `devices`, so accepting with the
    // device unchanged must not switch devices.
    ports.device = 2;
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    // The line edit shows just the file name of the impulse response path, not the full path.
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->control(921))->text(), "room.wav");
    // OK with nothing edited still reads every control back into the record.
    dialog->accept();
    EXPECT_EQ(changedKeys(before, s), std::vector<std::string> {});
    // With nothing changed, OK still makes exactly these three calls in this order; no device
    // switch, volume, effect or hotkey call appears.
    EXPECT_EQ(ports.calls, (std::vector<std::string> {"refreshWindowTitle", "setAudioBuffer(500,100)", "saveSettings"}));
}

TEST_F(OptionsDialogTest, EachCheckBoxEditsItsOwnKey) {
    struct Case {
        int id;
        const char* key;
    };
    const Case cases[] = {
        {503, "Playback/AllowAmplify"}, {504, "Playback/RememberState"}, {531, "Playback/BringToFront"},
        {532, "Playback/LoadFolder"}, {539, "Playback/MinimizeToTray"}, {507, "Playback/ShowTitleInWindow"},
        {901, "Playback/AutoAdvance"}, {904, "Playback/PlaylistFollow"}, {998, "Playback/CheckForUpdates"},
        {999, "Playback/AllowMultipleInstances"}, {548, "Playback/RegisterFileTypes"}, {982, "Downloads/OrganizeByFeed"},
        {840, "Speech/TrackChange"}, {841, "Speech/Volume"}, {842, "Speech/Effect"}, {510, "Movement/Seek1s"},
        {511, "Movement/Seek5s"}, {512, "Movement/Seek10s"}, {513, "Movement/Seek30s"}, {514, "Movement/Seek1m"},
        {515, "Movement/Seek5m"}, {516, "Movement/Seek10m"}, {545, "Movement/Seek30m"}, {546, "Movement/Seek1h"},
        {517, "Movement/Seek1t"}, {518, "Movement/Seek5t"}, {519, "Movement/Seek10t"}, {900, "Movement/ChapterSeek"},
        {550, "Effects/Volume"}, {551, "Effects/Pitch"}, {552, "Effects/Tempo"}, {553, "Effects/Rate"},
        {561, "DSPEffects/Echo"}, {562, "DSPEffects/EQ"}, {563, "DSPEffects/Compressor"},
        {564, "DSPEffects/StereoWidth"}, {565, "DSPEffects/CenterCancel"}, {920, "DSPEffects/Convolution"},
        {566, "DSPEffects/SpatialAudio"}, {576, "Advanced/LegacyVolume"}, {577, "Advanced/DisableBatchDelay"},
        {580, "SoundTouch/AntiAliasFilter"}, {582, "SoundTouch/QuickAlgorithm"}, {586, "SoundTouch/PreventClick"},
        {610, "Speedy/NonlinearSpeedup"}, {623, "MIDI/SincInterp"},
    };
    // Each case rebuilds the record and a new dialog, so one toggled box cannot affect the next
    // case.
    for (const Case& c : cases) {
        storage::resetSettingsForTests();
        storage::Settings& s = storage::settings();
        s.recording.path = "/rec";
        s.general.language = "en";
        // Turning a seek unit or stream effect off may move the current one: keep it elsewhere.
        s.movement.seek1t = s.movement.seek10t = true;
        s.movement.currentSeek = 11;
        s.effects.rate = true;
        s.effects.currentEffect = 3;
        const storage::Settings before = s;
        auto dialog = options::buildOptionsDialog(nullptr, ports);
        auto* box = static_cast<QCheckBox*>(dialog->control(c.id));
        ASSERT_NE(box, nullptr) << c.id;
        // toggle() flips the box whatever its start state, so every listed key must differ after
        // OK.
        box->toggle();
        dialog->accept();
        std::vector<std::string> changed = changedKeys(before, s);
        // Only for 519 and 553, the two boxes the set-up turned on, may the current seek or effect
        // key change as well; that key is dropped before the check.
        if (c.id == 519) changed.erase(std::remove(changed.begin(), changed.end(), "Movement/CurrentSeek"), changed.end());
        if (c.id == 553) changed.erase(std::remove(changed.begin(), changed.end(), "Effects/CurrentEffect"), changed.end());
        // Exactly one key may change: the one the table pairs with the box.
        EXPECT_EQ(changed, std::vector<std::string> {c.key}) << c.id;
    }
}

TEST_F(OptionsDialogTest, EveryControlIsNamedByItsLabel) {
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    for (const options::OptionsControl& c : dialog->controls()) {
        QWidget* w = c.widget;
        // Labels and controls on no page are skipped; the rest need an accessible name.
        if (qobject_cast<QLabel*>(w) || c.tab < 0) continue;
        // A button passes on its type alone, without an accessible name.
        const bool named = !w->accessibleName().isEmpty() || qobject_cast<QAbstractButton*>(w);
        EXPECT_TRUE(named) << "control " << c.id;
    }
    EXPECT_EQ(dialog->control(540)->accessibleName(), "Global Hotkeys");
    EXPECT_EQ(dialog->control(922)->accessibleName(), "Select Impulse Response file");
    // Each label names the control that follows it.
    const auto& controls = dialog->controls();
    // Each label with a buddy must be followed at once in `controls()` by that buddy, so the list
    // order must keep label and control next to each other.
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(controls[i].widget);
        if (label && label->buddy()) {
            EXPECT_EQ(label->buddy(), controls[i + 1].widget) << controls[i].id;
        }
    }
}

TEST_F(OptionsDialogTest, TheBitrateListFollowsTheFormatAtOnce) {
    storage::settings().recording.path = "/rec";
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    // Changing the format combo box must enable or disable the bitrate control at once, before OK
    // is pressed.
    auto* format = static_cast<QComboBox*>(dialog->control(833));
    QWidget* bitrate = dialog->control(834);
    EXPECT_FALSE(bitrate->isEnabled());  // WAV
    format->setCurrentIndex(2);          // OGG
    EXPECT_TRUE(bitrate->isEnabled());
    format->setCurrentIndex(3);          // FLAC
    EXPECT_FALSE(bitrate->isEnabled());
    format->setCurrentIndex(1);          // MP3
    EXPECT_TRUE(bitrate->isEnabled());
}

TEST_F(OptionsDialogTest, AnEmptyRecordingFolderBecomesTheMusicFolderEvenWhenCancelled) {
    // An empty folder is the one case where building the dialog writes the record.
    storage::settings().recording.path.clear();
    auto dialog = options::buildOptionsDialog(nullptr, ports);
    // Even after Cancel, the record keeps the filled-in folder, and the folder field shows that
    // same path.
    dialog->reject();
    EXPECT_FALSE(storage::settings().recording.path.empty());
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->control(830))->text().toStdString(), storage::settings().recording.path);
}

}  // namespace
