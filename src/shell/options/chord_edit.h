// The field of the hotkey dialog: one key combination typed as it is pressed, on a read-only
// line edit whose text is the combination ("Ctrl+Alt+P"), so a screen reader reads it.
//
// Plain Tab, Shift+Tab, Enter and Escape keep their meaning in the dialog and plain Backspace
// clears the field; every other key with the modifiers held (those keys too when Ctrl or Alt
// is held) becomes the combination, replacing the one before. Ctrl, Alt and Shift are kept;
// the Windows key is dropped. A modifier pressed alone changes nothing.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace options {

// The keysyms of the physical key a press came from (by its native scan code), without Shift
// first; empty when the keyboard layout cannot be read.
using KeysymsOnKey = std::function<std::vector<std::uint32_t>(std::uint32_t nativeScanCode)>;

// The stored virtual-key code of a pressed key, so that a combination is the keys the user
// pressed whatever character Shift gives: Shift+1 is Shift with the 1 key, though it types "!".
// Tried in turn: the key's own keysym without Shift (`keysymsOnKey`, first entry), the keysym
// the press produced (`keysym`, letters in either case), Qt's key code (letters, digits,
// function keys, navigation, the keypad), and the key's other keysyms (a layout that has the
// digit only with Shift, as AZERTY's top row). 0 when none has a code.
std::uint32_t virtualKeyForKeyPress(int qtKey, std::uint32_t keysym, bool keypad,
                                    const std::vector<std::uint32_t>& keysymsOnKey);
// The stored modifier flags of Qt's modifiers (Ctrl, Alt and Shift only).
std::uint32_t modifierFlags(Qt::KeyboardModifiers modifiers);
// Whether a key keeps its dialog meaning instead of being taken into the combination.
bool passesThrough(int qtKey, Qt::KeyboardModifiers modifiers);

class ChordEdit : public QLineEdit {
public:
    // `describe` gives a combination's display text; `keysymsOnKey` reads the layout.
    ChordEdit(std::function<std::string(std::uint32_t, std::uint32_t)> describe, KeysymsOnKey keysymsOnKey,
              QWidget* parent);

    void setChord(std::uint32_t modifiers, std::uint32_t virtualKey);
    std::uint32_t modifiers() const { return modifiers_; }
    std::uint32_t virtualKey() const { return virtualKey_; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    std::function<std::string(std::uint32_t, std::uint32_t)> describe_;
    KeysymsOnKey keysymsOnKey_;
    std::uint32_t modifiers_ = 0;
    std::uint32_t virtualKey_ = 0;
};

}  // namespace options
