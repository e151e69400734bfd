/*
 * Checks the smaller tag readers on inputs built in the test. These cover the fixed ID3v1 block,
 * Vorbis CHAPTER comments, the order in which chaptersFromTags picks a chapter source, the next
 * and previous chapter jumps, the splitting of ICY stream titles, and tagValue's lookup across the
 * blocks of a TagSet, including the station and HTTP header fallbacks.
 */
#include <gtest/gtest.h>

#include "chapter_printer.h"
#include "engine/tags/chapter_navigation.h"
#include "engine/tags/chapters.h"
#include "engine/tags/id3v1.h"
#include "engine/tags/stream_title.h"
#include "engine/tags/tag_lookup.h"
#include "id3_builder.h"

using audio::TagType;
using tags::Chapter;
using tags::TagSet;

namespace {

// Lays out the 128-byte ID3v1 block: "TAG" (3), title, artist and album (30 each), year (4),
// comment (28), then bytes 125 and 126 and the genre byte. The title is padded with spaces and the
// artist with NULs, so both kinds of padding must be trimmed.
std::string id3v1Block(const std::string& title, const std::string& artist, const std::string& comment30,
                       unsigned char byte125, unsigned char byte126, unsigned char genre) {
    auto fixed = [](std::string s, std::size_t n, char pad) {
        s.resize(n, pad);
        return s;
    };
    std::string b = "TAG" + fixed(title, 30, ' ') + fixed(artist, 30, '\0') + fixed("Album", 30, ' ') +
                    "1999" + fixed(comment30, 28, '\0');
    b += static_cast<char>(byte125);
    b += static_cast<char>(byte126);
    b += static_cast<char>(genre);
    return b;
}

}  // namespace

TEST(Id3v1, FieldsAndFallbackRules) {
    // A zero byte 125 followed by 7 is the 1.1 layout with track 7. The high byte in the artist
    // comes back as two-byte UTF-8.
    const tags::Id3v1 v11 = tags::parseId3v1(id3v1Block("Padded Title", "Art\xE9", "Comment", 0, 7, 17));
    EXPECT_EQ(v11.title, "Padded Title");
    EXPECT_EQ(v11.artist, "Art\xC3\xA9");
    EXPECT_EQ(v11.album, "Album");
    EXPECT_EQ(v11.year, "1999");
    EXPECT_EQ(v11.comment, "Comment");
    EXPECT_EQ(v11.track, 7);
    EXPECT_EQ(v11.genre, "Rock");

    // Track 0 in the 1.1 layout is no track; the comment then keeps all 30 bytes.
    const tags::Id3v1 v10 = tags::parseId3v1(id3v1Block("T", "A", "Long comment", 0, 0, 80));
    EXPECT_EQ(v10.track, 0);
    EXPECT_EQ(v10.genre, "");
    EXPECT_EQ(v10.comment, "Long comment");
    // A nonzero byte 125 means the 1.0 layout: both bytes belong to the 30-byte comment and there
    // is no track.
    const tags::Id3v1 full = tags::parseId3v1(id3v1Block("T", "A", std::string(28, 'c'), 'd', 'e', 255));
    EXPECT_EQ(full.comment, std::string(28, 'c') + "de");
    EXPECT_EQ(full.track, 0);

    // A block one byte short of 128, or one whose magic is not "TAG", gives empty fields.
    EXPECT_EQ(tags::parseId3v1(id3v1Block("T", "A", "", 0, 0, 0).substr(0, 127)).title, "");
    EXPECT_EQ(tags::parseId3v1("XYZ" + id3v1Block("T", "A", "", 0, 0, 0).substr(3)).title, "");
    EXPECT_EQ(tags::id3v1GenreName(79), "Hard Rock");
    // A negative genre number gives no name.
    EXPECT_EQ(tags::id3v1GenreName(-1), "");
}

