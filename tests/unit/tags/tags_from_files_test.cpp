// Tags and chapters of real files that ffmpeg writes, read through the audio layer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/audio.h"
#include "chapter_printer.h"
#include "playlist/tags/chapters.h"
#include "playlist/tags/id3v1.h"
#include "playlist/tags/stream_tags.h"
#include "playlist/tags/tag_lookup.h"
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
