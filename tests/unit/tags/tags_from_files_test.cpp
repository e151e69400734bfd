// Tags and chapters of real files that ffmpeg writes, read through the audio layer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/audio.h"
#include "chapter_printer.h"
#include "engine/tags/chapters.h"
#include "engine/tags/id3v1.h"
#include "engine/tags/stream_tags.h"
#include "engine/tags/tag_lookup.h"
#include "id3_builder.h"
#include "support/temp_dir.h"

using tags::Chapter;

namespace {

constexpr const char* kChapterMetadata =
    ";FFMETADATA1\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Opening\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=2500\ntitle=Second part\n";

// Vorbis-comment chapters, as audiobook tools write them into Ogg and FLAC files.
constexpr const char* kChapterComments =
    "-metadata CHAPTER001=00:00:00.000 -metadata CHAPTER001NAME=Opening "
    "-metadata CHAPTER002=00:00:01.500 -metadata CHAPTER002NAME='Second part'";

class TagsFromFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(audio::init(0, 44100)); }
    static void TearDownTestSuite() { audio::free(); }

    // Writes `name` with ffmpeg from 3 s of sine, the tags above, the given options and, with
    // `muxerChapters`, the chapters of kChapterMetadata.
    std::string make(const std::string& name, const std::string& options, bool muxerChapters = true) {
        const std::string meta = dir_.write("chapters.txt", kChapterMetadata);
        const std::string out = dir_.file(name);
        const std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i sine=frequency=440:duration=3 -i " +
                                meta + " -map 0:a -map_chapters " + (muxerChapters ? "1 " : "-1 ") +
                                "-metadata title='Song Title' -metadata artist='The Band' "
                                "-metadata album='Record' -metadata date=2004 -metadata track=7 "
                                "-metadata genre=Jazz -metadata comment='Fine recording' " +
                                options + " " + out;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }

    tags::TagSet read(const std::string& path) {
        const audio::Handle h = audio::streamCreateFile(path, audio::kDecode);
        EXPECT_NE(h, 0u) << path << " error " << audio::lastError();
        tags::TagSet set = tags::readTagSet(h);
        audio::streamFree(h);
        return set;
    }

    testsupport::TempDir dir_;
};

const std::vector<Chapter> kChapters{{0.0, "Opening"}, {1.5, "Second part"}};

}  // namespace

TEST_F(TagsFromFiles, EachFormatGivesItsTags) {
    struct Case {
        const char* file;
        const char* options;
        bool chapters;  // the format carries chapters
        bool comments = false;  // written as Vorbis comments rather than by the muxer
    };
    const Case cases[] = {
        {"id3v24.mp3", "-c:a libmp3lame -id3v2_version 4", true},
        {"id3v23.mp3", "-c:a libmp3lame -id3v2_version 3", true},
        {"vorbis.flac", "-c:a flac", true, true},
        {"vorbis.ogg", "-c:a libvorbis", true, true},
        {"opus.opus", "-c:a libopus", true, true},
        {"book.m4b", "-c:a aac -f mp4", true},
        {"tagged.m4a", "-c:a aac", true},
        {"matroska.mka", "-c:a flac", true},
        {"media.wma", "-c:a wmav2", false},
        {"riff.wav", "-c:a pcm_s16le", false},
        {"ape.wv", "-c:a wavpack", false},
    };
    for (const Case& c : cases) {
        const std::string options = std::string(c.options) + (c.comments ? std::string(" ") + kChapterComments : "");
        const tags::TagSet set = read(make(c.file, options, !c.comments));
        EXPECT_EQ(tags::tagValue(set, "TITLE"), "Song Title") << c.file;
        EXPECT_EQ(tags::tagValue(set, "ARTIST"), "The Band") << c.file;
        EXPECT_EQ(tags::tagValue(set, "ALBUM"), "Record") << c.file;
        EXPECT_EQ(tags::tagValue(set, "GENRE"), "Jazz") << c.file;
        if (c.chapters) {
            EXPECT_EQ(tags::chaptersFromTags(set), kChapters) << c.file;
        }
    }
}

