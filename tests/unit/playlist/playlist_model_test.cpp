/*
 * Tests that Playlist's edits (append, replace, remove, move, insert) keep currentIndex on the
 * same entry. make builds entries "item0" to "item<count-1>" with a chosen current index. The
 * remove test notes which location was current before each edit and checks that currentItem still
 * returns it afterwards.
 */
#include <gtest/gtest.h>

#include "playlist/playlist.h"

using playlist::Items;
using playlist::Playlist;

namespace {

Playlist make(int count, int current) {
    Playlist p;
    for (int i = 0; i < count; ++i) p.items.push_back("item" + std::to_string(i));
    p.currentIndex = current;
    return p;
}

}  // namespace

// Appending keeps index 2. Replacing the items resets the index to -1, and currentItem then
// returns null.
TEST(PlaylistModel, ReplaceResetsCurrentAndAppendKeepsIt) {
    Playlist p = make(3, 2);
    p.appendItems({"x", "y"});
    EXPECT_EQ(p.count(), 5);
    EXPECT_EQ(p.currentIndex, 2);
    p.replaceItems({"only"});
    EXPECT_EQ(p.items, Items{"only"});
    EXPECT_EQ(p.currentIndex, -1);
    EXPECT_EQ(p.currentItem(), nullptr);
}

// Take the unsorted case: {3, 0, 3} removes two distinct items, 0 and 3, so 6 items become 4 and
// the current item5 shifts down two places to 3. Out-of-range indexes are ignored and not counted.
// Removing the current entry, or every entry, sets the index to -1.
TEST(PlaylistModel, RemoveKeepsTheCurrentEntry) {
    struct Case {
        const char* name;
        int count, current;
        std::vector<int> remove;
        int removed, newCount, newCurrent;
    };
    const Case cases[] = {
        // Deleting items 2 and 5 while item 7 plays leaves the old 7 as item 5.
        {"before current", 8, 6, {1, 4}, 2, 6, 4},
        {"the current one", 5, 2, {2}, 1, 4, -1},
        {"after current", 5, 1, {3, 4}, 2, 3, 1},
        {"unsorted with duplicates", 6, 5, {3, 0, 3}, 2, 4, 3},
        {"out of range ignored", 3, 0, {-1, 3, 99}, 0, 3, 0},
        {"everything", 3, 1, {0, 1, 2}, 3, 0, -1},
    };
    for (const Case& c : cases) {
        Playlist p = make(c.count, c.current);
        const std::string current = p.currentItem() ? p.currentItem()->location : "";
        EXPECT_EQ(p.removeItems(c.remove), c.removed) << c.name;
        EXPECT_EQ(p.count(), c.newCount) << c.name;
        EXPECT_EQ(p.currentIndex, c.newCurrent) << c.name;
        if (c.newCurrent >= 0) {
            EXPECT_EQ(*p.currentItem(), current) << c.name;
        }
    }
}

// In "block up over current", items 2 and 3 each move up one, and item1 drops below them to index
// 3, so the current index follows it to 3. A move is refused as a whole when a selected item would
// pass an end. It then returns false and leaves the order unchanged.
TEST(PlaylistModel, MovesFollowTheCurrentEntry) {
    struct Case {
        const char* name;
        int count, current;
        std::vector<int> selection;
        int delta;
        bool moved;
        Items order;
        int newCurrent;
    };
    const Case cases[] = {
        // Moving items 3 and 4 up while item 2 plays makes item 4 the current one.
        {"block up over current", 5, 1, {2, 3}, -1, true,
         {"item0", "item2", "item3", "item1", "item4"}, 3},
        {"current moves up", 4, 2, {2}, -1, true, {"item0", "item2", "item1", "item3"}, 1},
        {"gapped down", 5, 4, {0, 2}, 1, true, {"item1", "item0", "item3", "item2", "item4"}, 4},
        {"block down under current", 4, 3, {1, 2}, 1, true,
         {"item0", "item3", "item1", "item2"}, 1},
        {"top cannot go up", 3, 0, {0, 1}, -1, false, {"item0", "item1", "item2"}, 0},
        {"bottom cannot go down", 3, 0, {2}, 1, false, {"item0", "item1", "item2"}, 0},
        {"empty selection", 3, 0, {}, 1, false, {"item0", "item1", "item2"}, 0},
    };
    for (const Case& c : cases) {
        Playlist p = make(c.count, c.current);
        EXPECT_EQ(p.moveItems(c.selection, c.delta), c.moved) << c.name;
        EXPECT_EQ(p.items, c.order) << c.name;
        EXPECT_EQ(p.currentIndex, c.newCurrent) << c.name;
    }
}

// insertItems returns the index where the new items begin. Position 99 is clamped to the end and
// returns 5, the size before inserting. The current entry at the insert position shifts from 1 to
// 3, while inserting at the end leaves it where it is.
TEST(PlaylistModel, InsertShiftsACurrentEntryAtOrAfterThePosition) {
    Playlist p = make(3, 1);
    EXPECT_EQ(p.insertItems(1, {"a", "b"}), 1);
    EXPECT_EQ(p.items, (Items{"item0", "a", "b", "item1", "item2"}));
    EXPECT_EQ(p.currentIndex, 3);
    EXPECT_EQ(p.insertItems(99, {"end"}), 5);
    EXPECT_EQ(p.items.back(), "end");
    EXPECT_EQ(p.currentIndex, 3);
}
