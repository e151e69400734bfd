// The texts made from feeds: description text, episode rows, chapters files, OPML, directory
// answers and the failure report.
#include "podcasts/chapters_file.h"
#include "podcasts/feed_report.h"
#include "podcasts/feed_text.h"
#include "podcasts/itunes_search.h"
#include "podcasts/opml.h"

#include <gtest/gtest.h>

#include <string>

namespace podcasts {
namespace {

// Paragraphs end with a blank line, a br in any form gives one line break, and a div ends a line.
// Runs of breaks collapse to one blank line, tags are dropped, entities are decoded, and a lone
// "<" with no ">" is kept.
TEST(FeedText, HtmlToText) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>One</p><p>Two</p>", "One\n\nTwo\n\n"},
        {"a<br>b<br/>c<br class=\"x\" />d", "a\nb\nc\nd"},
        {"<div>x</div><div>y</div>", "x\ny\n"},
        {"a<br><br><br><br>b", "a\n\nb"},
        {"Tom &amp; Jerry&nbsp;&quot;q&quot; &lt;3 &#39;s&apos;", "Tom & Jerry \"q\" <3 's'"},
        {"<a href=\"http://x\">link</a> text", "link text"},
        {"open < without close", "open < without close"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
}

// Builds an episode with a non-empty audio URL and the given texts.
Episode ep(const std::string& title, const std::string& description, const std::string& pubDate) {
    Episode e;
    e.title = title;
    e.description = description;
    e.pubDate = pubDate;
    e.audioUrl = "u";
    return e;
}

// A date appears, as "(dd Mon yyyy)", only for a full pubDate with a weekday; shorter dates are
// left out. The description is turned into text, trimmed and joined with " - ", and line breaks
// become single spaces.
TEST(FeedText, EpisodeRows) {
    // The limit counts characters, not bytes. 151 ASCII characters are cut to 147 plus "...", 150
    // in all. 150 two-byte accents (300 bytes) fit whole, but one more character cuts them to 147
    // accents, 294 bytes, plus "...".
    const std::string long151(151, 'x');
    const std::string accents150 = [] {
        std::string s;
        for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
        return s;
    }();
    const struct {
        Episode episode;
        std::string row;
    } cases[] = {
        {ep("Title", "", "Mon, 01 Jan 2024 10:00:00 GMT"), "Title (01 Jan 2024)"},
        {ep("Title", "", "01 Jan 2024"), "Title"},
        {ep("Title", "", "Mon, 01 Jan"), "Title"},
        {ep("Title", "<p>Hello&nbsp;&amp; welcome</p>", ""), "Title - Hello & welcome"},
        {ep("Title", " \n\t <b></b>  Lead", ""), "Title - Lead"},
        {ep("T", long151, ""), "T - " + long151.substr(0, 147) + "..."},
        {ep("T", accents150, ""), "T - " + accents150},
        {ep("T", accents150 + "x", ""), "T - " + accents150.substr(0, 294) + "..."},
        {ep("Two\nlines", "Line one\r\nLine two", ""), "Two lines - Line one Line two"},
    };
    for (const auto& c : cases) EXPECT_EQ(episodeRowText(c.episode), c.row) << c.episode.title;
}

// Missing, negative or quoted start times become 0, a missing or non-string title becomes empty,
// and entries that aren't objects are skipped. A number beyond double range, truncated JSON,
// chapters that aren't an array and a top-level array all give no chapters at all.
TEST(ChaptersFile, Objects) {
    const struct {
        const char* json;
        std::vector<tags::Chapter> chapters;
    } cases[] = {
        {R"({"version":"1.2.0","chapters":[{"startTime":0,"title":"Intro"},{"startTime":65.5,"title":"Main \"part\""}]})",
         {{0.0, "Intro"}, {65.5, "Main \"part\""}}},
        {R"({"chapters":[{"title":"No time"},{"startTime":-5,"title":"Negative"},{"startTime":"12","title":"Text"},{}]})",
         {{0.0, "No time"}, {0.0, "Negative"}, {0.0, "Text"}, {0.0, ""}}},
        {R"({"chapters":[{"startTime":3,"title":7}, 5, "x"]})", {{3.0, ""}}},
        {R"({"chapters":[{"startTime":1e400,"title":"Huge"}]})", {}},
        {R"({"chapters":[{"startTime":1,"title":"cut)", {}},
        {"not json at all", {}},
        {R"({"chapters":{"startTime":1}})", {}},
        {R"([{"startTime":1,"title":"a"}])", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseChaptersJson(c.json), c.chapters) << c.json;
    // Input nested 200000 brackets deep must still end in an empty result.
    std::string deep(200000, '[');
    EXPECT_TRUE(parseChaptersJson("{\"chapters\":" + deep).empty());
}

// The export starts with the UTF-8 byte order mark, writes one indented outline per subscription
// with "&" escaped, and writes no carriage returns. Reading it back gives the same names and URLs
// in order, the empty name included.
TEST(Opml, ExportThenImport) {
    std::vector<db::PodcastSubscription> subs(3);
    subs[0].name = "Tom & Jerry";
    subs[0].feedUrl = "http://h/feed?a=1&b='2'";
    subs[1].name = "Caf\xC3\xA9 <cr\xC3\xA8me> \"quoted\" it's";
    subs[1].feedUrl = "https://h:8443/f.xml";
    subs[2].name = "";
    subs[2].feedUrl = "http://h/untitled";
    const std::string text = opmlText(subs);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("    <outline type=\"rss\" text=\"Tom &amp; Jerry\" xmlUrl=\"http://h/feed?a=1&amp;b='2'\"/>\n"),
              std::string::npos);
    // In the name the apostrophe becomes &apos;, while the exact line checked above shows the
    // apostrophe in the URL written as is.
    EXPECT_NE(text.find("it&apos;s"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<OpmlEntry> back = parseOpml(text);
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].name, subs[i].name);
        EXPECT_EQ(back[i].url, subs[i].feedUrl);
    }
}

