/*
 * Turns key presses into a stored combination of modifier flags and a virtual-key code for the
 * hotkey field. virtualKeyForKeyPress picks the code, modifierFlags the flags and passesThrough
 * the keys left to the dialog. ChordEdit's event and keyPressEvent apply them to each press, and
 * setChord stores the result and shows its text through the describe callback.
 */
#include "shell/options/chord_edit.h"

#include "platform/hotkeys/hotkey_set.h"
#include "platform/hotkeys/key_names.h"

#include <QKeyEvent>

#include <xkbcommon/xkbcommon.h>

namespace options {
namespace {

struct QtKeyRange {
    int first, last;
    std::uint32_t virtualKey;
};
// Each range maps onto consecutive codes from its base: Key_C is Key_A plus 2, so 0x41 + 2 = 0x43.
// Return and Enter share one code, as do the two play keys.
constexpr QtKeyRange kQtKeys[] = {
    {Qt::Key_A, Qt::Key_Z, 0x41},        {Qt::Key_0, Qt::Key_9, 0x30},       {Qt::Key_F1, Qt::Key_F24, 0x70},
    {Qt::Key_Space, Qt::Key_Space, 0x20}, {Qt::Key_PageUp, Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, Qt::Key_PageDown, 0x22},
    {Qt::Key_End, Qt::Key_End, 0x23},    {Qt::Key_Home, Qt::Key_Home, 0x24}, {Qt::Key_Left, Qt::Key_Left, 0x25},
    {Qt::Key_Up, Qt::Key_Up, 0x26},      {Qt::Key_Right, Qt::Key_Right, 0x27}, {Qt::Key_Down, Qt::Key_Down, 0x28},
    {Qt::Key_Insert, Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, Qt::Key_Delete, 0x2E}, {Qt::Key_Pause, Qt::Key_Pause, 0x13},
    {Qt::Key_Print, Qt::Key_Print, 0x2C}, {Qt::Key_Backspace, Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, Qt::Key_Tab, 0x09},
    {Qt::Key_Return, Qt::Key_Return, 0x0D}, {Qt::Key_Enter, Qt::Key_Enter, 0x0D}, {Qt::Key_Escape, Qt::Key_Escape, 0x1B},
    {Qt::Key_MediaPlay, Qt::Key_MediaPlay, 0xB3}, {Qt::Key_MediaTogglePlayPause, Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_MediaStop, Qt::Key_MediaStop, 0xB2}, {Qt::Key_MediaPrevious, Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaNext, Qt::Key_MediaNext, 0xB0},
};

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    // An unrecognized key counts as a modifier, so pressing it leaves the field as it was.
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

}  // namespace

std::uint32_t virtualKeyForKeyPress(int qtKey, std::uint32_t keysym, bool keypad,
                                    const std::vector<std::uint32_t>& keysymsOnKey) {
    const auto fromKeysym = [](std::uint32_t k) -> std::uint32_t {
        // Lowercased so that the shifted keysym of a letter gives the same code as the plain one;
        // a zero keysym gives 0.
        return k != 0 ? hotkeys::virtualKeyForKeysym(xkb_keysym_to_lower(k)) : 0;
    };
    if (!keysymsOnKey.empty())
        if (const std::uint32_t vk = fromKeysym(keysymsOnKey.front())) return vk;
    if (const std::uint32_t vk = fromKeysym(keysym)) return vk;
    // Keypad digits get their own block: keypad 5 gives 0x60 + 5 = 0x65.
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + static_cast<std::uint32_t>(qtKey - Qt::Key_0);
    for (const QtKeyRange& r : kQtKeys)
        if (qtKey >= r.first && qtKey <= r.last) return r.virtualKey + static_cast<std::uint32_t>(qtKey - r.first);
    // Last resort: any other keysym on the key, for layouts whose first keysym has no code.
    for (const std::uint32_t k : keysymsOnKey)
        if (const std::uint32_t vk = fromKeysym(k)) return vk;
    return 0;
}

std::uint32_t modifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint32_t flags = 0;
    // Meta and the keypad flag are not carried over.
    if (modifiers & Qt::ControlModifier) flags |= hotkeys::kModControl;
    if (modifiers & Qt::AltModifier) flags |= hotkeys::kModAlt;
    if (modifiers & Qt::ShiftModifier) flags |= hotkeys::kModShift;
    return flags;
}

bool passesThrough(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Only these four modifiers decide; the keypad flag is masked off, so keypad Enter still
    // passes through.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    switch (qtKey) {
    case Qt::Key_Tab: return held == Qt::NoModifier;
    // Qt reports Shift+Tab as Backtab, usually with Shift still held, so both forms count as plain
    // focus movement.
    case Qt::Key_Backtab: return held == Qt::ShiftModifier || held == Qt::NoModifier;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return held == Qt::NoModifier;
    default: return false;
    }
}

ChordEdit::ChordEdit(std::function<std::string(std::uint32_t, std::uint32_t)> describe, KeysymsOnKey keysymsOnKey,
                     QWidget* parent)
    : QLineEdit(parent), describe_(std::move(describe)), keysymsOnKey_(std::move(keysymsOnKey)) {
    setReadOnly(true);
    // Read-only line edits take no input method; the keys arrive as they are.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void ChordEdit::setChord(std::uint32_t modifiers, std::uint32_t virtualKey) {
    modifiers_ = modifiers;
    virtualKey_ = virtualKey;
    // A zero key means no combination: the text is emptied and describe is not called.
    setText(virtualKey == 0 ? QString() : QString::fromStdString(describe_(modifiers, virtualKey)));
}

bool ChordEdit::event(QEvent* e) {
    // Ahead of the dialog's shortcuts and mnemonics: every key that is not passed through is
    // the field's.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (!passesThrough(key->key(), key->modifiers())) {
            // Accepting the override makes Qt deliver the key to this field as a KeyPress instead
            // of firing a shortcut or mnemonic.
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab with Ctrl or Alt is the field's; QWidget only moves the focus for plain Tab.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !passesThrough(key->key(), key->modifiers())) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void ChordEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (passesThrough(key, e->modifiers())) {
        // Ignored so the event goes on to the dialog, which moves focus, accepts or cancels.
        e->ignore();
        return;
    }
    e->accept();
    const Qt::KeyboardModifiers held = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (key == Qt::Key_Backspace && held == Qt::NoModifier) {
        setChord(0, 0);
        return;
    }
    if (isModifierKey(key)) return;
    // Ctrl+Shift+Tab arrives as Backtab and is stored as Tab with the Shift flag.
    const int base = key == Qt::Key_Backtab ? int(Qt::Key_Tab) : key;
    // The scan-code lookup runs only when a callback is set and the scan code is nonzero;
    // otherwise the mapping works from the keysym and the Qt key alone.
    const std::uint32_t vk =
        virtualKeyForKeyPress(base, e->nativeVirtualKey(), e->modifiers() & Qt::KeypadModifier,
                              keysymsOnKey_ && e->nativeScanCode() != 0 ? keysymsOnKey_(e->nativeScanCode())
                                                                        : std::vector<std::uint32_t> {});
    // A key with no code leaves the previous combination in place.
    if (vk != 0) setChord(modifierFlags(e->modifiers()), vk);
}

// Releases are accepted so they do not propagate.
void ChordEdit::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

}  // namespace options
