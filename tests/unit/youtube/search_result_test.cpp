/*
 * Pins down how raw tool output and API response bodies become search rows, and how one row
 * becomes a display line. parseToolLines takes newline-separated JSON objects and keeps a row only
 * when a usable id and a non-empty title are present, with fallback fields filling the gaps.
 * parseApiBody reads one JSON body into rows, a page token and an ok flag. resultLine joins title,
 * channel and duration. Each test calls one function on literal inputs, so there is no shared
 * state and no call order.
 */
#include "youtube/search_result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using youtube::SearchResult;
using youtube::SearchResults;

// Each case pairs a whole input text with the exact rows expected; an empty rows list means every
// line in it was rejected. The fallback cases show which field fills a gap: an empty id gives way
// to video_id or display_id, title to fulltitle, and channel to uploader, uploader_id or
// channel_id. A numeric channel or duration counts as missing, so uploader is used and the
// duration stays empty.
TEST(YouTubeToolLines, EachLineGivesARowOrIsSkipped) {
    struct Case {
        const char* name;
        std::string lines;
        SearchResults rows;
    };
    // In the garbage case only j10 survives. The indented i9 line is dropped although it is valid
    // JSON, the trailing carriage return after j10 does not spoil that line, and k11 has neither a
    // closing brace nor a final newline.
    const Case cases[] = {
        {"plain", R"({"id":"a1","title":"T","channel":"C","duration_string":"3:32"})", {{"a1", "T", "C", "3:32"}}},
        {"fallbacks", R"({"id":"","video_id":"b2","fulltitle":"F","uploader_id":"U","duration":"12"})", {{"b2", "F", "U", "12"}}},
        {"display id, channel id", R"({"display_id":"c3","title":"T","channel_id":"UC1"})", {{"c3", "T", "UC1", ""}}},
        {"numbers and null count as empty", R"({"id":"d4","title":"T","channel":5,"uploader":"Up","duration":212.0})",
         {{"d4", "T", "Up", ""}}},
        {"null duration, no duration string", R"({"id":"e5","title":"T","duration":null})", {{"e5", "T", "", ""}}},
        {"escapes decoded", R"({"id":"f6","title":"Caf\u00e9 \"live\" \ud83c\udfb5"})",
         {{"f6", "Caf\xC3\xA9 \"live\" \xF0\x9F\x8E\xB5", "", ""}}},
        {"line breaks become blanks", R"({"id":"g7","title":"one\ntwo\r\nthree","channel":"a\tb"})",
         {{"g7", "one two three", "a b", ""}}},
        {"no title", R"({"id":"h8","title":""})", {}},
        {"ids that are not ids", R"({"id":"../x","title":"T"})" "\n" R"({"id":"a b","title":"T"})" "\n"
                                 R"({"id":"-o/etc","title":"T"})", {}},
        {"id of another type", R"({"id":42,"title":"T"})", {}},
        {"garbage around good lines",
         "<html>\n  {\"id\":\"i9\",\"title\":\"indented\"}\n{\"id\":\"j10\",\"title\":\"T\"}\r\n{half\n[1,2]\n\n{\"id\":\"k11\",\"title\":\"T\"",
         {{"j10", "T", "", ""}}},
        {"not UTF-8", "{\"id\":\"l12\",\"title\":\"\xFF\"}", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(youtube::parseToolLines(c.lines), c.rows) << c.name;
}

// A title of 4 << 20 = 4194304 bytes must come back at full length, so the parser may not cap or
// split long lines.
TEST(YouTubeToolLines, AHugeLineIsReadWhole) {
    const std::string title(4 << 20, 'x');
    const SearchResults rows = youtube::parseToolLines("{\"id\":\"big\",\"title\":\"" + title + "\"}\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title.size(), title.size());
}

// ok reports whether the body held an items array, not whether any row came out. The second case
// is ok with zero rows because it skips an empty snippet, an id that is a bare string, a videoId
// with path characters and a plain number. An error body gives ok false.
TEST(YouTubeApiBody, ItemsBecomeRowsAndTheTokenIsKept) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::size_t rows;
        const char* token;
    };
    const Case cases[] = {
        {"two items", R"({"nextPageToken":"CDIQAA","items":[
            {"id":{"kind":"youtube#video","videoId":"v1"},"snippet":{"title":"One","channelTitle":"Ch"}},
            {"id":{"videoId":"v2"},"snippet":{"title":"Two"}}]})", true, 2, "CDIQAA"},
        {"items without id or title skipped", R"({"items":[{"id":{"videoId":"v1"},"snippet":{}},
            {"id":"v2","snippet":{"title":"T"}},{"id":{"videoId":"../v"},"snippet":{"title":"T"}},7]})", true, 0, ""},
        {"no items", R"({"error":{"code":403,"message":"quotaExceeded"}})", false, 0, ""},
        {"items not a list", R"({"items":5})", false, 0, ""},
        {"not JSON", "<html>502</html>", false, 0, ""},
        {"a list", "[]", false, 0, ""},
    };
    for (const Case& c : cases) {
        const youtube::ApiPage page = youtube::parseApiBody(c.body);
        EXPECT_EQ(page.ok, c.ok) << c.name;
        EXPECT_EQ(page.rows.size(), c.rows) << c.name;
        EXPECT_EQ(page.nextPageToken, c.token) << c.name;
    }
    // The first case is parsed again to compare one row field by field; the duration stays empty
    // because the snippet carries none.
    const youtube::ApiPage page = youtube::parseApiBody(cases[0].body);
    EXPECT_EQ(page.rows[0], (SearchResult {"v1", "One", "Ch", ""}));
}

// Each separator appears only with its part: " - " before a non-empty channel, and the brackets
// only around a non-empty duration.
TEST(YouTubeResultLine, ChannelAndDurationOnlyWhenPresent) {
    EXPECT_EQ(youtube::resultLine({"a", "Title", "Chan", "3:32"}), "Title - Chan [3:32]");
    EXPECT_EQ(youtube::resultLine({"a", "Title", "", "3:32"}), "Title [3:32]");
    EXPECT_EQ(youtube::resultLine({"a", "Title", "Chan", ""}), "Title - Chan");
    EXPECT_EQ(youtube::resultLine({"a", "Title", "", ""}), "Title");
}

}  // namespace
