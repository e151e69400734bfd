// Favorites files (import and export) and the Favorites list's actions on a real database.
#include "platform/localization.h"
#include "radio/favorites_file.h"
#include "radio/favorites_list.h"
#include "storage/database.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using radio::NamedUrl;

// Renders each name/url pair as "name=url;" so a whole import compares as one string.
std::string show(const std::vector<NamedUrl>& stations) {
    std::string out;
    for (const auto& [name, url] : stations) out += name + "=" + url + ";";
    return out;
}

// Each case is a label, the raw file bytes and the expected rendering. The three-byte prefix and
// CRLF endings are accepted, a title is trimmed, a URL without a title is named by itself, and the
// scheme check ignores case. A line that is neither a URL nor a # line forgets the pending title,
// while # lines and blank lines keep it.
TEST(FavoritesImport, M3uLines) {
    struct Case {
        std::string what, bytes, expected;
    };
    // Both NUL cases use an explicit length so bytes past the first NUL stay in the input; a line
    // ends at its NUL. The 10 MiB line is skipped whole and reading resumes at the next line.
    const std::vector<Case> cases = {
        {"titles", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,  Radio One\r\nhttp://one/\r\nHTTPS://two/\r\n",
         "Radio One=http://one/;HTTPS://two/=HTTPS://two/;"},
        {"no comma keeps no title", "#EXTINF:-1\nhttp://a/\n", "http://a/=http://a/;"},
        {"other lines clear the title", "#EXTINF:-1,Lost\nrelative/file.mp3\nhttp://b/\n", "http://b/=http://b/;"},
        {"comments keep the title", "#EXTINF:-1,Kept\n#EXTVLCOPT:x\n  \nhttp://c/ \t\n", "Kept=http://c/;"},
        {"ftp and files skipped", "ftp://x/\n/home/a.mp3\nC:\\a.mp3\n", ""},
        {"Latin-1 title", "#EXTINF:-1,Caf\xE9\nhttp://d/\n", "Café=http://d/;"},
        {"NUL cuts the line", std::string("#EXTINF:-1,Ni\0ce\nhttp://e/\0junk\n", 30), "Ni=http://e/;"},
        {"overlong line skipped", "http://" + std::string(10 << 20, 'x') + "\nhttp://f/\n", "http://f/=http://f/;"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(show(radio::parseFavoritesM3u(c.bytes)), c.expected) << c.what;
}

// Entries are read File1, File2, and so on up to the first missing number, so File3 after a
// missing File2 is lost. Section and keys match in any case, and a missing title falls back to the
// URL.
TEST(FavoritesImport, PlsEntries) {
    struct Case {
        std::string what, bytes, expected;
    };
    const std::vector<Case> cases = {
        {"titles", "[playlist]\nFile1=http://a/\nTitle1=A\nFile2=https://b/\nNumberOfEntries=2\n", "A=http://a/;https://b/=https://b/;"},
        {"stops at the first gap", "[playlist]\nFile1=http://a/\nFile3=http://c/\n", "http://a/=http://a/;"},
        {"only ftp", "[playlist]\nFile1=ftp://a/\nFile2=ftp://b/\n", ""},
        {"any case", "[PlayList]\nfile1=http://a/\ntitle1=Lower\n", "Lower=http://a/;"},
        {"not a pls", "hello\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(show(radio::parseFavoritesPls(c.bytes)), c.expected) << c.what;
}

// Every test opens a fresh database file in its own temporary folder, with English chosen so
// spoken messages compare as English; TearDown closes it so the next test can open another.
class FavoritesDb : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::setLanguage("en");
        ASSERT_TRUE(db::OpenDatabaseAt(dir.file("Vireon.db")));
    }
    void TearDown() override { db::CloseDatabase(); }
    // Joins names in ListFavorites order, which is how the tests see the stored order.
    std::string names() const {
        std::string out;
        for (const auto& f : db::ListFavorites()) out += (out.empty() ? "" : ",") + f.name;
        return out;
    }
    testsupport::TempDir dir;
};

// Export puts CRLF lines after the prefix, turns the CR and LF in a name into spaces
// ("Broken\r\nName" gives "Broken  Name"), and follows ListFavorites order, here "Broken" before
// "Café". Importing the file into a second database gives both entries back.
TEST_F(FavoritesDb, ExportBytesAndRoundTrip) {
    db::AddFavorite("Café FM", "http://cafe/");
    db::AddFavorite("Broken\r\nName", "https://b/");
    const std::string bytes = radio::favoritesM3u(db::ListFavorites());
    EXPECT_EQ(bytes, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Broken  Name\r\nhttps://b/\r\n#EXTINF:-1,Café FM\r\nhttp://cafe/\r\n");
    const std::string path = dir.write("export.m3u", bytes);
    db::CloseDatabase();
    ASSERT_TRUE(db::OpenDatabaseAt(dir.file("Other.db")));
    EXPECT_EQ(radio::importFavoritesFile(path), 2);
    EXPECT_EQ(names(), "Broken  Name,Café FM");
}

// The extension alone picks the reader, in any case, with .m3u8 read as M3U. A missing file and a
// folder both import 0.
TEST_F(FavoritesDb, ImportChoosesTheReaderByExtension) {
    const std::string pls = "[playlist]\nFile1=http://p/\nTitle1=From PLS\n";
    EXPECT_EQ(radio::importFavoritesFile(dir.write("a.PLS", pls)), 1);
    EXPECT_EQ(radio::importFavoritesFile(dir.write("a.m3u8", "#EXTINF:0,From M3U\nhttp://m/\n")), 1);
    EXPECT_EQ(radio::importFavoritesFile(dir.write("pls.m3u", pls)), 0);  // read as M3U: no http line
    EXPECT_EQ(radio::importFavoritesFile(dir.file("missing.m3u")), 0);
    EXPECT_EQ(radio::importFavoritesFile(dir.path()), 0);
    EXPECT_EQ(names(), "From M3U,From PLS");
}

// The cases run in order on the same rows, each starting from the order the case before stored. A
// move past either end gives moved false, row -1, no speech and no change. Otherwise the speech
// names the favorite now just above, or "to top" at row 0: from Charlie,Alpha,Bravo, moving row 0
// down gives Alpha,Charlie,Bravo and "Charlie moved below Alpha".
TEST_F(FavoritesDb, MovesSayWhereTheFavoriteWent) {
    for (const char* n : {"Alpha", "Bravo", "Charlie"}) db::AddFavorite(n, std::string("http://") + n);
    struct Case {
        int row, delta;
        bool moved;
        int newRow;
        std::string spoken, order;
    };
    const std::vector<Case> cases = {
        {0, -1, false, -1, "", "Alpha,Bravo,Charlie"},
        {2, +1, false, -1, "", "Alpha,Bravo,Charlie"},
        {2, -1, true, 1, "Charlie moved below Alpha", "Alpha,Charlie,Bravo"},
        {1, -1, true, 0, "Charlie moved to top", "Charlie,Alpha,Bravo"},
        {0, +1, true, 1, "Charlie moved below Alpha", "Alpha,Charlie,Bravo"},
    };
    for (const Case& c : cases) {
        auto list = db::ListFavorites();
        const radio::MoveOutcome out = radio::moveFavorite(list, c.row, c.delta);
        EXPECT_EQ(out.moved, c.moved);
        EXPECT_EQ(out.row, c.newRow);
        EXPECT_EQ(out.spoken, c.spoken);
        EXPECT_EQ(names(), c.order);  // stored, not only moved in memory
    }
    db::AddFavorite("Aardvark", "http://new/");  // after a manual order, new ones go last
    EXPECT_EQ(names(), "Alpha,Charlie,Bravo,Aardvark");
    EXPECT_EQ(radio::importFavoritesFile(dir.write("more.m3u", "#EXTINF:0,Zulu\nhttp://z/\n#EXTINF:0,Able\nhttp://a/\n")), 2);
    EXPECT_EQ(names(), "Alpha,Charlie,Bravo,Aardvark,Zulu,Able");  // imported in file order, last
}

// addStreamRefusal gives the spoken reason, or "" when the current stream may be added. Null means
// nothing playing, a local path is not a stream, and the duplicate check ignores case across the
// whole URL. ftp is not refused here.
TEST_F(FavoritesDb, AddStreamRefusals) {
    db::AddFavorite("Known", "http://Known/Stream");
    const auto favorites = db::ListFavorites();
    struct Case {
        const char* current;
        std::string spoken;
    };
    const std::vector<Case> cases = {
        {nullptr, "No stream playing"},
        {"/home/me/song.mp3", "Not a stream"},
        {"HTTP://KNOWN/STREAM", "Stream already in favorites"},
        {"ftp://host/stream", ""},
        {"https://new/stream", ""},
    };
    for (const Case& c : cases) {
        const std::string current = c.current ? c.current : "";
        EXPECT_EQ(radio::addStreamRefusal(c.current ? &current : nullptr, favorites), c.spoken) << current;
    }
    // (2, 2) gives 1, (0, 2) keeps 0, and (0, 0) gives -1.
    EXPECT_EQ(radio::rowAfterRemoval(2, 2), 1);
    EXPECT_EQ(radio::rowAfterRemoval(0, 2), 0);
    EXPECT_EQ(radio::rowAfterRemoval(0, 0), -1);
}

// The database and the import file are made read-only, and the import runs as an unprivileged
// user, since root would ignore the modes. Either the open fails or the import must report 0, and
// the stored list must still hold only the one entry.
TEST_F(FavoritesDb, ImportIntoAReadOnlyDatabaseKeepsWhatWasThere) {
    db::AddFavorite("Existing", "http://e/");
    db::CloseDatabase();
    const std::string file = dir.write("in.m3u", "http://a/\nhttp://b/\n");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // "nobody" must reach the files
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.file("Vireon.db").c_str(), 0444), 0);
    // 0: nothing imported; 1: the import claimed success; 2: the database did not open.
    const int result = testsupport::asUnprivileged([&] {
        if (!db::OpenDatabaseAt(dir.file("Vireon.db"))) return 2;
        const int added = radio::importFavoritesFile(file);
        db::CloseDatabase();
        return added == 0 ? 0 : 1;
    });
    EXPECT_TRUE(result == 0 || result == 2) << result;
    ::chmod(dir.file("Vireon.db").c_str(), 0644);
    ASSERT_TRUE(db::OpenDatabaseAt(dir.file("Vireon.db")));
    EXPECT_EQ(names(), "Existing");
}

}  // namespace
