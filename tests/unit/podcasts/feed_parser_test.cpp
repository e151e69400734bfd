// Reading podcast feeds: the fields of an episode, which items are kept, the encodings feeds
// come in, and hostile or broken feeds.
#include "podcasts/feed_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace podcasts {
namespace {

// Wraps items in an RSS 2.0 document that declares UTF-8 and both namespaces; channelHead comes
// before the items.
std::string rss(const std::string& items, const std::string& channelHead = "<title>Show</title>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
           "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\">\n<channel>\n" +
           channelHead + "\n" + items + "\n</channel>\n</rss>\n";
}

// One item with a title and an audio enclosure; more is placed inside the item just before it
// closes.
std::string item(const std::string& title, const std::string& url = "http://h/a.mp3", const std::string& more = "") {
    return "<item><title>" + title + "</title><enclosure url=\"" + url + "\" type=\"audio/mpeg\"/>" + more + "</item>\n";
}

// Entities are decoded in the title, in the URL and even inside the description's CDATA, whose
// markup is kept. The duration 1:02:03 becomes 3600 + 120 + 3 = 3723 seconds.
TEST(FeedParser, ReadsEveryFieldOfAnItem) {
    const ParsedFeed feed = parseFeed(rss(
        "<item>\n"
        "  <title>Episode &amp; more</title>\n"
        "  <description><![CDATA[<p>Tom &amp; Jerry</p><br/>line]]></description>\n"
        "  <pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>\n"
        "  <guid isPermaLink=\"false\">abc-1</guid>\n"
        "  <itunes:duration>1:02:03</itunes:duration>\n"
        "  <enclosure url=\"https://cdn.example/ep1.mp3?a=1&amp;b=2\" length=\"1\" type=\"audio/mpeg\"/>\n"
        "  <podcast:chapters url=\"https://cdn.example/ep1.json\" type=\"application/json+chapters\"/>\n"
        "  <itunes:title>Ignored other title</itunes:title>\n"
        "</item>",
        "<image><url>http://i</url></image><title>My Show</title>"));
    // The channel title comes from the channel's own title element, even though an image element
    // precedes it.
    EXPECT_EQ(feed.channelTitle, "My Show");
    ASSERT_EQ(feed.episodes.size(), 1u);
    const Episode& e = feed.episodes[0];
    // The plain title wins over the itunes:title that comes later in the item.
    EXPECT_EQ(e.title, "Episode & more");
    EXPECT_EQ(e.description, "<p>Tom & Jerry</p><br/>line");
    EXPECT_EQ(e.pubDate, "Mon, 01 Jan 2024 10:00:00 GMT");
    EXPECT_EQ(e.guid, "abc-1");
    EXPECT_EQ(e.durationSeconds, 3723);
    EXPECT_EQ(e.audioUrl, "https://cdn.example/ep1.mp3?a=1&b=2");
    EXPECT_EQ(e.chaptersUrl, "https://cdn.example/ep1.json");
}

// Of the six item tags, three are dropped: the one without an enclosure, the one with an empty
// title and the one with an empty enclosure URL. The rest keep feed order.
TEST(FeedParser, KeepsItemsWithTitleAndEnclosureInFeedOrder) {
    const ParsedFeed feed = parseFeed(rss(item("First") + "<item><title>No audio</title></item>\n" +
                                          item("", "http://h/untitled.mp3") + item("Second", "http://h/b.m4a") +
                                          "<item><title>Empty url</title><enclosure url=\"\"/></item>\n" +
                                          item("Third", "http://h/c.mp3")));
    EXPECT_EQ(feed.itemTags, 6);
    ASSERT_EQ(feed.episodes.size(), 3u);
    EXPECT_EQ(feed.episodes[0].title, "First");
    EXPECT_EQ(feed.episodes[1].title, "Second");
    EXPECT_EQ(feed.episodes[1].audioUrl, "http://h/b.m4a");
    EXPECT_EQ(feed.episodes[2].title, "Third");
}

// Decimal and hex character references, including one above the 16-bit range, decode to UTF-8, and
// so do the five XML entities and &nbsp;. An unknown named entity such as &mdash; stays as
// written, and the spaces around a title are not trimmed.
TEST(FeedParser, TitleTexts) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"<![CDATA[Tom &amp; Jerry]]>", "Tom & Jerry"},
        {"It&#8217;s", "It\u2019s"},
        {"It&#x2019;s", "It\u2019s"},
        {"Smile &#128512;", "Smile \U0001F600"},
        {"a&nbsp;b", "a b"},
        {"a &mdash; b", "a &mdash; b"},
        {"&lt;b&gt; &quot;q&quot; &apos;s&apos;", "<b> \"q\" 's'"},
        {"  spaced  ", "  spaced  "},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const ParsedFeed feed = parseFeed(rss(item(c.written)));
        ASSERT_EQ(feed.episodes.size(), 1u) << c.written;
        EXPECT_EQ(feed.episodes[0].title, c.read) << c.written;
    }
}

