#include "platform/hotkeys/key_names.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(HotkeyText, ModifiersThenTheKeyName) {
    struct Case {
        std::uint32_t modifiers;
        std::uint32_t virtualKey;
        std::string text;
    };
    const std::vector<Case> cases = {
        {6, 0x50, "Ctrl+Shift+P"},
        {15, 0x25, "Ctrl+Alt+Shift+Win+Left"},
        {1, 0x07, "Alt+0x07"},
        {2, 0x66, "Ctrl+Num 6"},
        {3, 0x50, "Ctrl+Alt+P"},
        {8, 0x74, "Win+F5"},
        {2, 0x87, "Ctrl+F24"},
        {2, 0x22, "Ctrl+Page Down"},
        {0, 0x31, "1"},
        {2, 0xBA, "Ctrl+;"},
        {2, 0xDE, "Ctrl+'"},
        {0, 0xB3, "Play/Pause"},
        {16, 0x50, "P"},                 // unknown flags add nothing
        {6, 300, "Ctrl+Shift+0x12C"},
        {0, 0xFF, "0xFF"},
        {0, 0, "0x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hotkeys::hotkeyText(c.modifiers, c.virtualKey), c.text);
    }
}

// Keys with a character are named by what the layout puts on the key that carries the keysym.
TEST(HotkeyText, CharacterKeysFollowTheLayout) {
    // A French-like layout: the key that carries '1' gives '&' unshifted, 'a' stays, ';' is
    // nowhere, e-acute on the key of '2'.
    const hotkeys::LayoutLookup layout = [](std::uint32_t keysym) -> std::uint32_t {
        switch (keysym) {
        case XKB_KEY_1: return XKB_KEY_ampersand;
        case XKB_KEY_2: return XKB_KEY_eacute;
        case XKB_KEY_a: return XKB_KEY_a;
        case XKB_KEY_semicolon: return 0;
        default: return keysym;
        }
    };
    EXPECT_EQ(hotkeys::hotkeyText(2, 0x31, layout), "Ctrl+&");
    EXPECT_EQ(hotkeys::hotkeyText(2, 0x32, layout), "Ctrl+\xC3\x89");  // upper-cased: E-acute
    EXPECT_EQ(hotkeys::hotkeyText(2, 0x41, layout), "Ctrl+A");
    EXPECT_EQ(hotkeys::hotkeyText(2, 0xBA, layout), "Ctrl+;");
    // Named keys keep their fixed English names whatever the layout.
    EXPECT_EQ(hotkeys::hotkeyText(2, 0x66, layout), "Ctrl+Num 6");
}

TEST(KeyTable, VirtualKeyToKeysymAndBack) {
    const auto& codes = hotkeys::mappedVirtualKeys();
    ASSERT_FALSE(codes.empty());
    std::set<std::uint32_t> keysyms;
    for (std::uint32_t vk : codes) {
        SCOPED_TRACE(vk);
        const std::uint32_t keysym = hotkeys::keysymForVirtualKey(vk);
        ASSERT_NE(keysym, 0u);
        EXPECT_TRUE(keysyms.insert(keysym).second) << "keysym used twice";
        EXPECT_EQ(hotkeys::virtualKeyForKeysym(keysym), vk);
        EXPECT_NE(hotkeys::hotkeyText(0, vk).rfind("0x", 0), 0u) << "a mapped key has a name";
    }
    // The groups every layout needs are all there.
    for (std::uint32_t vk = 0x41; vk <= 0x5A; ++vk) EXPECT_NE(hotkeys::keysymForVirtualKey(vk), 0u);
    for (std::uint32_t vk = 0x30; vk <= 0x39; ++vk) EXPECT_NE(hotkeys::keysymForVirtualKey(vk), 0u);
    for (std::uint32_t vk = 0x60; vk <= 0x6F; ++vk) EXPECT_NE(hotkeys::keysymForVirtualKey(vk), 0u);
    for (std::uint32_t vk = 0x70; vk <= 0x87; ++vk) EXPECT_NE(hotkeys::keysymForVirtualKey(vk), 0u);
    EXPECT_EQ(hotkeys::keysymForVirtualKey(0xB3), std::uint32_t(XKB_KEY_XF86AudioPlay));
    EXPECT_EQ(hotkeys::keysymForVirtualKey(0x41), std::uint32_t(XKB_KEY_a));
    EXPECT_EQ(hotkeys::keysymForVirtualKey(0x07), 0u);
    EXPECT_EQ(hotkeys::virtualKeyForKeysym(XKB_KEY_A), 0u);
}

}  // namespace
