// Windows virtual-key codes as X keysyms, and the display text of a stored combination.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hotkeys {

// The keysym a virtual-key code stands for (letters and digits as their unshifted keysyms,
// the keypad, navigation, F1-F24, the US positions of the punctuation keys, media and volume
// keys as XF86Audio*); 0 when the code has none.
std::uint32_t keysymForVirtualKey(std::uint32_t virtualKey);
// The inverse over the same table; 0 when the keysym is not in it.
std::uint32_t virtualKeyForKeysym(std::uint32_t keysym);
// Every virtual-key code of the table, ascending.
const std::vector<std::uint32_t>& mappedVirtualKeys();

// Where the keyboard layout puts a keysym: the keysym that the first key carrying it produces
// without modifiers, or 0 when no key carries it.
using LayoutLookup = std::function<std::uint32_t(std::uint32_t keysym)>;

// "Ctrl+" "Alt+" "Shift+" "Win+" (in that order, for the flags set), then the key's name:
// a fixed English name for keys without a character ("F5", "Left", "Page Down", "Num 4"),
// the upper-cased character the layout gives the key for the others, else "0x%02X" of the code.
// Without a layout lookup the table's own keysym gives the character.
std::string hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey, const LayoutLookup& layout = {});

}  // namespace hotkeys
