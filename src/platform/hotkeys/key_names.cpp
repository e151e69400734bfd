/*
 * Maps Windows virtual-key codes to X keysyms and turns a stored combination into display text.
 * One table, sorted by code, joins the fixed entries with generated digit and letter rows; lookups
 * by code binary-search it, lookups by keysym scan it, and mappedVirtualKeys copies its codes.
 * hotkeyText adds the modifier prefixes, then names the key by its fixed text, by the character
 * the layout gives its keysym, or by its hexadecimal code.
 */
#include "platform/hotkeys/key_names.h"

#include "platform/hotkeys/hotkey_set.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>

namespace hotkeys {
namespace {

// One row of the table; the keysym is the unshifted one, and a null name sends hotkeyText to
// keysymCharacter for the text.
struct KeyEntry {
    std::uint32_t virtualKey;
    std::uint32_t keysym;
    const char* name;  // nullptr: named by the character the layout gives it
};

// Sorted by virtual-key code. Letters and digits are added by keyTable().
constexpr KeyEntry kFixedKeys[] = {
    {0x08, XKB_KEY_BackSpace, "Backspace"},
    {0x09, XKB_KEY_Tab, "Tab"},
    {0x0D, XKB_KEY_Return, "Enter"},
    {0x13, XKB_KEY_Pause, "Pause"},
    {0x14, XKB_KEY_Caps_Lock, "Caps Lock"},
    {0x1B, XKB_KEY_Escape, "Esc"},
    {0x20, XKB_KEY_space, "Space"},
    {0x21, XKB_KEY_Prior, "Page Up"},
    {0x22, XKB_KEY_Next, "Page Down"},
    {0x23, XKB_KEY_End, "End"},
    {0x24, XKB_KEY_Home, "Home"},
    {0x25, XKB_KEY_Left, "Left"},
    {0x26, XKB_KEY_Up, "Up"},
    {0x27, XKB_KEY_Right, "Right"},
    {0x28, XKB_KEY_Down, "Down"},
    {0x2C, XKB_KEY_Print, "Print Screen"},
    {0x2D, XKB_KEY_Insert, "Insert"},
    {0x2E, XKB_KEY_Delete, "Delete"},
    {0x5D, XKB_KEY_Menu, "Application"},
    {0x60, XKB_KEY_KP_0, "Num 0"},
    {0x61, XKB_KEY_KP_1, "Num 1"},
    {0x62, XKB_KEY_KP_2, "Num 2"},
    {0x63, XKB_KEY_KP_3, "Num 3"},
    {0x64, XKB_KEY_KP_4, "Num 4"},
    {0x65, XKB_KEY_KP_5, "Num 5"},
    {0x66, XKB_KEY_KP_6, "Num 6"},
    {0x67, XKB_KEY_KP_7, "Num 7"},
    {0x68, XKB_KEY_KP_8, "Num 8"},
    {0x69, XKB_KEY_KP_9, "Num 9"},
    {0x6A, XKB_KEY_KP_Multiply, "Num *"},
    {0x6B, XKB_KEY_KP_Add, "Num +"},
    {0x6C, XKB_KEY_KP_Separator, "Num Separator"},
    {0x6D, XKB_KEY_KP_Subtract, "Num -"},
    {0x6E, XKB_KEY_KP_Decimal, "Num ."},
    {0x6F, XKB_KEY_KP_Divide, "Num /"},
    {0x70, XKB_KEY_F1, "F1"},   {0x71, XKB_KEY_F2, "F2"},   {0x72, XKB_KEY_F3, "F3"},
    {0x73, XKB_KEY_F4, "F4"},   {0x74, XKB_KEY_F5, "F5"},   {0x75, XKB_KEY_F6, "F6"},
    {0x76, XKB_KEY_F7, "F7"},   {0x77, XKB_KEY_F8, "F8"},   {0x78, XKB_KEY_F9, "F9"},
    {0x79, XKB_KEY_F10, "F10"}, {0x7A, XKB_KEY_F11, "F11"}, {0x7B, XKB_KEY_F12, "F12"},
    {0x7C, XKB_KEY_F13, "F13"}, {0x7D, XKB_KEY_F14, "F14"}, {0x7E, XKB_KEY_F15, "F15"},
    {0x7F, XKB_KEY_F16, "F16"}, {0x80, XKB_KEY_F17, "F17"}, {0x81, XKB_KEY_F18, "F18"},
    {0x82, XKB_KEY_F19, "F19"}, {0x83, XKB_KEY_F20, "F20"}, {0x84, XKB_KEY_F21, "F21"},
    {0x85, XKB_KEY_F22, "F22"}, {0x86, XKB_KEY_F23, "F23"}, {0x87, XKB_KEY_F24, "F24"},
    {0x90, XKB_KEY_Num_Lock, "Num Lock"},
    {0x91, XKB_KEY_Scroll_Lock, "Scroll Lock"},
    {0xA6, XKB_KEY_XF86Back, "Browser Back"},
    {0xA7, XKB_KEY_XF86Forward, "Browser Forward"},
    {0xA8, XKB_KEY_XF86Reload, "Browser Refresh"},
    {0xA9, XKB_KEY_XF86Stop, "Browser Stop"},
    {0xAA, XKB_KEY_XF86Search, "Browser Search"},
    {0xAB, XKB_KEY_XF86Favorites, "Browser Favorites"},
    {0xAC, XKB_KEY_XF86HomePage, "Browser Home"},
    {0xAD, XKB_KEY_XF86AudioMute, "Volume Mute"},
    {0xAE, XKB_KEY_XF86AudioLowerVolume, "Volume Down"},
    {0xAF, XKB_KEY_XF86AudioRaiseVolume, "Volume Up"},
    {0xB0, XKB_KEY_XF86AudioNext, "Next Track"},
    {0xB1, XKB_KEY_XF86AudioPrev, "Previous Track"},
    {0xB2, XKB_KEY_XF86AudioStop, "Stop"},
    {0xB3, XKB_KEY_XF86AudioPlay, "Play/Pause"},
    {0xB4, XKB_KEY_XF86Mail, "Mail"},
    // The punctuation keys, by what they carry on a US layout.
    {0xBA, XKB_KEY_semicolon, nullptr},
    {0xBB, XKB_KEY_equal, nullptr},
    {0xBC, XKB_KEY_comma, nullptr},
    {0xBD, XKB_KEY_minus, nullptr},
    {0xBE, XKB_KEY_period, nullptr},
    {0xBF, XKB_KEY_slash, nullptr},
    {0xC0, XKB_KEY_grave, nullptr},
    {0xDB, XKB_KEY_bracketleft, nullptr},
    {0xDC, XKB_KEY_backslash, nullptr},
    {0xDD, XKB_KEY_bracketright, nullptr},
    {0xDE, XKB_KEY_apostrophe, nullptr},
    {0xE2, XKB_KEY_less, nullptr},
};

// Built on the first call as a function-local static and never changed afterwards, so references
// and pointers into it stay valid for the whole run.
const std::vector<KeyEntry>& keyTable() {
    static const std::vector<KeyEntry> table = [] {
        std::vector<KeyEntry> t(std::begin(kFixedKeys), std::end(kFixedKeys));
        // Digits 0x30..0x39 map to XKB_KEY_0..XKB_KEY_9, and letters 0x41..0x5A to the lower-case
        // keysyms, so 'C' (0x43) becomes XKB_KEY_a + 2, that is XKB_KEY_c.
        for (std::uint32_t d = 0; d <= 9; ++d) t.push_back({0x30 + d, XKB_KEY_0 + d, nullptr});
        for (std::uint32_t l = 0; l < 26; ++l) t.push_back({0x41 + l, XKB_KEY_a + l, nullptr});
        // The appended codes fall between fixed entries (0x30 lies after 0x28), and entryFor's
        // lower_bound needs ascending codes.
        std::sort(t.begin(), t.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.virtualKey < b.virtualKey; });
        return t;
    }();
    return table;
}

// Binary search over the sorted table; a code with no row, such as 0x07, gives nullptr.
const KeyEntry* entryFor(std::uint32_t virtualKey) {
    const auto& t = keyTable();
    const auto it = std::lower_bound(t.begin(), t.end(), virtualKey,
                                     [](const KeyEntry& e, std::uint32_t vk) { return e.virtualKey < vk; });
    return it != t.end() && it->virtualKey == virtualKey ? &*it : nullptr;
}

// The upper-cased printable character of a keysym, or "" when it has none.
std::string keysymCharacter(std::uint32_t keysym) {
    // Upper-casing first makes a letter key show as "A" rather than "a". A keysym with no
    // character gives 0 from xkb_keysym_to_utf32, which the next test rejects together with space,
    // DEL and the C1 controls.
    const std::uint32_t upper = xkb_keysym_to_upper(keysym);
    const std::uint32_t c = xkb_keysym_to_utf32(upper);
    if (c <= 0x20 || (c >= 0x7F && c < 0xA0)) return {};
    char text[8];
    // xkb_keysym_to_utf8 returns the byte count including the terminator, 0 when there is no
    // character and -1 when the buffer is too small; only a positive count yields text.
    return xkb_keysym_to_utf8(upper, text, sizeof text) > 0 ? std::string(text) : std::string();
}

}  // namespace

