// The Assign Global Hotkey dialog: an action and the key combination that runs it.
#pragma once

#include "platform/hotkeys/hotkey_set.h"

#include <cstdint>

class QWidget;

namespace options {

class OptionsPorts;

// What OK refuses, checked in this order: no key, no modifier, a combination another binding
// of the set already has (`editedId` is the binding being edited, 0 when adding). nullptr when
// the entry is fine; otherwise the message, shown untranslated as the first two have always
// been, except the last (a translation key).
struct HotkeyProblem {
    const char* message;
    bool translated;
};
const HotkeyProblem* hotkeyEntryProblem(std::uint32_t modifiers, std::uint32_t virtualKey,
                                        const hotkeys::HotkeySet& set, int editedId);

// The modal dialog over `owner`, filled from `binding` (captioned "Edit Global Hotkey" when
// `isEdit`, else "Add Global Hotkey"). On OK `binding` takes the chosen action, modifiers and
// key (its id stays) and true is returned.
bool askHotkey(QWidget* owner, hotkeys::HotkeyBinding& binding, bool isEdit, OptionsPorts& ports);

}  // namespace options