TEST(VorbisChapters, NumbersTimesAndNames) {
    // Keys match in any case and with any zero padding of the number. H:MM:SS gives 0:05:30 = 330
    // s. An unparsable start drops its chapter and its name, and a missing name becomes "Chapter
    // N" from the key's number.
    EXPECT_EQ(tags::vorbisChapters({"TITLE=Book", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro",
                                    "chapter002=0:05:30", "CHAPTER003=not a time", "CHAPTER003NAME=Lost"}),
              (std::vector<Chapter>{{0.0, "Intro"}, {330.0, "Chapter 2"}}));
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        std::vector<Chapter> expected;
    };
    // Chapters are ordered by their number, not their time, and the first entry for a number wins.
    // Only an unparsable CHAPTER1 is kept, at 0. Negative, infinite and number-zero entries are
    // dropped, and a name byte that is not valid UTF-8 is read as cp1252.
    const Case cases[] = {
        {"first chapter kept at 0 when unparsable", {"CHAPTER1=junk", "CHAPTER1NAME=Start"}, {{0.0, "Start"}}},
        {"minutes and seconds", {"CHAPTER02=1:02.5"}, {{62.5, "Chapter 2"}}},
        {"plain seconds", {"CHAPTER7=12.25"}, {{12.25, "Chapter 7"}}},
        {"ascending number, not time", {"CHAPTER2=10", "CHAPTER1=20"}, {{20.0, "Chapter 1"}, {10.0, "Chapter 2"}}},
        {"name without a start", {"CHAPTER5NAME=Orphan"}, {}},
        {"number zero is no chapter", {"CHAPTER0=5", "CHAPTER=5", "CHAPTERX=5"}, {}},
        {"first entry wins", {"CHAPTER3=5", "CHAPTER003=9"}, {{5.0, "Chapter 3"}}},
        {"negative start dropped", {"CHAPTER4=-5"}, {}},
        {"infinite start dropped", {"CHAPTER4=inf"}, {}},
        {"huge number ignored", {"CHAPTER99999999999=5"}, {}},
        {"cp1252 name", {"CHAPTER1=0", "CHAPTER1NAME=\xC9t\xE9"}, {{0.0, "\xC3\x89t\xC3\xA9"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tags::vorbisChapters(c.comments), c.expected) << c.name;
}

TEST(Chapters, SourcesInOrder) {
    TagSet set;
    // Entries are "seconds=title", sorted by time. An empty title is named by sorted position (600
    // is third), and entries without '=' or a numeric start are skipped.
    set.setEntries(TagType::kChapters, {"300.5=Part Two", "0=Part One", "600=", "garbage", "x=y"});
    EXPECT_EQ(tags::chaptersFromTags(set),
              (std::vector<Chapter>{{0.0, "Part One"}, {300.5, "Part Two"}, {600.0, "Chapter 3"}}));
    // With an ID3v2 tag present its chapters replace the plain list, and Ogg comments in turn
    // replace ID3v2. The CHAP frame has no sub-frames, so it becomes "Chapter 1" at 1500 ms = 1.5
    // s.
    set.setRaw(TagType::kId3v2,
               id3test::tag(4, id3test::frame(4, "CHAP", id3test::chap("a", 1500, ""))));
    EXPECT_EQ(tags::chaptersFromTags(set), (std::vector<Chapter>{{1.5, "Chapter 1"}}));
    set.setEntries(TagType::kOgg, {"CHAPTER001=00:00:02", "CHAPTER001NAME=V"});
    EXPECT_EQ(tags::chaptersFromTags(set), (std::vector<Chapter>{{2.0, "V"}}));
    EXPECT_TRUE(tags::chaptersFromTags(TagSet{}).empty());
}

TEST(ChapterNavigation, NextAndPrevious) {
    using Kind = tags::ChapterJump::Kind;
    const std::vector<Chapter> chapters{{10.0, "One"}, {60.0, ""}, {120.0, "Three"}};
    struct Case {
        const char* name;
        bool next;
        double position;
        Kind kind;
        double seconds;
        int index;
    };
    // Next treats a chapter starting less than about half a second ahead as already reached: from
    // 59.6 it goes to 120, from 59.4 to 60. Previous returns to the current chapter's start when
    // well inside it (70 gives 60). It goes one chapter back when only a second in (61 gives 10).
    // Inside the first chapter it goes to the track's beginning, and before any chapter to the
    // start.
    const Case cases[] = {
        {"next from before the first", true, 0.0, Kind::kChapter, 10.0, 0},
        {"next right after a start skips on", true, 60.2, Kind::kChapter, 120.0, 2},
        {"next inside the margin", true, 59.6, Kind::kChapter, 120.0, 2},
        {"next just outside the margin", true, 59.4, Kind::kChapter, 60.0, 1},
        {"next after the last", true, 130.0, Kind::kNone, 0.0, -1},
        {"previous before any chapter", false, 5.0, Kind::kStart, 0.0, -1},
        {"previous 2 s into the first", false, 12.0, Kind::kBeginning, 0.0, -1},
        {"previous well into a chapter", false, 70.0, Kind::kChapter, 60.0, 1},
        {"previous at a start", false, 61.0, Kind::kChapter, 10.0, 0},
    };
    for (const Case& c : cases) {
        const tags::ChapterJump j = c.next ? tags::nextChapter(chapters, c.position)
                                           : tags::previousChapter(chapters, c.position);
        EXPECT_EQ(j.kind, c.kind) << c.name;
        EXPECT_DOUBLE_EQ(j.seconds, c.seconds) << c.name;
        EXPECT_EQ(j.index, c.index) << c.name;
    }
    EXPECT_EQ(tags::previousChapter({}, 5.0).kind, Kind::kNone);
    // A position exactly at a start belongs to that chapter.
    EXPECT_EQ(tags::chapterAt(chapters, 60.0), 1);
    // Prefix, 1-based number and ": title" only when the title is non-empty. An index past the end
    // gives "".
    EXPECT_EQ(tags::chapterAnnouncement(chapters, 0, "Chapter "), "Chapter 1: One");
    EXPECT_EQ(tags::chapterAnnouncement(chapters, 1, "Chapitre "), "Chapitre 2");
    EXPECT_EQ(tags::chapterAnnouncement(chapters, 3, "Chapter "), "");
}

TEST(StreamTitle, FieldsAndSplitting) {
    struct Case {
        const char* name;
        std::string value;
        const char* artist;
        const char* title;
        const char* display;
    };
    // The first " - " splits artist from song. text="…" and title="…" or artist="…" fields
    // override plain text. When only an artist field is found, the display falls back to the raw
    // value.
    const Case cases[] = {
        {"artist - song", "Artist - Song", "Artist", "Song", "Artist - Song"},
        {"text field form", "Band - text=\"Tune\" song_spot=\"M\"", "Band", "Tune", "Band - Tune"},
        {"named fields", "title=\"T\" artist=\"A\"", "A", "T", "A - T"},
        {"title field only", "title=\"Only\" url=\"x\"", "", "Only", "Only"},
        {"artist field only", "artist=\"Solo\"", "Solo", "", "artist=\"Solo\""},
        {"nothing to split", "Station jingle", "", "", "Station jingle"},
        {"first separator", "A - B - C", "A", "B - C", "A - B - C"},
        {"empty", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const tags::ArtistTitle parts = tags::splitStreamTitle(c.value);
        EXPECT_EQ(parts.artist, c.artist) << c.name;
        EXPECT_EQ(parts.title, c.title) << c.name;
        EXPECT_EQ(tags::formatStreamTitle(c.value), c.display) << c.name;
    }
    // The value runs to the closing quote with doubled quotes left as they are; a missing closing
    // quote returns the rest, and double quotes work too.
    EXPECT_EQ(tags::metadataField("StreamTitle='It''s - Me';StreamUrl='';", "StreamTitle"), "It''s - Me");
    EXPECT_EQ(tags::metadataField("StreamTitle='Cut off'", "StreamTitle"), "Cut off");
    EXPECT_EQ(tags::metadataField("StreamTitle='", "StreamTitle"), "");
    EXPECT_EQ(tags::metadataField("StreamTitle=\"Quoted\";", "StreamTitle"), "Quoted");
    EXPECT_EQ(tags::metadataField("StreamUrl='x';", "StreamTitle"), "");
}

TEST(TagLookup, FormatsInOrderAndInternetFallbacks) {
    TagSet file;
    file.setRaw(TagType::kId3v2, id3test::tag(3, id3test::frame(3, "TIT2", id3test::text(0, "Id3 Title")) +
                                                     id3test::frame(3, "TPE1", id3test::text(0, "Id3 Artist")) +
                                                     id3test::frame(3, "TRCK", id3test::text(0, "4/12"))));
    // Keys match in any case and APE is asked before ID3v2. APE entries without '=' or with an
    // empty key are ignored. TRACKNUMBER returns the raw TRCK text "4/12".
    file.setEntries(TagType::kApe, {"Title=Ape Title", "Broken entry", "=", "Album=Ape \xC1lbum"});
    EXPECT_EQ(tags::tagValue(file, "title"), "Ape Title");
    EXPECT_EQ(tags::tagValue(file, "ALBUM"), "Ape \xC3\x81lbum");
    EXPECT_EQ(tags::tagValue(file, "ARTIST"), "Id3 Artist");
    EXPECT_EQ(tags::tagValue(file, "TRACKNUMBER"), "4/12");
    EXPECT_EQ(tags::tagValue(file, "DESCRIPTION"), "");
    // Once Ogg comments exist they are asked before APE.
    file.setEntries(TagType::kOgg, {"TITLE=Vorbis Title"});
    EXPECT_EQ(tags::tagValue(file, "Title"), "Vorbis Title");

    TagSet station;
    // Header names match in any case and trailing carriage returns are trimmed. icy-name stands in
    // for TITLE and icy-genre for GENRE, and the bitrate is the first number in the list.
    station.setEntries(TagType::kIcy, {"ICY 200 OK", "icy-name: My Radio\r", "ICY-GENRE:Jazz", "icy-br:128,64"});
    EXPECT_EQ(tags::tagValue(station, "TITLE"), "My Radio");
    EXPECT_EQ(tags::tagValue(station, "ARTIST"), "");
    EXPECT_EQ(tags::tagValue(station, "GENRE"), "Jazz");
    EXPECT_EQ(tags::icyName(station), "My Radio");
    EXPECT_EQ(tags::icyBitrate(station), 128);
    // A StreamTitle in the metadata then supplies both TITLE and ARTIST through the " - " split.
    station.setRaw(TagType::kMeta, "StreamTitle='Singer - Hit';");
    EXPECT_EQ(tags::tagValue(station, "TITLE"), "Hit");
    EXPECT_EQ(tags::tagValue(station, "ARTIST"), "Singer");
    EXPECT_EQ(tags::streamTitle(station), "Singer - Hit");
    // What the song history keeps and what is said: plain text, ended by a NUL.
    station.setRaw(TagType::kMeta, std::string("StreamTitle='Sing\x1B[2Ker\r\n - Hit\x07\0junk';", 39));
    EXPECT_EQ(tags::streamTitle(station), "Sing[2Ker  - Hit");

    TagSet http;
    // HTTP headers give TITLE from icy-name, with the cp1252 byte turned into UTF-8. They give no
    // genre and a bitrate of 0 when icy-br is absent.
    http.setEntries(TagType::kHttp, {"HTTP/1.1 200 OK", "Content-Type: audio/mpeg", "icy-name:Web \xE9"});
    EXPECT_EQ(tags::tagValue(http, "TITLE"), "Web \xC3\xA9");
    EXPECT_EQ(tags::tagValue(http, "GENRE"), "");
    EXPECT_EQ(tags::icyBitrate(http), 0);
    // The header name must match whole: "content" does not find "content-type".
    EXPECT_EQ(tags::headerValue(http.block(TagType::kHttp).entries, "content-type"), "audio/mpeg");
    EXPECT_EQ(tags::headerValue(http.block(TagType::kHttp).entries, "content"), "");
    EXPECT_EQ(tags::streamTitle(http), "");
}
