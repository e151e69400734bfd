/*
 * Tests the list manager's helpers: numbered line texts with a length cap, and removing, inserting
 * and moving selected lines. Each edit reports where the caret and selection go and keeps
 * `currentIndex` on the item that was playing.
 */
#include <gtest/gtest.h>

#include "playlist/manager_list.h"

using namespace playlist;

namespace {

// Items are "/m/0.mp3", "/m/1.mp3", ..., so each item's original position can be read from its
// name.
Playlist make(int count, int current) {
    Playlist p;
    for (int i = 0; i < count; ++i) p.items.push_back("/m/" + std::to_string(i) + ".mp3");
    p.currentIndex = current;
    return p;
}

}  // namespace

TEST(ManagerList, LineTexts) {
    // A line is the one-based position, ". ", then the last path part; backslashes split too, and
    // a URL gives its last segment.
    EXPECT_EQ(managerLine(0, "/music/a.mp3"), "1. a.mp3");
    EXPECT_EQ(managerLine(11, "C:\\win\\b.flac"), "12. b.flac");
    EXPECT_EQ(managerLine(2, "https://host/live"), "3. live");
    EXPECT_EQ(managerLine(3, "bare"), "4. bare");
    // Cut at 511 characters without splitting a character.
    const std::string longName(600, 'x');
    // The cap counts the "1. " prefix as well.
    EXPECT_EQ(managerLine(0, longName).size(), kMaxListLineChars);
    std::string accents;
    for (int i = 0; i < 600; ++i) accents += "\xC3\xA9";
    const std::string cut = managerLine(0, accents);
    // Each "é" is two bytes. With a cap of 511 the line keeps "1. " and 508 whole "é", never half
    // of one.
    EXPECT_EQ(cut, "1. " + accents.substr(0, 2 * (kMaxListLineChars - 3)));
    EXPECT_EQ(managerLines({"/a", "/b"}), (std::vector<std::string>{"1. a", "2. b"}));
}

TEST(ManagerList, RemoveSelectsWhereTheEditHappened) {
    struct Case {
        const char* name;
        int count, current;
        std::vector<int> selection;
        int removed, caret, newCurrent;
    };
    // The caret goes to the first removed position, or to the new last line when the tail went.
    // For "two before the current", removing 1 and 4 from 8 items moves the current 6 down by two,
    // to 4. Removing the playing item leaves no current (-1).
    const Case cases[] = {
        {"middle", 5, 0, {2}, 1, 2, 0},
        {"last line", 5, 0, {4}, 1, 3, 0},
        {"two before the current", 8, 6, {1, 4}, 2, 1, 4},
        {"a tail block", 5, 1, {3, 4}, 2, 2, 1},
        {"the playing one", 3, 1, {1}, 1, 1, -1},
        {"everything", 2, 0, {0, 1}, 2, -1, -1},
        {"nothing selected", 3, 0, {}, 0, -1, 0},
    };
    for (const Case& c : cases) {
        Playlist p = make(c.count, c.current);
        const RemoveOutcome out = removeSelected(p, c.selection);
        EXPECT_EQ(out.removed, c.removed) << c.name;
        EXPECT_EQ(out.caret, c.caret) << c.name;
        EXPECT_EQ(p.currentIndex, c.newCurrent) << c.name;
    }
}

TEST(ManagerList, InsertAfterTheCaret) {
    Playlist p = make(3, 1);
    // The return value is where the first inserted item lands; the current item 1 is pushed on by
    // two, to 3.
    EXPECT_EQ(insertAfterCaret(p, 0, {"x", "y"}), 1);  // after the first line
    EXPECT_EQ(p.items, (Items{"/m/0.mp3", "x", "y", "/m/1.mp3", "/m/2.mp3"}));
    EXPECT_EQ(p.currentIndex, 3);
    // With no caret the items go at the end, at the old size of 5.
    EXPECT_EQ(insertAfterCaret(p, -1, {"z"}), 5);  // no caret: at the end
    Playlist empty;
    EXPECT_EQ(insertAfterCaret(empty, -1, {"a"}), 0);
    EXPECT_EQ(empty.items, Items{"a"});
}

TEST(ManagerList, MovesKeepTheSelectionOnTheMovedLines) {
    Playlist p = make(5, 1);
    MoveOutcome up = moveSelected(p, {3, 2}, -1);
    EXPECT_TRUE(up.moved);
    EXPECT_EQ(up.caret, 1);
    EXPECT_EQ(up.selected, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.currentIndex, 3);
    MoveOutcome down = moveSelected(p, {0, 4}, 1);
    EXPECT_FALSE(down.moved);
    EXPECT_EQ(p.items, (Items{"/m/0.mp3", "/m/2.mp3", "/m/3.mp3", "/m/1.mp3", "/m/4.mp3"}));
    MoveOutcome bottom = moveSelected(p, {3, 99}, 1);
    EXPECT_TRUE(bottom.moved);
    EXPECT_EQ(bottom.selected, std::vector<int>{4});
}
