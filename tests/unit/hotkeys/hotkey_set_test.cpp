/*
 * Checks how stored hotkey values are parsed, which entries of the Hotkeys section load and with
 * which ids, and how a set is written to an ini file and read back. It also checks how hotkey ids
 * map to commands. loadedValues loads parsed ini text and formats each binding back with
 * formatHotkeyValue, so results compare as text.
 */
#include "platform/hotkeys/hotkey_set.h"
#include "storage/ini_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using hotkeys::HotkeySet;
using storage::IniFile;

namespace {

// A value and whether it loads; the three numbers are checked only when it does.
struct ParseCase {
    std::string value;
    bool loads;
    std::uint32_t modifiers = 0;
    std::uint32_t virtualKey = 0;
    int action = 0;
};

// Values are read as "%u,%u,%d" is scanned.
TEST(HotkeyValue, ParsesAsTheStoredFormatIsScanned) {
    // Spaces before a number are skipped and text after the third number is ignored, but a space
    // before a comma fails to match it. A leading + is accepted and -1 wraps to 4294967295, as
    // with %u. Numbers past 32 bits and actions outside 0 to 38 are refused.
    const std::vector<ParseCase> cases = {
        {"6,80,0", true, 6, 80, 0},
        {"6, 80, 0", true, 6, 80, 0},
        {"6,80,0,x", true, 6, 80, 0},
        {"6,80,0" + std::string(300, ' '), true, 6, 80, 0},
        {"0,80,5", true, 0, 80, 5},
        {"16,80,0", true, 16, 80, 0},
        {"6,300,0", true, 6, 300, 0},
        {"6,80,38", true, 6, 80, 38},
        {"+6,80,+1", true, 6, 80, 1},
        {"4294967295,80,0", true, 4294967295u, 80, 0},
        {"-1,80,0", true, 4294967295u, 80, 0},
        {"6,80", false},
        {"6 ,80,0", false},
        {"6,80 ,0", false},
        {"a,b,c", false},
        {"6,80,39", false},
        {"6,80,-1", false},
        {"99999999999,80,0", false},
        {"4294967296,80,0", false},
        {"6,80,99999999999", false},
        {"6,,0", false},
        {"", false},
        {",", false},
        {"6,80,", false},
        {"6,80,-", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("value '" + c.value + "'");
        const auto parsed = hotkeys::parseHotkeyValue(c.value);
        // ASSERT stops this test at the first case that loads when it should not, or the reverse.
        ASSERT_EQ(parsed.has_value(), c.loads);
        if (!parsed) continue;
        EXPECT_EQ(parsed->modifiers, c.modifiers);
        EXPECT_EQ(parsed->virtualKey, c.virtualKey);
        EXPECT_EQ(parsed->action, c.action);
    }
}

// Loads the ini text into the given set and returns each binding in the stored format, in binding
// order.
std::vector<std::string> loadedValues(const std::string& ini, HotkeySet& set) {
    hotkeys::loadHotkeys(IniFile::parse(ini), set);
    std::vector<std::string> out;
    for (const auto& b : set.bindings) out.push_back(hotkeys::formatHotkeyValue(b.modifiers, b.virtualKey, b.action));
    return out;
}

TEST(HotkeyLoading, BadEntriesAreSkippedAndTheRestKeepTheirOrder) {
    HotkeySet set;
    const auto values = loadedValues(
        "[Hotkeys]\nCount=9\nHotkey0=6,80\nHotkey1=3,65,1\nHotkey2=a,b,c\nHotkey3=6,80,39\n"
        "Hotkey4=0,80,5\nHotkey5=6 ,80,0\nHotkey6=16,80,0\nHotkey7=6,300,0\nHotkey8=99999999999,80,0\n",
        set);
    // Of nine entries only Hotkey1, 4, 6 and 7 load. They keep that order and get ids 1 to 4, so
    // nextId is 5, and no Enabled key leaves the set enabled.
    EXPECT_EQ(values, (std::vector<std::string> {"3,65,1", "0,80,5", "16,80,0", "6,300,0"}));
    ASSERT_EQ(set.bindings.size(), 4u);
    for (std::size_t i = 0; i < set.bindings.size(); ++i) EXPECT_EQ(set.bindings[i].id, int(i) + 1);
    EXPECT_EQ(set.nextId, 5);
    EXPECT_TRUE(set.enabled);
}

TEST(HotkeyLoading, CountDecidesWhichKeysAreRead) {
    const std::string keys = "Hotkey0=6,80,0\nHotkey1=6,81,1\n";
    struct Case {
        std::string count;
        std::size_t bindings;
    };
    // A Count that is not a number, is negative or is empty reads nothing. A Count larger than the
    // entries present reads just the two that exist, even past the int range.
    for (const Case& c : std::vector<Case> {{"x", 0}, {"-3", 0}, {"", 0}, {"1", 1}, {"100000", 2}, {"2147483647", 2},
                                            {"99999999999", 2}}) {
        SCOPED_TRACE("Count=" + c.count);
        HotkeySet set;
        EXPECT_EQ(loadedValues("[Hotkeys]\nCount=" + c.count + "\n" + keys, set).size(), c.bindings);
    }
}

TEST(HotkeyLoading, KeysAreFoundByNumberInAnyCaseAndFileOrder) {
    HotkeySet set;
    // Written out of order, in another case, with a gap; a zero-padded name is another key;
    // a repeated key is read at its first occurrence; other sections are not read.
    const auto values = loadedValues(
        "[Other]\nHotkey0=1,1,1\n[hotkeys]\ncount=4\nHOTKEY3=2,68,3\nhotkey0=2,65,0\nHotkey02=2,99,2\n"
        "Hotkey0=2,66,0\nHotkey4=2,69,4\n",
        set);
    // The result follows the key numbers, 0 then 3, not the file order. Hotkey1 and Hotkey2 are
    // missing and skipped, and Hotkey4 lies beyond count=4.
    EXPECT_EQ(values, (std::vector<std::string> {"2,65,0", "2,68,3"}));
}

TEST(HotkeyLoading, EnabledAndIdsAcrossLoads) {
    HotkeySet set;
    loadedValues("[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=6,80,0\n", set);
    EXPECT_FALSE(set.enabled);
    ASSERT_EQ(set.bindings.size(), 1u);
    EXPECT_EQ(set.bindings[0].id, 1);
    // Loading again clears the list; ids are never reused during a run.
    loadedValues("[Hotkeys]\nEnabled=x\nCount=1\nHotkey0=6,80,0\n", set);
    EXPECT_FALSE(set.enabled);  // a value that is no number reads as 0
    ASSERT_EQ(set.bindings.size(), 1u);
    // The second load's binding gets id 2, because ids keep counting from the first load.
    EXPECT_EQ(set.bindings[0].id, 2);
    loadedValues("", set);
    // An empty file sets enabled back to true and leaves no bindings.
    EXPECT_TRUE(set.enabled);
    EXPECT_TRUE(set.bindings.empty());
}

TEST(HotkeySaving, WritesEveryBindingUnchangedAndLeavesOlderKeys) {
    HotkeySet set;
    // Four entries load: Hotkey2=bad is skipped, and the spaced value comes back as "6,300,2".
    loadedValues("[Hotkeys]\nCount=5\nHotkey0=16,80,0\nHotkey1=6, 300, 2\nHotkey2=bad\nHotkey3=0,80,5\nHotkey4=1,7,38\n", set);
    set.enabled = false;
    IniFile file = IniFile::parse("[Hotkeys]\nCount=5\nHotkey4=1,7,38\n[Playback]\nVolume=50\n");
    hotkeys::writeHotkeys(set, file);
    EXPECT_EQ(file.get("Hotkeys", "Enabled"), "0");
    // Count becomes the number of bindings, and Hotkey0 to Hotkey3 take them in order, replacing
    // the old numbering.
    EXPECT_EQ(file.get("Hotkeys", "Count"), "4");
    EXPECT_EQ(file.get("Hotkeys", "Hotkey0"), "16,80,0");
    EXPECT_EQ(file.get("Hotkeys", "Hotkey1"), "6,300,2");
    EXPECT_EQ(file.get("Hotkeys", "Hotkey2"), "0,80,5");
    EXPECT_EQ(file.get("Hotkeys", "Hotkey3"), "1,7,38");
    EXPECT_EQ(file.get("Hotkeys", "Hotkey4"), "1,7,38");  // beyond Count: kept, ignored on loading
    EXPECT_EQ(file.get("Playback", "Volume"), "50");

    HotkeySet again;
    hotkeys::loadHotkeys(file, again);
    ASSERT_EQ(again.bindings.size(), set.bindings.size());
    for (std::size_t i = 0; i < set.bindings.size(); ++i) {
        EXPECT_EQ(again.bindings[i].modifiers, set.bindings[i].modifiers);
        EXPECT_EQ(again.bindings[i].virtualKey, set.bindings[i].virtualKey);
        EXPECT_EQ(again.bindings[i].action, set.bindings[i].action);
    }
    // Reading the written file gives back the same bindings and the disabled flag.
    EXPECT_FALSE(again.enabled);
}

TEST(HotkeyDispatch, IdsLeadToCommands) {
    HotkeySet set;
    loadedValues("[Hotkeys]\nCount=3\nHotkey0=6,80,0\nHotkey1=6,81,33\nHotkey2=6,82,38\n", set);
    struct Case {
        int id;
        int command;
    };
    // Ids 1 to 3 are the loaded bindings: their actions 0, 33 and 38 give 201, 702 and 218. Id 4
    // has no binding and 0 and -1 match nothing, so all three give 0. Ids 0x7F00 to 0x7F03 give
    // commands without any binding.
    for (const Case& c : std::vector<Case> {{0x7F00, 201}, {0x7F01, 202}, {0x7F02, 203}, {0x7F03, 204},
                                            {1, 201}, {2, 702}, {3, 218}, {4, 0}, {0, 0}, {-1, 0}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(hotkeys::commandForHotkey(set, c.id), c.command);
    }
}

TEST(HotkeyActions, EveryActionHasItsOwnCommandAndName) {
    std::set<int> commands;
    std::set<std::string> names;
    for (const auto& a : hotkeys::actionTable()) {
        commands.insert(a.command);
        names.insert(a.name);
    }
    // Set sizes equal to the table size mean that no command and no name appears twice.
    EXPECT_EQ(commands.size(), hotkeys::actionTable().size());
    EXPECT_EQ(names.size(), hotkeys::actionTable().size());
    EXPECT_STREQ(hotkeys::actionTable()[0].name, "Play/Pause");
    // Index 38 is the highest action number the parse cases above accept.
    EXPECT_STREQ(hotkeys::actionTable()[38].name, "Toggle Mute");
}

}  // namespace
