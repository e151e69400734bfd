// The hotkey dialog: its field's keys and OK's checks.
#include "platform/hotkeys/hotkey_set.h"
#include "platform/hotkeys/key_names.h"
#include "shell/options/chord_edit.h"
#include "shell/options/hotkey_dialog.h"
#include "support/qt_application.h"

#include <QDialog>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using hotkeys::kModAlt;
using hotkeys::kModControl;
using hotkeys::kModShift;

TEST(HotkeyEntry, OkRefusesNoKeyNoModifierAndACombinationInUse) {
    hotkeys::HotkeySet set;
    hotkeys::addBinding(set, kModControl | kModShift, 'P', 0);  // id 1
    hotkeys::addBinding(set, kModAlt, 'N', 5);                  // id 2
    struct Case {
        std::uint32_t modifiers, key;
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
    for (const Case& c : cases) {
        const options::HotkeyProblem* p = options::hotkeyEntryProblem(c.modifiers, c.key, set, c.editedId);
        if (!c.message) {
            EXPECT_EQ(p, nullptr) << c.modifiers << "," << c.key;
        } else {
            ASSERT_NE(p, nullptr) << c.modifiers << "," << c.key;
            EXPECT_STREQ(p->message, c.message);
        }
    }
    EXPECT_EQ(set.bindings.back().id, 2);
    EXPECT_EQ(set.nextId, 3);
}

TEST(ChordEdit, KeysFromQtCodesAndKeysyms) {
    struct Case {
        int qtKey;
        std::uint32_t keysym;
        bool keypad;
        std::uint32_t virtualKey;
    };
    const Case cases[] = {
        {Qt::Key_P, 0, false, 'P'},
        {Qt::Key_P, 0x50 /* P */, false, 'P'},
        {Qt::Key_P, 0x70 /* p */, false, 'P'},
        {Qt::Key_7, 0, false, '7'},
        {Qt::Key_7, 0, true, 0x67},
        {Qt::Key_F5, 0, false, 0x74},
        {Qt::Key_Left, 0, false, 0x25},
        {Qt::Key_Exclam, 0, false, 0},
        {Qt::Key_Comma, 0x2c, false, 0xBC},
        {Qt::Key_MediaTogglePlayPause, 0, false, 0xB3},
    };
    for (const Case& c : cases) EXPECT_EQ(options::virtualKeyForKeyPress(c.qtKey, c.keysym, c.keypad), c.virtualKey) << c.qtKey;
}

class ChordEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog);
        before = new QLineEdit(&dialog);
        edit = new options::ChordEdit([](std::uint32_t m, std::uint32_t vk) { return hotkeys::hotkeyText(m, vk); }, &dialog);
        after = new QLineEdit(&dialog);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
    }
    QDialog dialog;
    QLineEdit* before = nullptr;
    options::ChordEdit* edit = nullptr;
    QLineEdit* after = nullptr;
};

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
    for (const Step& s : steps) {
        QTest::keyClick(edit, Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(edit->text().toStdString(), s.text) << s.key;
        EXPECT_TRUE(edit->hasFocus()) << s.key;
    }
    EXPECT_EQ(edit->modifiers(), 0u);
    EXPECT_EQ(edit->virtualKey(), static_cast<std::uint32_t>('A'));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(edit->text(), "A");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
