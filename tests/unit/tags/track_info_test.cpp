/*
 * Checks how `trackinfo` turns a `TrackFacts` snapshot (stream state, current item, formats,
 * length and raw or key-list tags) into spoken sentences and into caption/text pairs for the tag
 * window, and how command ids select an `Info` field. Each test builds facts with `fileFacts` and
 * then overrides single fields. Table-driven cases compare `speakText` or `viewContent` with the
 * expected English strings, set by `SetUp`. The French test switches the language inside its own
 * body.
 */
#include <gtest/gtest.h>

#include "engine/track_info/track_info.h"
#include "id3_builder.h"
#include "platform/localization.h"

using audio::TagType;
using trackinfo::Info;
using trackinfo::TrackFacts;

namespace {

// Builds a 128-byte ID3v1.1 block. Title and artist are space-padded to 30 bytes each, the album
// is 30 zero bytes, the year is "2001", and the comment is 28 zero bytes. A zero byte then marks
// v1.1, followed by track byte 3 and a genre byte.
std::string id3v1(const std::string& title, const std::string& artist) {
    std::string b = "TAG";
    std::string t = title, a = artist;
    t.resize(30, ' ');
    a.resize(30, ' ');
    // The zero album lets the Ogg ALBUM entry in `SpokenTexts` win. The "Padded Title" case shows
    // the trailing spaces are trimmed.
    b += t + a + std::string(30, '\0') + "2001" + std::string(28, '\0');
    b += '\0';
    b += static_cast<char>(3);
    b += static_cast<char>(13);
    return b;
}

// Output and tag stream differ on purpose: spoken format uses the output (44100 Hz, stereo), while
// the tag window uses `tagStream` (48000 Hz, Mono).
TrackFacts fileFacts() {
    TrackFacts f;
    f.hasStream = true;
    f.currentItem = "/music/Some Band/01 song.mp3";
    f.output = trackinfo::StreamFormat{44100, 2, 32};
    f.tagStream = trackinfo::StreamFormat{48000, 1, 32};
    return f;
}

class TrackInfoTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::setLanguage("en"); }
};

}  // namespace

TEST_F(TrackInfoTest, SpokenTexts) {
    TrackFacts tagged = fileFacts();
    tagged.tags.setRaw(TagType::kId3, id3v1("Padded Title", "Old Artist"));
    tagged.tags.setEntries(TagType::kOgg, {"ALBUM=Record", "DESCRIPTION=Liner notes", "TRACK=9"});
    // Speech truncates the bitrate, so 191.7 is spoken as "191 kbps". The tag window rounds
    // instead, so 127.6 shows as "128 kbps".
    tagged.bitrateKbps = 191.7;
    // 3660 s is spoken as "1 hours, 1 minutes, 0 seconds", keeping a zero seconds part once hours
    // appear.
    tagged.length = 61 * 60;

    TrackFacts bare = fileFacts();
    // 59.9 is truncated to "59 seconds", and with no minutes the minutes part is omitted.
    bare.length = 59.9;

    TrackFacts station = fileFacts();
    // The upper-case scheme is still taken as a URL, so the item is spoken with "URL:" and its
    // duration as "Live stream".
    station.currentItem = "HTTP://radio.example/stream";
    station.tags.setEntries(TagType::kIcy, {"icy-name:Radio One", "icy-br:96"});
    station.output = trackinfo::StreamFormat{22050, 6, 32};

    // A copy of the station whose StreamTitle meta tag takes precedence over the icy-name as
    // title.
    TrackFacts titled = station;
    titled.tags.setRaw(TagType::kMeta, "StreamTitle='Singer - Hit';");

    // `hasStream` stays false, so title and format say "Nothing playing"; the file name needs only
    // `currentItem`.
    TrackFacts nothing;
    nothing.currentItem = "/music/a.mp3";

    struct Case {
        const char* name;
        // A reference, valid because every facts object above outlives the `cases` array.
        const TrackFacts& facts;
        Info info;
        std::string spoken;
    };
    const Case cases[] = {
        {"title with id3v1 fallbacks", tagged, Info::kTitle, "Old Artist - Padded Title"},
        {"artist", tagged, Info::kArtist, "Artist: Old Artist"},
        {"album from a key list", tagged, Info::kAlbum, "Album: Record"},
        {"year from id3v1", tagged, Info::kYear, "Year: 2001"},
        {"track tag before id3v1.1", tagged, Info::kTrack, "Track: 9"},
        {"genre from id3v1", tagged, Info::kGenre, "Genre: Pop"},
        {"description as comment", tagged, Info::kComment, "Comment: Liner notes"},
        {"format with bitrate", tagged, Info::kFormat, "191 kbps, 44100 Hz, stereo"},
        {"61 minutes", tagged, Info::kDuration, "Duration: 1 hours, 1 minutes, 0 seconds"},
        {"file name", tagged, Info::kFileName, "Filename: 01 song.mp3"},
        {"no title", bare, Info::kTitle, "No title"},
        {"no artist", bare, Info::kArtist, "No artist"},
        {"no album", bare, Info::kAlbum, "No album"},
        {"no year", bare, Info::kYear, "No year"},
        {"no track", bare, Info::kTrack, "No track number"},
        {"no genre", bare, Info::kGenre, "No genre"},
        {"no comment", bare, Info::kComment, "No comment"},
        {"float samples without bitrate", bare, Info::kFormat, "32-bit, 44100 Hz, stereo"},
        {"seconds only", bare, Info::kDuration, "Duration: 59 seconds"},
        {"station name as title", station, Info::kTitle, "Radio One"},
        {"station as album", station, Info::kAlbum, "Station: Radio One"},
        {"icy bitrate", station, Info::kFormat, "96 kbps, 22050 Hz, multi-channel"},
        {"live stream", station, Info::kDuration, "Live stream"},
        {"url", station, Info::kFileName, "URL: HTTP://radio.example/stream"},
        {"stream title", titled, Info::kTitle, "Singer - Hit"},
        {"nothing playing", nothing, Info::kTitle, "Nothing playing"},
        {"nothing playing format", nothing, Info::kFormat, "Nothing playing"},
        {"file name needs only the item", nothing, Info::kFileName, "Filename: a.mp3"},
    };
    for (const Case& c : cases) EXPECT_EQ(trackinfo::speakText(c.info, c.facts), c.spoken) << c.name;

    TrackFacts minutes = bare;
    minutes.length = 125.4;
    EXPECT_EQ(trackinfo::speakText(Info::kDuration, minutes), "Duration: 2 minutes, 5 seconds");
    // Zero length reads as unknown. Resetting `output` while a stream exists gives "Cannot get
    // info" rather than "Nothing playing".
    minutes.length = 0;
    EXPECT_EQ(trackinfo::speakText(Info::kDuration, minutes), "Unknown duration");
    minutes.output.reset();
    EXPECT_EQ(trackinfo::speakText(Info::kFormat, minutes), "Cannot get info");
    TrackFacts noItem;
    EXPECT_EQ(trackinfo::speakText(Info::kFileName, noItem), "Nothing playing");
}

