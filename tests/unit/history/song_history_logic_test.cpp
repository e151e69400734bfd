// The Song History dialog's row texts and what Copy takes.
#include "history/song_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace historytest {
namespace {

TEST(SongHistoryRows, TitleTabLocalTime) {
    // Runs in UTC so the expected time text does not depend on the machine's zone; tzset makes the
    // change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(history::songHistoryRow({1, "Artist - Title", 1714548600}), "Artist - Title\t2024-05-01 07:30:00");
    // A tab inside the title is kept as is, so the row holds two tabs.
    EXPECT_EQ(history::songHistoryRow({2, "Tab\tinside", 0}), "Tab\tinside\t1970-01-01 00:00:00");
    // Drops TZ again so later tests run in the machine's zone.
    unsetenv("TZ");
    tzset();
}

TEST(SongHistoryRows, TitleToCopy) {
    const std::vector<db::SongHistoryEntry> entries = {{3, "Newest", 30}, {2, "", 20}, {1, "Oldest", 10}};
    struct Case {
        int row;
        std::optional<std::string> copied;
    };
    const Case cases[] = {
        {-1, std::nullopt}, {0, "Newest"}, {1, std::nullopt}, {2, "Oldest"}, {3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(history::titleToCopy(entries, c.row), c.copied) << c.row;
    EXPECT_EQ(history::titleToCopy({}, 0), std::nullopt);
}

}  // namespace
}  // namespace historytest