// An ampersand that starts no entity, or starts an unknown one, leaves its item in place and does
// not stop entities in later items from decoding.
TEST(FeedParser, EntitiesSurviveAStrayAmpersandEarlierInTheFeed) {
    const ParsedFeed feed = parseFeed(rss(item("Q & A") + item("Rock &amp; Roll") + item("x &bogus y") +
                                          item("Salt &amp; Pepper")));
    ASSERT_EQ(feed.episodes.size(), 4u);
    EXPECT_EQ(feed.episodes[1].title, "Rock & Roll");
    EXPECT_EQ(feed.episodes[3].title, "Salt & Pepper");
}

// Each field counts in base 60 from the right, so "62:03" gives 62 × 60 + 3 = 3723. A fraction is
// dropped and a leading space is allowed, while text, negatives, empty fields and numbers too
// large give 0. "596523:14:07" is 596523 × 3600 + 14 × 60 + 7 = 2147483647, the int maximum, so
// one second more gives 0.
TEST(FeedParser, Durations) {
    const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {"1:02:03", 3723}, {"62:03", 3723},  {"3723", 3723},        {"ten minutes", 0}, {"", 0},
        {"45.7", 45},      {" 90", 90},      {"-5", 0},             {"1:-2:3", 0},       {"99999999999999999999", 0},
        {"1:02:03.5", 3723}, {"5:", 0},      {"596523:14:08", 0},   {"596523:14:07", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDuration(c.text), c.seconds) << c.text;
}

// Raw markup in a description is kept and escaped markup is unescaped, so the text view gets HTML
// either way.
TEST(FeedParser, DescriptionKeepsItsMarkupForTheTextView) {
    const ParsedFeed feed = parseFeed(rss(item("T", "http://h/a.mp3", "<description><p>One</p><p>Two &amp; three</p></description>") +
                                          item("U", "http://h/b.mp3", "<description>&lt;p&gt;Esc&lt;/p&gt;</description>")));
    ASSERT_EQ(feed.episodes.size(), 2u);
    EXPECT_EQ(feed.episodes[0].description, "<p>One</p><p>Two & three</p>");
    EXPECT_EQ(feed.episodes[1].description, "<p>Esc</p>");
}

// Four bodies carry the same title: Latin-1 bytes with no encoding attribute, the same bytes
// declared ISO-8859-1, UTF-8 after a byte order mark, and UTF-16 little-endian after its byte
// order mark. All of them must read as the same UTF-8 title and channel title.
TEST(FeedParser, Encodings) {
    const std::string latin1Body = rss(item("Caf\xE9 \xAB" "cr\xE8me\xBB"));  // no declaration of Latin-1
    std::string undeclared = latin1Body;
    // 17 is the length of ` encoding="UTF-8"`, so the declaration keeps only its version.
    undeclared.replace(undeclared.find(" encoding=\"UTF-8\""), 17, "");
    std::string declared = latin1Body;
    declared.replace(declared.find("UTF-8"), 5, "ISO-8859-1");
    const std::string utf8Bom = "\xEF\xBB\xBF" + rss(item("Caf\xC3\xA9 \xC2\xAB" "cr\xC3\xA8me\xC2\xBB"));
    std::string utf16;
    {
        // Each '@' takes the next accent from the array, and every UTF-16 unit is appended low
        // byte first to match the FF FE byte order mark.
        std::string ascii = rss(item("Caf@ @cr@me@"));
        ascii.replace(ascii.find("UTF-8"), 5, "UTF-16");
        const char16_t accents[] = {u'\u00E9', u'\u00AB', u'\u00E8', u'\u00BB'};
        utf16 = "\xFF\xFE";
        int next = 0;
        for (char c : ascii) {
            const char16_t u = c == '@' ? accents[next++] : char16_t(c);
            utf16 += char(u & 0xFF);
            utf16 += char(u >> 8);
        }
    }
    const std::string expected = "Caf\xC3\xA9 \xC2\xAB" "cr\xC3\xA8me\xC2\xBB";
    const std::string* bodies[] = {&undeclared, &declared, &utf8Bom, &utf16};
    for (const std::string* body : bodies) {
        const ParsedFeed feed = parseFeed(*body);
        ASSERT_EQ(feed.episodes.size(), 1u) << (body - &undeclared);
        EXPECT_EQ(feed.episodes[0].title, expected);
        EXPECT_EQ(feed.channelTitle, "Show");
    }
}

