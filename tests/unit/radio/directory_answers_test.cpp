// The three directories' answers in their real shapes, and the malformed ones that must give
// nothing.
#include "radio/directory_answers.h"

#include <gtest/gtest.h>

namespace {

using radio::StationResult;
using radio::StationSource;

// Joins result names with "|" so a whole list's filtering and order compare as one string; an
// empty list gives "".
std::string names(const std::vector<StationResult>& results) {
    std::string out;
    for (const auto& r : results) out += (out.empty() ? "" : "|") + r.name;
    return out;
}

// Of five entries only three survive: the entry with an empty name and the one with neither url
// nor url_resolved are dropped. "Only Url" falls back from an empty url_resolved to url, and a
// bitrate sent as the string "96" keeps its entry but reads as 0. A tags field holding a
// non-object string must not disturb the first entry.
TEST(RadioBrowserAnswer, FieldsFallbacksAndDecoding) {
    const std::string body = R"([
      {"changeuuid":"x","name":"Caf\u00e9 FM","url":"http://a/old","url_resolved":"http://a/live",
       "country":"France","codec":"MP3","bitrate":128,"tags":"{not an object}"},
      {"name":"Only Url","url":"http:\/\/b\/stream","url_resolved":"","country":"","bitrate":0},
      {"name":"No Url At All","url":"","url_resolved":""},
      {"name":"","url":"http://c/"},
      {"name":"Text Bitrate","url":"http://d/","bitrate":"96"}
    ])";
    const auto results = radio::parseRadioBrowserStations(body);
    // ASSERT rather than EXPECT, because the indexed checks below would read past the end if fewer
    // than three results came back.
    ASSERT_EQ(names(results), "Café FM|Only Url|Text Bitrate");
    // url_resolved wins over url when both are filled, and detail is taken from country.
    EXPECT_EQ(results[0].url, "http://a/live");
    EXPECT_EQ(results[0].detail, "France");
    EXPECT_EQ(results[0].codec, "MP3");
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].source, StationSource::kRadioBrowser);
    EXPECT_EQ(results[1].url, "http://b/stream");  // the escaped slash comes out decoded
    EXPECT_EQ(results[2].bitrate, 0);
}

TEST(DirectoryAnswers, MalformedBodiesGiveNothing) {
    // 100000 nested arrays, and below 100000 nested objects, must still give an empty result like
    // every other malformed body.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "{\"a\":";
        return s + "1" + std::string(100000, '}');
    }();
    // Cases are an empty body, an HTML error page, JSON cut off mid-array, the two deep bodies, a
    // bare null, an error object in place of an array, and a name holding a NUL. The explicit
    // length 34 is the whole literal, so the bytes after the NUL are kept, which the plain
    // C-string constructor would drop.
    const std::vector<std::string> bodies = {
        "",
        "<html><body><h1>404 Not Found</h1></body></html>",
        R"([{"name":"Cut","url":"http://x/")",
        deep,
        deepObjects,
        "null",
        R"({"error":"rate limited"})",
        std::string("[{\"name\":\"A\0B\",\"url\":\"http://x/\"}]", 34),
    };
    for (const std::string& body : bodies) {
        // Only the first 40 bytes of each body go into the failure trace, keeping the 200000-byte
        // bodies out of the log.
        SCOPED_TRACE(body.substr(0, 40));
        EXPECT_TRUE(radio::parseRadioBrowserStations(body).empty());
        EXPECT_TRUE(radio::parseCountryNames(body).empty());
        EXPECT_TRUE(radio::parseIHeartStations(body).empty());
        EXPECT_TRUE(radio::parseIHeartStreams(body).empty());
    }
    // TuneIn answers are XML, so they get their own cut-off and non-XML cases in place of the JSON
    // bodies.
    EXPECT_TRUE(radio::parseTuneInOutlines("<opml><body><outline type=\"audio\" text=\"Cut").empty());
    EXPECT_TRUE(radio::parseTuneInOutlines("not xml at all").empty());
}

// Entries with an empty or missing name are dropped, and the rest keep the array's order: Germany
// stays before Côte d'Ivoire although C sorts first.
TEST(RadioBrowserAnswer, CountriesKeepTheServersOrder) {
    const std::string body = R"([{"name":"Germany","stationcount":900},{"name":""},{"iso":"xx"},
                                 {"name":"C\u00f4te d'Ivoire","stationcount":3}])";
    EXPECT_EQ(radio::parseCountryNames(body), (std::vector<std::string>{"Germany", "Côte d'Ivoire"}));
}