TEST_F(TagsFromFiles, Id3v1Only) {
    // ffmpeg fills the ID3v1 fields only alongside an ID3v2 tag; cutting that tag off leaves an
    // MP3 whose only tag is the ID3v1 block at its end.
    const std::string both = make("both.mp3", "-c:a libmp3lame -id3v2_version 3 -write_id3v1 1", false);
    const std::string bytes = testsupport::readFile(both);
    ASSERT_GT(bytes.size(), 10u);
    ASSERT_EQ(bytes.substr(0, 3), "ID3");
    const std::size_t id3v2Size = 10 + ((std::size_t(bytes[6]) & 0x7F) << 21 | (std::size_t(bytes[7]) & 0x7F) << 14 |
                                        (std::size_t(bytes[8]) & 0x7F) << 7 | (std::size_t(bytes[9]) & 0x7F));
    const tags::TagSet set = read(dir_.write("v1.mp3", bytes.substr(id3v2Size)));
    EXPECT_FALSE(set.has(audio::TagType::kId3v2));
    ASSERT_TRUE(set.has(audio::TagType::kId3));
    const tags::Id3v1 v1 = tags::parseId3v1(set.block(audio::TagType::kId3).raw);
    EXPECT_EQ(v1.title, "Song Title");
    EXPECT_EQ(v1.artist, "The Band");
    EXPECT_EQ(v1.album, "Record");
    EXPECT_EQ(v1.year, "2004");
    EXPECT_EQ(v1.track, 7);
    EXPECT_EQ(v1.genre, "Jazz");
    EXPECT_EQ(v1.comment, "Fine recording");
}