// Outlines nested in folders are found in document order, and ones without a URL are skipped. text
// is preferred over title for the name, a lowercase xmlurl is accepted, a nameless feed keeps an
// empty name, and a repeated feed is listed twice.
TEST(Opml, OutlinesAtAnyDepth) {
    const std::string opml =
        "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
        "<outline text=\"Folder\"><outline text=\"Inner\"><outline title=\"Deep\" xmlUrl=\"http://h/deep\"/></outline>"
        "<outline text=\"A\" type=\"rss\" xmlurl=\"http://h/a\"/></outline>"
        "<outline text=\"No url\"/><outline text=\"Top\" xmlUrl=\"http://h/top\" title=\"ignored\"/>"
        "<outline xmlUrl=\"http://h/nameless\"/>"
        "<outline text=\"Top\" xmlUrl=\"http://h/top\"/>"
        "</body></opml>";
    const std::vector<OpmlEntry> entries = parseOpml(opml);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Deep", "http://h/deep"}, {"A", "http://h/a"}, {"Top", "http://h/top"}, {"", "http://h/nameless"},
        {"Top", "http://h/top"}};
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].url, expected[i].second);
    }
    EXPECT_TRUE(parseOpml("this is not xml").empty());
    EXPECT_TRUE(parseOpml("").empty());
}

// The term's UTF-8 bytes are percent-encoded and spaces become "+"; "&" and "/" are escaped so
// they can't split the query.
TEST(ItunesSearch, RequestAndAnswer) {
    EXPECT_EQ(itunesSearchUrl("https://itunes.example", "caf\xC3\xA9 & co/1"),
              "https://itunes.example/search?term=caf%C3%A9+%26+co%2F1&media=podcast&limit=25");
    const std::string answer = R"({"resultCount":4,"results":[
        {"collectionName":"Show \"One\"","feedUrl":"http://h/1","artistName":"Ann"},
        {"collectionName":"No feed","artistName":"Bob"},
        {"collectionName":"Show Two","feedUrl":"http://h/2"},
        {"feedUrl":"http://h/3"},
        {"collectionName":"Odd","feedUrl":42}]})";
    // Only results with a name and a string feed URL are kept. The artist is optional, and when
    // present the row text adds it after " - ".
    const std::vector<PodcastSearchResult> results = parseItunesResults(answer);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (PodcastSearchResult{"Show \"One\"", "http://h/1", "Ann"}));
    EXPECT_EQ(searchResultRowText(results[0]), "Show \"One\" - Ann");
    EXPECT_EQ(searchResultRowText(results[1]), "Show Two");
    // Empty text, HTML, results that aren't an array, a top-level array and array items that
    // aren't objects all give no results.
    for (const char* junk : {"", "<html>", "{\"results\":5}", "[1,2]", "{\"results\":[1,\"x\",null]}"})
        EXPECT_TRUE(parseItunesResults(junk).empty()) << junk;
}

// Bytes received is the body length, 6 + 9 + 7 = 22 for the HTML noted below, and the preview
// comes after a blank line.
TEST(FeedReport, Lines) {
    FeedDiagnostics d;
    d.httpStatus = 404;
    d.itemTags = 2;
    d.episodesExtracted = 0;
    d.noteBody("<html>Not found</html>");
    EXPECT_EQ(feedReport("http://h/feed", d),
              "Feed URL:\nhttp://h/feed\n\nHTTP status: 404\nBytes received: 22\n<item> tags in XML: 2\n"
              "Episodes extracted (had audio URL + title): 0\n\nResponse preview (first 400 chars):\n<html>Not found</html>");
    // Without an HTTP status the report says "(not reached)" and then gives the network error
    // number and its text.
    FeedDiagnostics failed;
    failed.networkError = 7;
    failed.errorText = "Failed to connect";
    EXPECT_NE(feedReport("u", failed).find("HTTP status: (not reached)\nNetwork error: 7 - Failed to connect\n"),
              std::string::npos);
    // An error with no network error code is shown as an "Error:" line, and since no body was
    // noted there is no preview section.
    FeedDiagnostics scheme;
    scheme.errorText = "Unsupported URL scheme (expected http:// or https://)";
    EXPECT_NE(feedReport("u", scheme).find("\nError: Unsupported URL scheme"), std::string::npos);
    EXPECT_EQ(feedReport("u", scheme).find("preview"), std::string::npos);

    // The preview is capped at 400 characters, and here it is cut back to 399 bytes because the
    // limit falls inside a two-byte character.
    FeedDiagnostics preview;
    std::string body(399, 'a');
    body += "\xC3\xA9 and more";  // the limit falls inside the two bytes of the accent
    preview.noteBody(body);
    EXPECT_EQ(preview.preview, std::string(399, 'a'));
    // A second noteBody replaces the preview. The byte that isn't valid UTF-8 comes out as a
    // two-byte sequence, and the preview ends at the NUL byte.
    preview.noteBody(std::string("caf\xE9\0hidden", 11));
    EXPECT_EQ(preview.preview, "caf\xC3\xA9");
}

}  // namespace
}  // namespace podcasts