// The text attribute is decoded twice: "Rock &amp;amp; Roll" reads as "Rock &amp; Roll" from the
// XML and then as "Rock & Roll". The link outline, the untyped container and the audio outline
// without a URL give nothing, while the audio outline nested in a container is still found.
TEST(TuneInAnswer, AudioOutlinesWithDecodedValues) {
    const std::string body = R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="1">
<head><title>Search Results</title><status>200</status></head>
<body>
  <outline type="link" text="More Stations" URL="http://opml/Browse.ashx?id=1"/>
  <outline type="audio" subtext="Rock &amp; more" text="Rock &amp;amp; Roll" URL="http://opml/Tune.ashx?id=s1&amp;formats=mp3" bitrate="128" guide_id="s1"/>
  <outline text="Stations">
    <outline type="audio" text="Nested &amp;apos;Quotes&amp;quot;" URL="http://opml/Tune.ashx?id=s2"></outline>
  </outline>
  <outline type="audio" text="No Url"/>
  <outline type="audio" text="Talk 99" URL="http://opml/Tune.ashx?id=s3" bitrate="oops"/>
</body></opml>)";
    const auto results = radio::parseTuneInOutlines(body);
    ASSERT_EQ(names(results), "Rock & Roll|Nested 'Quotes\"|Talk 99");
    // The "&amp;" in the URL attribute comes out as a plain "&" in the query string.
    EXPECT_EQ(results[0].url, "http://opml/Tune.ashx?id=s1&formats=mp3");
    EXPECT_EQ(results[0].detail, "Rock & more");  // subtext is read as itself, not as text
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].source, StationSource::kTuneIn);
    // A bitrate of "oops" keeps the station, with bitrate 0.
    EXPECT_EQ(results[2].bitrate, 0);
}

// The document type declares an external entity naming a local file and uses it inside a name;
// whatever results come back, no name may contain a newline, so the file's contents are not
// spliced in.
TEST(TuneInAnswer, NoExternalEntityAndLegacyBytes) {
    const std::string xxe = R"(<?xml version="1.0"?>
<!DOCTYPE opml [<!ENTITY leak SYSTEM "file:///etc/hostname">]>
<opml><body><outline type="audio" text="A&leak;B" URL="http://x/"/></body></opml>)";
    for (const auto& r : radio::parseTuneInOutlines(xxe)) EXPECT_EQ(r.name.find('\n'), std::string::npos) << r.name;

    // The lone byte 0xE9 is not valid UTF-8, yet the document must still be read and the name come
    // out as "Café".
    const std::string latin1 = "<opml><body><outline type=\"audio\" text=\"Caf\xE9\" URL=\"http://x/\"/></body></opml>";
    const auto results = radio::parseTuneInOutlines(latin1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "Café");
}

// Each case gives a body, the expected joined names, and the first hit's id and detail.
TEST(IHeartAnswer, HitsNamesDetailsAndShapes) {
    struct Case {
        std::string body;
        std::string names;
        std::string firstId;
        std::string firstDetail;
    };
    // In the first case a name gets "callLetters - " in front unless it already holds the call
    // letters, an empty name falls back to description, detail joins city and state with ", " and
    // drops empty parts, and a hit without an id is dropped. Numeric and string ids both come out
    // as text. The other cases find stations under results.stations, under stations.results, and
    // under stations when hits is not an array.
    const std::vector<Case> cases = {
        {R"({"total":2,"hits":[
             {"id":4410,"name":"River 101","callLetters":"KRVR","city":"Sacramento","state":"CA"},
             {"id":"77","name":"KRVR Classics","callLetters":"KRVR","city":"","state":"CA"},
             {"id":5,"name":"","description":"Described","city":"Reno","state":""},
             {"id":6,"callLetters":"","name":"No Place"},
             {"name":"No Id"}]})",
         "KRVR - River 101|KRVR Classics|Described|No Place", "4410", "Sacramento, CA"},
        {R"({"results":{"stations":[{"id":1,"name":"From Stations Array"}]}})", "From Stations Array", "1", ""},
        {R"({"stations":{"results":[{"id":2,"name":"From Results","state":"TX"}]}})", "From Results", "2", "TX"},
        {R"({"hits":"not an array","stations":[{"id":3,"name":"Falls Through"}]})", "Falls Through", "3", ""},
    };
    for (const Case& c : cases) {
        const auto results = radio::parseIHeartStations(c.body);
        EXPECT_EQ(names(results), c.names) << c.body;
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0].stationId, c.firstId);
        EXPECT_EQ(results[0].detail, c.firstDetail);
        EXPECT_EQ(results[0].source, StationSource::kIHeart);
        // Search hits carry only a station id, so url stays empty until streams are asked for.
        EXPECT_TRUE(results[0].url.empty());
    }
}

// The expected order is a fixed preference (Shoutcast, PLS, FLV, HLS Secure), not the order of the
// keys in the body; secure_shoutcast_stream repeats the Shoutcast URL and is dropped, and the
// empty hls_stream and the unknown key give nothing.
TEST(IHeartAnswer, StreamsInKeyOrderWithoutRepeats) {
    const std::string body = R"({"hits":[{"id":1,"streams":{
        "secure_hls_stream":"https://h/hls.m3u8",
        "pls_stream":"http://h/s.pls",
        "shoutcast_stream":"http://h/live",
        "secure_shoutcast_stream":"http://h/live",
        "hls_stream":"",
        "flv_stream":"http://h/flv",
        "unknown_stream":"http://h/unknown"}}]})";
    const auto streams = radio::parseIHeartStreams(body);
    std::string got;
    for (const auto& s : streams) got += s.label + "=" + s.url + ";";
    EXPECT_EQ(got, "Shoutcast=http://h/live;PLS=http://h/s.pls;FLV=http://h/flv;HLS (Secure)=https://h/hls.m3u8;");
}

}  // namespace
