// The hotkey dialog: its field's keys and OK's checks.
#include "platform/hotkeys/hotkey_set.h"
#include "platform/hotkeys/key_names.h"
#include "shell/options/chord_edit.h"
#include "shell/options/hotkey_dialog.h"
#include "support/qt_application.h"

#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <vector>

namespace {

using hotkeys::kModAlt;
using hotkeys::kModControl;
using hotkeys::kModShift;

// Each row runs hotkeyEntryProblem and compares the message, if any. A missing key is refused even
// when Shift is held. A key with no modifier, or with Win alone, needs Ctrl, Alt or Shift. A
// combination already bound is refused unless editedId names the binding that owns it.
TEST(HotkeyEntry, OkRefusesNoKeyNoModifierAndACombinationInUse) {
    hotkeys::HotkeySet set;
    // Bindings get ids from 1 in the order they are added. The editedId values in the table and
    // the two checks after the loop depend on that.
    hotkeys::addBinding(set, kModControl | kModShift, 'P', 0);  // id 1
    hotkeys::addBinding(set, kModAlt, 'N', 5);                  // id 2
    struct Case {
        std::uint32_t modifiers, key;
        // 0 matches neither binding, so rows with 0 refuse every taken combination.
        int editedId;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {0, 0, 0, "Please enter a hotkey."},
        {kModShift, 0, 0, "Please enter a hotkey."},
        {0, 'P', 0, "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift)."},
        {hotkeys::kModWin, 'P', 0, "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift)."},
        {kModControl | kModShift, 'P', 0, "This combination is already assigned to another global hotkey."},
        {kModControl | kModShift, 'P', 1, nullptr},  // editing the binding that has it
        {kModControl | kModShift, 'P', 2, "This combination is already assigned to another global hotkey."},
        {kModControl | kModAlt, 'P', 0, nullptr},
        {kModShift, 0x70, 0, nullptr},
    };
    // The failure output shows the modifier bits and the key, because several rows share the same
    // message.
    for (const Case& c : cases) {
        const options::HotkeyProblem* p = options::hotkeyEntryProblem(c.modifiers, c.key, set, c.editedId);
        if (!c.message) {
            EXPECT_EQ(p, nullptr) << c.modifiers << "," << c.key;
        } else {
            // ASSERT rather than EXPECT, so a missing problem stops the test before p->message
            // reads through a null pointer.
            ASSERT_NE(p, nullptr) << c.modifiers << "," << c.key;
            EXPECT_STREQ(p->message, c.message);
        }
    }
    // Checking a combination must not change the set. The last binding still has id 2, and nextId
    // has not moved past 3.
    EXPECT_EQ(set.bindings.back().id, 2);
    EXPECT_EQ(set.nextId, 3);
}

// virtualKeyForKeyPress receives the Qt key, the keysym that arrived, the keypad flag and every
// keysym on the physical key. With no keysyms on the key, the Qt key alone decides, and a
// character such as "!" with no key behind it gives 0. With keysyms on the key, the result follows
// the key rather than the typed character. For example, US Shift+1 arrives as exclam but gives
// '1'. The 102nd key and the US comma key both type "<" but give different codes, because their
// other keysyms differ.
TEST(ChordEdit, KeysFromQtCodesKeysymsAndTheKeyPressed) {
    using Keysyms = std::vector<std::uint32_t>;
    // The keysyms of a few keys in the layouts where they differ (unshifted first).
    const Keysyms us1 {XKB_KEY_1, XKB_KEY_exclam}, usComma {XKB_KEY_comma, XKB_KEY_less};
    // AZERTY has "&" unshifted and "1" shifted on the same key. Both Ctrl+& and Shift+& give '1',
    // so a digit found on the key wins over the character typed.
    const Keysyms azerty1 {XKB_KEY_ampersand, XKB_KEY_1}, german7 {XKB_KEY_7, XKB_KEY_slash};
    // Both keypad rows use the same key list but give different codes. On the keypad, the keysym
    // that arrived decides, so NumLock state matters.
    const Keysyms keypad1 {XKB_KEY_KP_End, XKB_KEY_KP_1}, lessGreater {XKB_KEY_less, XKB_KEY_greater};
    // keysym 0 and an empty onKey stand for a key with no layout information, which exercises the
    // Qt-key-only path.
    struct Case {
        const char* what;
        int qtKey;
        std::uint32_t keysym;
        bool keypad;
        Keysyms onKey;
        std::uint32_t virtualKey;
    };
    const Case cases[] = {
        {"P, no layout", Qt::Key_P, 0, false, {}, 'P'},
        {"P by keysym", Qt::Key_P, XKB_KEY_P, false, {}, 'P'},
        {"p by keysym", Qt::Key_P, XKB_KEY_p, false, {}, 'P'},
        {"7, no layout", Qt::Key_7, 0, false, {}, '7'},
        {"keypad 7, no layout", Qt::Key_7, 0, true, {}, 0x67},
        {"F5", Qt::Key_F5, 0, false, {}, 0x74},
        {"Left", Qt::Key_Left, 0, false, {}, 0x25},
        {"!, no layout", Qt::Key_Exclam, 0, false, {}, 0},
        {"comma by keysym", Qt::Key_Comma, XKB_KEY_comma, false, {}, 0xBC},
        {"media play", Qt::Key_MediaTogglePlayPause, 0, false, {}, 0xB3},
        // Shift with the punctuation and digit keys of a US layout: the key, not the character.
        {"US Shift+1", Qt::Key_Exclam, XKB_KEY_exclam, false, us1, '1'},
        {"US Shift+;", Qt::Key_Colon, XKB_KEY_colon, false, {XKB_KEY_semicolon, XKB_KEY_colon}, 0xBA},
        {"US Shift+=", Qt::Key_Plus, XKB_KEY_plus, false, {XKB_KEY_equal, XKB_KEY_plus}, 0xBB},
        {"US Shift+, (types <)", Qt::Key_Less, XKB_KEY_less, false, usComma, 0xBC},
        {"US Shift+/", Qt::Key_Question, XKB_KEY_question, false, {XKB_KEY_slash, XKB_KEY_question}, 0xBF},
        {"US Shift+`", Qt::Key_AsciiTilde, XKB_KEY_asciitilde, false, {XKB_KEY_grave, XKB_KEY_asciitilde}, 0xC0},
        {"US Shift+[", Qt::Key_BraceLeft, XKB_KEY_braceleft, false, {XKB_KEY_bracketleft, XKB_KEY_braceleft}, 0xDB},
        {"US Shift+'", Qt::Key_QuoteDbl, XKB_KEY_quotedbl, false, {XKB_KEY_apostrophe, XKB_KEY_quotedbl}, 0xDE},
        {"US Shift+A", Qt::Key_A, XKB_KEY_A, false, {XKB_KEY_a, XKB_KEY_A}, 'A'},
        {"the 102nd key", Qt::Key_Less, XKB_KEY_less, false, lessGreater, 0xE2},
        // Layouts whose digits need Shift, or whose punctuation sits on the digits.
        {"AZERTY Ctrl+& key", Qt::Key_Ampersand, XKB_KEY_ampersand, false, azerty1, '1'},
        {"AZERTY Shift+& key (types 1)", Qt::Key_1, XKB_KEY_1, false, azerty1, '1'},
        {"German Shift+7 (types /)", Qt::Key_Slash, XKB_KEY_slash, false, german7, '7'},
        // The keypad's 1 with NumLock on and off.
        {"keypad 1, NumLock on", Qt::Key_1, XKB_KEY_KP_1, true, keypad1, 0x61},
        {"keypad End, NumLock off", Qt::Key_End, XKB_KEY_KP_End, true, keypad1, 0x23},
        {"a key without a code", Qt::Key_unknown, 0x1000441, false, {0x1000441}, 0},
    };
    // what names the failing row, since most rows share the same Qt keys.
    for (const Case& c : cases)
        EXPECT_EQ(options::virtualKeyForKeyPress(c.qtKey, c.keysym, c.keypad, c.onKey), c.virtualKey) << c.what;
}

// The line edits before and after the field give Tab and Shift+Tab somewhere to move focus, so the
// test can tell a captured Tab from one that leaves. The field receives hotkeyText to format its
// text and a scan-code lookup.
class ChordEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog);
        before = new QLineEdit(&dialog);
        // A US layout's 1 key under its X keycode, the other keys unknown.
        edit = new options::ChordEdit([](std::uint32_t m, std::uint32_t vk) { return hotkeys::hotkeyText(m, vk); },
                                      [](std::uint32_t scanCode) {
                                          // The hand-built "!" event in the test carries native
                                          // scan code 10. This is the only code the lookup
                                          // answers, so every other key goes down the no-layout
                                          // path.
                                          return scanCode == 10 ? std::vector<std::uint32_t> {XKB_KEY_1, XKB_KEY_exclam}
                                                                : std::vector<std::uint32_t> {};
                                      },
                                      &dialog);
        after = new QLineEdit(&dialog);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        // The dialog must be shown and active before setFocus. Otherwise hasFocus stays false and
        // every focus check below fails.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
    }
    // The dialog is the parent of all three edits and of the layout, so they are deleted with the
    // fixture after each test.
    QDialog dialog;
    QLineEdit* before = nullptr;
    options::ChordEdit* edit = nullptr;
    QLineEdit* after = nullptr;
};