namespace {

std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int k = 0; k < bytes; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

// A RIFF or AIFF chunk: id, size (little- or big-endian), data, padded to an even size.
std::string chunk(const std::string& id, const std::string& data, bool littleEndian = true) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return id + (littleEndian ? le(size, 4) : id3test::bigEndian(size, 4)) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

std::string id3Tag(const std::string& title, const std::string& album = {}) {
    std::string frames = id3test::frame(3, "TIT2", id3test::text(3, title));
    if (!album.empty()) frames += id3test::frame(3, "TALB", id3test::text(3, album));
    return id3test::tag(3, frames);
}

std::string infoList(const std::string& title) { return chunk("LIST", "INFO" + chunk("INAM", title + std::string(1, '\0'))); }

// A tenth of a second of silent 16-bit stereo at 44.1 kHz with the given chunks before its audio.
std::string wavFile(const std::string& chunks) {
    const std::string fmt = chunk("fmt ", le(1, 2) + le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2));
    const std::string body = "WAVE" + fmt + chunks + chunk("data", std::string(4410 * 4, '\0'));
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

std::string aiffFile(const std::string& chunks) {
    // 2 channels, 4410 frames of 16 bits at 44100 Hz (80-bit extended: 0x400E AC44 0000 0000 0000).
    const std::string comm = chunk("COMM", id3test::bigEndian(2, 2) + id3test::bigEndian(4410, 4) + id3test::bigEndian(16, 2) +
                                               std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0'), false);
    const std::string sound = chunk("SSND", std::string(8, '\0') + std::string(4410 * 4, '\0'), false);
    const std::string body = "AIFF" + comm + sound + chunks;
    return "FORM" + id3test::bigEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// An APEv2 tag with header and footer; a value with NULs holds several values.
std::string apeTag(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string body;
    for (const auto& [key, value] : items) body += le(static_cast<std::uint32_t>(value.size()), 4) + le(0, 4) + key + std::string(1, '\0') + value;
    const auto count = static_cast<std::uint32_t>(items.size());
    const auto size = static_cast<std::uint32_t>(body.size() + 32);
    auto frame = [&](std::uint32_t flags) { return "APETAGEX" + le(2000, 4) + le(size, 4) + le(count, 4) + le(flags, 4) + std::string(8, '\0'); };
    return frame(0xA0000000) + body + frame(0x80000000);
}

}  // namespace

// Chapters given in both time formats: FFmpeg makes the well-formed ones container chapters and
// leaves the others as comments; all of them count, numbered as the file numbers them.
TEST_F(TagsFromFiles, ChaptersInMixedTimeFormats) {
    const std::string comments =
        "-metadata CHAPTER001=00:00:00.000 -metadata CHAPTER001NAME=Intro -metadata CHAPTER002=0:05:30 "
        "-metadata CHAPTER003=soon -metadata CHAPTER004=00:10:00.500 -metadata CHAPTER004NAME='Part two'";
    const std::vector<Chapter> expected{{0.0, "Intro"}, {330.0, "Chapter 2"}, {600.5, "Part two"}};
    for (const char* file : {"mixed.flac", "mixed.ogg", "mixed.opus"}) {
        const std::string options = std::string(std::string(file).find(".flac") != std::string::npos ? "-c:a flac "
                                                : std::string(file).find(".ogg") != std::string::npos  ? "-c:a libvorbis "
                                                                                                       : "-c:a libopus ") +
                                    comments;
        EXPECT_EQ(tags::chaptersFromTags(read(make(file, options, false))), expected) << file;
    }
}

// Where a file carries several tags of one kind, or several kinds, the first of each kind is
// read, and the kinds are asked in their order: key lists (Vorbis, APE, RIFF INFO) before ID3v2.
TEST_F(TagsFromFiles, FirstTagOfEachKind) {
    // WAV: INFO first, then the first ID3 chunk for what INFO lacks; the second of each unread.
    const tags::TagSet wav = read(dir_.write(
        "tagged.wav", wavFile(infoList("Info title") + chunk("id3 ", id3Tag("Id3 title", "Id3 album")) +
                              chunk("id3 ", id3Tag("Second id3", "Second album")) + infoList("Second info"))));
    EXPECT_EQ(tags::tagValue(wav, "TITLE"), "Info title");
    EXPECT_EQ(tags::tagValue(wav, "ALBUM"), "Id3 album");

    // AIFF: its ID3 chunk (the first of two), after the audio.
    const tags::TagSet aiff = read(dir_.write(
        "tagged.aiff", aiffFile(chunk("ID3 ", id3Tag("Aiff title", "Aiff album"), false) + chunk("ID3 ", id3Tag("Second"), false))));
    EXPECT_EQ(tags::tagValue(aiff, "TITLE"), "Aiff title");
    EXPECT_EQ(tags::tagValue(aiff, "ALBUM"), "Aiff album");

    // MP3 with ID3v2 at its start and APE at its end (with or without an ID3v1 tag after it):
    // APE first, ID3v2 for the rest; of several values of one item the first.
    const std::string mp3 = testsupport::readFile(make("plain.mp3", "-c:a libmp3lame -id3v2_version 3", false));
    const std::string ape = apeTag({{"Title", "Ape title"}, {"Artist", std::string("One\0Two", 7)}, {"Cover Art (Front)", ""}});
    for (const std::string& tail : {ape, ape + "TAG" + std::string(125, '\0')}) {
        const tags::TagSet set = read(dir_.write("ape.mp3", mp3 + tail));
        EXPECT_EQ(tags::tagValue(set, "TITLE"), "Ape title");
        EXPECT_EQ(tags::tagValue(set, "ARTIST"), "One");
        EXPECT_EQ(tags::tagValue(set, "ALBUM"), "Record");
    }
}

// A Vorbis field given twice: the first entry, not both joined.
TEST_F(TagsFromFiles, RepeatedVorbisFieldGivesItsFirstEntry) {
    // ffmpeg writes one value per key: a second key of the same length is renamed in the file.
    std::string flac = testsupport::readFile(make("two.flac", "-c:a flac -metadata performer=First -metadata performex=Second", false));
    const std::size_t at = flac.find("performex=");
    ASSERT_NE(at, std::string::npos);
    flac[at + 8] = 'r';
    const tags::TagSet set = read(dir_.write("two.flac", flac));
    EXPECT_EQ(tags::tagValue(set, "PERFORMER"), "First");
    const auto& entries = set.block(audio::TagType::kOgg).entries;
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "performer=Second"), 1);
}