TEST_F(TrackInfoTest, TagWindowContents) {
    TrackFacts tagged = fileFacts();
    tagged.tags.setRaw(TagType::kId3, id3v1("Song", ""));
    tagged.bitrateKbps = 127.6;
    tagged.length = 3725;
    TrackFacts station = fileFacts();
    station.currentItem = "https://radio.example/a/b";
    station.tags.setEntries(TagType::kIcy, {"icy-name:Radio One"});
    // With no `length`, the stream's own 90 s shows as "1:30".
    station.ownLength = 90;

    struct Case {
        const char* name;
        const TrackFacts& facts;
        Info info;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"title", tagged, Info::kTitle, "Title", "Song"},
        {"artist fallback", tagged, Info::kArtist, "Artist", "No artist"},
        {"track fallback", station, Info::kTrack, "Track", "No track"},
        {"station without prefix", station, Info::kAlbum, "Album", "Radio One"},
        {"bitrate", tagged, Info::kFormat, "Bitrate", "128 kbps, 48000 Hz, Mono"},
        {"unknown bitrate", station, Info::kFormat, "Bitrate", "Unknown bitrate"},
        {"duration", tagged, Info::kDuration, "Duration", "1:02:05"},
        {"stream's own length", station, Info::kDuration, "Duration", "1:30"},
        {"file name", tagged, Info::kFileName, "Filename", "01 song.mp3"},
        {"whole url", station, Info::kFileName, "Filename", "https://radio.example/a/b"},
    };
    for (const Case& c : cases) {
        const auto content = trackinfo::viewContent(c.info, c.facts);
        ASSERT_TRUE(content) << c.name;
        EXPECT_EQ(content->caption, c.caption) << c.name;
        EXPECT_EQ(content->text, c.text) << c.name;
    }
    // Empty facts yield no content at all, while a stream without a length still yields "Unknown
    // duration".
    EXPECT_FALSE(trackinfo::viewContent(Info::kTitle, TrackFacts{}));
    EXPECT_EQ(trackinfo::viewContent(Info::kDuration, fileFacts())->text, "Unknown duration");
}

TEST_F(TrackInfoTest, FrenchTexts) {
    // `SetUp` resets to "en" before each fixture test, so this switch stays inside this test.
    i18n::setLanguage("fr");
    TrackFacts f = fileFacts();
    f.length = 10;
    EXPECT_EQ(trackinfo::speakText(Info::kDuration, f), "Durée : 10 secondes");
    EXPECT_EQ(trackinfo::speakText(Info::kArtist, f), "Pas d'artiste");
}

TEST(TrackInfoCommands, IdsMapToInformation) {
    EXPECT_EQ(trackinfo::infoForSpeakCommand(214), Info::kTitle);
    EXPECT_EQ(trackinfo::infoForSpeakCommand(261), Info::kTitle);
    EXPECT_EQ(trackinfo::infoForSpeakCommand(269), Info::kDuration);
    EXPECT_EQ(trackinfo::infoForSpeakCommand(260), Info::kFileName);
    // 270 is no speak id but is the first view id (next check), and 280 is past the view ids.
    EXPECT_EQ(trackinfo::infoForSpeakCommand(270), std::nullopt);
    EXPECT_EQ(trackinfo::infoForViewCommand(270), Info::kTitle);
    EXPECT_EQ(trackinfo::infoForViewCommand(277), Info::kFormat);
    EXPECT_EQ(trackinfo::infoForViewCommand(279), Info::kFileName);
    EXPECT_EQ(trackinfo::infoForViewCommand(280), std::nullopt);
}