// Each key press replaces the whole text, so the field holds at most one chord. Tab, Enter and Esc
// are captured when a modifier is held, and Win is dropped. Plain Backspace clears the field, and
// a plain letter is still taken. Focus must stay in the field after every step.
TEST_F(ChordEditTest, TakesOneCombinationAndLeavesTheDialogKeysAlone) {
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;  // the field's text afterwards
    };
    const Step steps[] = {
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+P"},
        {Qt::Key_Shift, Qt::ShiftModifier, "Ctrl+Alt+P"},  // a modifier alone changes nothing
        {Qt::Key_F5, Qt::ShiftModifier, "Shift+F5"},       // replaces, never a second chord
        {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
        {Qt::Key_Return, Qt::AltModifier, "Alt+Enter"},
        {Qt::Key_Escape, Qt::ControlModifier, "Ctrl+Esc"},
        {Qt::Key_X, Qt::MetaModifier | Qt::ControlModifier, "Ctrl+X"},  // Win dropped
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_A, Qt::NoModifier, "A"},  // taken; OK refuses it later
    };
    // The key code is printed on failure because the rows have no names.
    for (const Step& s : steps) {
        QTest::keyClick(edit, Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(edit->text().toStdString(), s.text) << s.key;
        EXPECT_TRUE(edit->hasFocus()) << s.key;
    }
    // These reflect the last step, "A" with no modifier: the field stores modifier bits 0 and the
    // virtual key 'A'.
    EXPECT_EQ(edit->modifiers(), 0u);
    EXPECT_EQ(edit->virtualKey(), static_cast<std::uint32_t>('A'));
    // Ctrl+Shift with the 1 key arrives as "!": the field takes the key by its scan code.
    QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, XKB_KEY_exclam, 0,
                     QStringLiteral("!"));
    // sendEvent delivers the event with its scan code and keysym intact, which keyClick cannot
    // set. The field looks up scan code 10, finds the 1 and ! keysyms, and records '1' as in the
    // "US Shift+1" row.
    QApplication::sendEvent(edit, &exclam);
    EXPECT_EQ(edit->text(), "Ctrl+Shift+1");
    EXPECT_EQ(edit->modifiers(), kModControl | kModShift);
    EXPECT_EQ(edit->virtualKey(), static_cast<std::uint32_t>('1'));
    // After "A" is entered, a plain Tab must move focus on and leave the text as "A". Without a
    // modifier, Tab is not taken as a chord.
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(edit->text(), "A");
    edit->setFocus();
    // Focus is put back first because the previous Tab moved it away. Plain Shift+Backtab then
    // goes to the earlier edit.
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    edit->setFocus();
    // A plain Escape is left to the dialog, which closes and so hides itself.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
