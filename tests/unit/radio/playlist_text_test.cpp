// Playlist URLs and bodies met while resolving a station.
#include "radio/playlist_text.h"

#include <gtest/gtest.h>

namespace {

// A URL is a playlist only when its path, before any query, ends in .pls, .m3u or .m3u8 in any
// case: ".pls" inside a query does not count, and a bare ".m3u" with nothing before the dot is not
// one, while "a.pls" is.
TEST(PlaylistText, PlaylistUrls) {
    struct Case {
        std::string url;
        bool playlist;
    };
    const std::vector<Case> cases = {
        {"http://x/stream.pls?id=1", true}, {"http://x/stream.m3u8", true}, {"HTTP://X/LIST.M3U", true},
        {"http://x/stream.mp3", false},     {"http://x/pls", false},        {"http://x/a.mp3?f=.pls", false},
        {".m3u", false},                    {"a.pls", true},                {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(radio::isPlaylistUrl(c.url), c.playlist) << c.url;
}

// A PLS File1 is trimmed and matched in any key case. Otherwise the first line that itself starts
// with http is taken, so lines starting with #, ftp lines and File2= lines are passed over.
TEST(PlaylistText, FirstStream) {
    struct Case {
        std::string body;
        std::string first;
    };
    const std::vector<Case> cases = {
        {"[playlist]\r\nNumberOfEntries=1\r\nFile1=  http://s/Live.mp3  \r\nTitle1=x\r\n", "http://s/Live.mp3"},
        {"[Playlist]\nFILE1=http://s/upper\n", "http://s/upper"},
        // A blank File1 falls back to the first http line of the text.
        {"[playlist]\nFile1=\nFile2=http://s/not-a-line-start\nhttp://s/two\n", "http://s/two"},
        {"#EXTM3U\n#EXTINF:-1,Name\n\n  http://s/m3u\r\nhttp://s/second\n", "http://s/m3u"},
        {"#http://commented\nftp://no\nhttp://yes\n", "http://yes"},
        {"<html>not a playlist</html>", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(radio::firstStreamOf(c.body), c.first) << c.body;
}

// An entry without a title, or with an empty one, is labelled "Stream n" by its entry number:
// File3 gives "Stream 3", and the second M3U URL gives "Stream 2". With no usable File entries, a
// bare http line still counts as a stream.
TEST(PlaylistText, StreamLists) {
    struct Case {
        std::string body;
        std::string streams;  // "label=url;" ...
    };
    const std::vector<Case> cases = {
        {"[playlist]\nFile1=http://a/1\nTitle1=First\nFile3=http://a/3\nTitle3=\nNumberOfEntries=3\n",
         "First=http://a/1;Stream 3=http://a/3;"},
        {"[playlist]\nNumberOfEntries=0\nhttp://fallback/\n", "Stream 1=http://fallback/;"},
        {"#EXTM3U\n#EXTINF:-1,Morning Show\nhttp://m/1\nhttp://m/2\n#EXTINF:-1\nhttp://m/3\n#EXTINF:5,\nhttp://m/4\n",
         "Morning Show=http://m/1;Stream 2=http://m/2;Stream 3=http://m/3;Stream 4=http://m/4;"},
        {"http://only/line", "Stream 1=http://only/line;"},
        {"garbage", ""},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const auto& s : radio::streamListOf(c.body)) got += s.label + "=" + s.url + ";";
        EXPECT_EQ(got, c.streams) << c.body;
    }
}

}  // namespace