std::uint32_t keysymForVirtualKey(std::uint32_t virtualKey) {
    const KeyEntry* e = entryFor(virtualKey);
    return e ? e->keysym : 0;
}

// A linear scan in ascending code order, so the first matching row wins; an unknown keysym gives
// 0.
std::uint32_t virtualKeyForKeysym(std::uint32_t keysym) {
    for (const KeyEntry& e : keyTable())
        if (e.keysym == keysym) return e.virtualKey;
    return 0;
}

// Taken from the sorted table, so the codes come out ascending; built once.
const std::vector<std::uint32_t>& mappedVirtualKeys() {
    static const std::vector<std::uint32_t> codes = [] {
        std::vector<std::uint32_t> v;
        for (const KeyEntry& e : keyTable()) v.push_back(e.virtualKey);
        return v;
    }();
    return codes;
}

// The prefixes always follow the fixed order Ctrl, Alt, Shift, Win, whatever order the flag bits
// have.
std::string hotkeyText(std::uint32_t modifiers, std::uint32_t virtualKey, const LayoutLookup& layout) {
    std::string text;
    if (modifiers & kModControl) text += "Ctrl+";
    if (modifiers & kModAlt) text += "Alt+";
    if (modifiers & kModShift) text += "Shift+";
    if (modifiers & kModWin) text += "Win+";
    std::string name;
    if (const KeyEntry* e = entryFor(virtualKey)) {
        if (e->name) {
            name = e->name;
        } else {
            // The layout lookup returns 0 when no key carries the keysym, and then the table's own
            // keysym is used; without a lookup, 0xBA shows as ";".
            const std::uint32_t shown = layout ? layout(e->keysym) : e->keysym;
            name = keysymCharacter(shown != 0 ? shown : e->keysym);
        }
    }
    // Empty when the code has no row or its keysym gives no printable character; kModControl with
    // 0x07 gives "Ctrl+0x07".
    if (name.empty()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%02X", virtualKey);
        name = code;
    }
    return text + name;
}

}  // namespace hotkeys