// The cut lands five characters into the third title, inside an unclosed item. The two whole items
// survive, the third tag is still counted, and the channel title read before the cut is kept.
TEST(FeedParser, FeedCutInsideAnItemKeepsTheEpisodesBeforeIt) {
    const std::string whole = rss(item("One") + item("Two") + item("Three is longer"));
    const std::string cut = whole.substr(0, whole.find("Three is") + 5);
    const ParsedFeed feed = parseFeed(cut);
    ASSERT_EQ(feed.episodes.size(), 2u);
    EXPECT_EQ(feed.episodes[1].title, "Two");
    EXPECT_EQ(feed.itemTags, 3);
    EXPECT_EQ(feed.channelTitle, "Show");
}

// The DOCTYPE declares external entities and nested entities that grow tenfold per level. Every
// reference must stay literal text in the channel title, the item titles and the description.
TEST(FeedParser, EntitiesAreNeverExpandedNorFilesRead) {
    const std::string doctype =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n"
        " <!ENTITY file SYSTEM \"file:///etc/passwd\">\n"
        " <!ENTITY % remote SYSTEM \"file:///etc/passwd\"> %remote;\n"
        " <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
        " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
        " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
        " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
        " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
        " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
        "]>\n";
    std::string body = rss(item("&file;") + item("&lol9;", "http://h/&lol9;.mp3",
                                                 "<description>&lol9;&lol9;&file;</description>"),
                           "<title>&lol9;</title>");
    // Replaces everything before "<rss", the XML declaration, with the DOCTYPE prolog.
    body.replace(0, body.find("<rss"), doctype);
    const ParsedFeed feed = parseFeed(body);
    ASSERT_EQ(feed.episodes.size(), 2u);
    EXPECT_EQ(feed.channelTitle, "&lol9;");
    EXPECT_EQ(feed.episodes[0].title, "&file;");
    EXPECT_EQ(feed.episodes[1].title, "&lol9;");
    EXPECT_EQ(feed.episodes[1].description, "&lol9;&lol9;&file;");
    EXPECT_EQ(feed.episodes[1].audioUrl.find("lol"), std::string::npos);  // an unknown entity in a URL is dropped
}

// Empty input, an HTML error page, an Atom feed, JSON, NUL bytes, 100000 unclosed nested items and
// a truncated UTF-16 body must all give no episodes. The HTML page's title must not become the
// channel title either.
TEST(FeedParser, JunkGivesNoEpisodes) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<item>";
    const std::string cases[] = {
        "",
        "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>",
        "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom</title>"
        "<entry><title>E</title><link rel=\"enclosure\" href=\"http://h/e.mp3\"/></entry></feed>",
        "{\"not\": \"xml\"}",
        std::string(1000, '\0'),
        "<rss><channel><title>T</title>" + deep,
        "\xFF\xFE<\x00r\x00",
    };
    for (const std::string& body : cases) {
        const ParsedFeed feed = parseFeed(body);
        EXPECT_TRUE(feed.episodes.empty()) << body.substr(0, 40);
    }
    EXPECT_EQ(parseFeed(cases[1]).channelTitle, "");
}

// "&amp;amp;" ends as "&", so decoding goes past one level. A numeric reference to zero, a
// surrogate or a value beyond the Unicode range is left as written, and so is one with too many
// digits, no digits or a stray letter.
TEST(FeedParser, CdataTextDecodesItsEntities) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a &amp; b", "a & b"},   {"&amp;amp;", "&"},         {"&#8217;", "\u2019"},    {"&#x41;&#66;", "AB"},
        {"&#0;", "&#0;"},         {"&#1234567;", "&#1234567;"}, {"&#xD800;", "&#xD800;"}, {"&#12345678;", "&#12345678;"},
        {"&#;", "&#;"},           {"&#x;", "&#x;"},             {"&#12a;", "&#12a;"},     {"no entities", "no entities"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEntities(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace podcasts
