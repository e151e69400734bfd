/*
 * Hands id3v2Text and id3v2Chapters ID3v2 tags built byte by byte, both well-formed and broken,
 * and checks the decoded text or chapter list. The text cases cover encodings, versions 2.2 to
 * 2.4, comments, genres, unsynchronisation, extended headers and frame flags. The size cases check
 * that a wrong tag, frame or sub-frame size still yields the frames before the damage. Each
 * failure the cases show comes back as an empty string or a shorter chapter list.
 */
#include <gtest/gtest.h>

#include "chapter_printer.h"
#include "engine/tags/id3v2.h"
#include "id3_builder.h"

using namespace id3test;
using tags::Chapter;

namespace {

// A byte order mark, "Hi" in little-endian UTF-16 and a two-byte terminator: 8 bytes. The length
// is given explicitly because the embedded NULs would otherwise end the string.
const std::string kUtf16LeHello("\xFF\xFEH\0i\0\0\0", 8);
// The same text in big-endian order with no terminator, 6 bytes.
const std::string kUtf16BeHello("\xFE\xFF\0H\0i", 6);

}  // namespace

TEST(Id3v2Text, FramesEncodingsAndVersions) {
    struct Case {
        const char* name;
        std::string block;
        const char* frameId;
        std::string expected;
    };
    // Shared by several cases as a frame that follows or precedes the frame under test.
    const std::string title3 = frame(3, "TIT2", text(0, "Song"));
    // With encoding 0, bytes that are not valid UTF-8 are read as cp1252 and returned as UTF-8,
    // while valid UTF-8 passes unchanged. A v2.2 tag answers four-character ids through their
    // three-character forms (TPE1 finds TP1), and an id without a short form (TDRC) gives "". A
    // COMM frame skips its 3-byte language and its description up to the terminator. TCON numbers,
    // bare or in parentheses, become genre names unless refined text follows. After a run of zero
    // padding no later frame is found.
    const Case cases[] = {
        {"v2.3 latin-1", tag(3, frame(3, "TPE1", text(0, "Band")) + title3), "TIT2", "Song"},
        {"latin-1 high bytes as cp1252", tag(3, frame(3, "TIT2", text(0, "Caf\xE9 \x80"))), "TIT2",
         "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"utf-8 in encoding 0 kept", tag(3, frame(3, "TIT2", text(0, "Caf\xC3\xA9"))), "TIT2", "Caf\xC3\xA9"},
        {"utf-16 with le bom", tag(3, frame(3, "TIT2", text(1, kUtf16LeHello))), "TIT2", "Hi"},
        {"utf-16 with be bom", tag(3, frame(3, "TIT2", text(1, kUtf16BeHello))), "TIT2", "Hi"},
        {"utf-16 be", tag(4, frame(4, "TIT2", text(2, std::string("\0O\0k", 4)))), "TIT2", "Ok"},
        {"utf-8 with trailing nul", tag(4, frame(4, "TIT2", text(3, std::string("\xC3\xA9t\xC3\xA9\0\0", 7)))),
         "TIT2", "\xC3\xA9t\xC3\xA9"},
        {"unknown encoding", tag(4, frame(4, "TIT2", text(9, "x"))), "TIT2", ""},
        {"empty payload", tag(4, frame(4, "TIT2", "") + title3), "TIT2", ""},
        {"first frame wins", tag(3, title3 + frame(3, "TIT2", text(0, "Other"))), "TIT2", "Song"},
        {"v2.2 short ids", tag(2, frame(2, "TT2", text(0, "Old")) + frame(2, "TP1", text(0, "Him"))),
         "TPE1", "Him"},
        {"v2.2 frame without short id", tag(2, frame(2, "TT2", text(0, "Old"))), "TDRC", ""},
        {"comment with description",
         tag(3, frame(3, "COMM", text(0, std::string("engdesc\0Nice one", 16)))), "COMM", "Nice one"},
        {"utf-16 comment",
         tag(3, frame(3, "COMM", text(1, std::string("eng\xFF\xFE" "d\0\0\0\xFF\xFEO\0k\0", 15)))), "COMM", "Ok"},
        {"comment without terminator", tag(3, frame(3, "COMM", text(0, "engdesc"))), "COMM", ""},
        {"comment too short", tag(3, frame(3, "COMM", std::string("\0en", 3))), "COMM", ""},
        {"numeric genre", tag(3, frame(3, "TCON", text(0, "(17)"))), "TCON", "Rock"},
        {"plain number genre", tag(4, frame(4, "TCON", text(0, "8"))), "TCON", "Jazz"},
        {"refined genre", tag(3, frame(3, "TCON", text(0, "(17)Indie"))), "TCON", "Indie"},
        {"named genre", tag(3, frame(3, "TCON", text(0, "Trip (UK)"))), "TCON", "Trip (UK)"},
        {"unknown number genre", tag(3, frame(3, "TCON", text(0, "(200)"))), "TCON", ""},
        {"padding ends frames", tag(3, title3 + std::string(20, '\0') + frame(3, "TPE1", text(0, "X"))),
         "TPE1", ""},
        {"not id3", "ID4" + tag(3, title3).substr(3), "TIT2", ""},
        {"unknown version", tag(5, title3), "TIT2", ""},
        {"v2.2 compression flag", tag(2, frame(2, "TT2", text(0, "Old")), 0x40), "TIT2", ""},
        {"empty block", "", "TIT2", ""},
        {"header only", "ID3\x03", "TIT2", ""},
    };
    // Each case's name is printed with a failure so the broken case can be identified.
    for (const Case& c : cases) EXPECT_EQ(tags::id3v2Text(c.block, c.frameId), c.expected) << c.name;
}

TEST(Id3v2Text, Unsynchronisation) {
    // v2.3: the whole tag is unsynchronised; frame sizes count the resynchronised bytes.
    const std::string body3 = frame(3, "TIT2", text(0, "A\xFF" "B"));
    // Builds the unsynchronised form by inserting a zero after every 0xFF byte; header flag 0x80
    // announces it, and the reader must remove those zeros before using the frame size.
    std::string unsynced;
    for (char c : body3) {
        unsynced += c;
        if (static_cast<unsigned char>(c) == 0xFF) unsynced += '\0';
    }
    // The 0xFF byte, read as encoding 0, comes back as its two-byte UTF-8 form.
    EXPECT_EQ(tags::id3v2Text(tag(3, unsynced, 0x80), "TIT2"), "A\xC3\xBF" "B");

    // v2.4: per frame, with a data length indicator before the data.
    const std::string data = text(0, std::string("C\xFF\0D", 4));
    // Format flags 0x03 select per-frame unsynchronisation and a data length indicator. The 5
    // stored bytes (encoding, C, FF, 0, D) resynchronise to 4, which matches the syncsafe length
    // of 4 placed in front.
    const std::string payload = syncsafe(4) + data;
    EXPECT_EQ(tags::id3v2Text(tag(4, frame(4, "TIT2", payload, 0x03)), "TIT2"), "C\xC3\xBF" "D");
}

TEST(Id3v2Text, FlagsAndExtendedHeaders) {
    const std::string title3 = frame(3, "TIT2", text(0, "Song"));
    const std::string title4 = frame(4, "TIT2", text(0, "Song"));
    // v2.3 extended header: its size does not count its own 4 bytes.
    EXPECT_EQ(tags::id3v2Text(tag(3, bigEndian(6, 4) + std::string(6, '\0') + title3, 0x40), "TIT2"), "Song");
    // v2.4 extended header: syncsafe size including itself.
    EXPECT_EQ(tags::id3v2Text(tag(4, syncsafe(6) + std::string("\x01\x00", 2) + title4, 0x40), "TIT2"), "Song");
    // An extended header claiming more than the tag holds leaves nothing to read.
    EXPECT_EQ(tags::id3v2Text(tag(4, syncsafe(999) + std::string("\x01\x00", 2) + title4, 0x40), "TIT2"), "");
    // Only 2 bytes follow the flag, too few even for the size field, so nothing is read.
    EXPECT_EQ(tags::id3v2Text(tag(3, std::string("\0\0", 2), 0x40), "TIT2"), "");
    // Grouping byte removed; compressed and encrypted frames skipped in favour of later ones.
    EXPECT_EQ(tags::id3v2Text(tag(4, frame(4, "TIT2", "\x07" + text(0, "Grouped"), 0x40)), "TIT2"), "Grouped");
    // The builder writes format flags into the second flag byte; in v2.3, 0x20 there is grouping,
    // so the leading 0x07 byte is dropped as well.
    EXPECT_EQ(tags::id3v2Text(tag(3, frame(3, "TIT2", "\x07" + text(0, "G3"), 0x20)), "TIT2"), "G3");
    // 0x08 in v2.4 and 0x80 in v2.3 are the compression bits, so "zzzz" is never decoded and the
    // plain title that follows is returned.
    EXPECT_EQ(tags::id3v2Text(tag(4, frame(4, "TIT2", "zzzz", 0x08) + title4), "TIT2"), "Song");
    EXPECT_EQ(tags::id3v2Text(tag(3, frame(3, "TIT2", "zzzz", 0x80) + title3), "TIT2"), "Song");
}

TEST(Id3v2Text, LyingSizesNeverReadPastTheBlock) {
    const std::string title = frame(4, "TIT2", text(0, "Song"));
    const std::string artist = frame(4, "TPE1", text(0, "Band"));
    struct Case {
        const char* name;
        std::string block;
        const char* title;
        const char* artist;
    };
    std::string bigFrame = frame(4, "TPE1", text(0, "Band"));
    // Bytes 4 to 7 are the frame's size field; a syncsafe 100000 there reaches far past the tag.
    bigFrame.replace(4, 4, syncsafe(100000));
    // The 12 in the second case is the 10-byte header of the artist frame plus 2 of its 5 payload
    // bytes, and the 5 in the last case stops halfway through that header. A zero-sized first
    // frame ends the scan, so even the title after it is lost. A declared size of exactly
    // title.size() holds only the title.
    const Case cases[] = {
        {"tag size past the end of the file", tag(4, title + artist, 0, 1 << 27), "Song", "Band"},
        {"block cut inside a frame", tag(4, title + artist).substr(0, 10 + title.size() + 12), "Song", ""},
        {"frame size past the tag", tag(4, title + bigFrame), "Song", ""},
        {"zero frame size ends the scan", tag(4, frame(4, "TXXX", "") + title), "", ""},
        {"tag size smaller than its frames", tag(4, title + artist, 0, title.size()), "Song", ""},
        {"cut inside the frame header", tag(4, title + artist).substr(0, 10 + title.size() + 5), "Song", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tags::id3v2Text(c.block, "TIT2"), c.title) << c.name;
        EXPECT_EQ(tags::id3v2Text(c.block, "TPE1"), c.artist) << c.name;
    }
}

// Chapters come out sorted by start time, with milliseconds divided by 1000 (125500 gives 125.5).
// A TIT2 frame outside any CHAP frame ("Book") is not a chapter.
TEST(Id3v2Chapters, ReadSortedAndNamed) {
    const std::string body =
        frame(4, "CHAP", chap("c2", 60000, frame(4, "TIT2", text(3, "Second")))) +
        frame(4, "CHAP", chap("c1", 0, frame(4, "TIT2", text(0, "First")))) +
        frame(4, "CHAP", chap("c3", 125500, frame(4, "TPE1", text(0, "x")))) +
        frame(4, "CHAP", chap("c4", 90000, frame(4, "TIT2", text(1, kUtf16LeHello)))) +
        frame(4, "TIT2", text(0, "Book"));
    // The chapter without a TIT2 sub-frame is named "Chapter 3" although it sorts fourth.
    EXPECT_EQ(tags::id3v2Chapters(tag(4, body)),
              (std::vector<Chapter>{{0.0, "First"}, {60.0, "Second"}, {90.0, "Hi"}, {125.5, "Chapter 3"}}));
    // The same in a version 2.3 tag.
    const std::string body3 = frame(3, "CHAP", chap("b", 2000, frame(3, "TIT2", text(0, "B")))) +
                              frame(3, "CHAP", chap("a", 1000, frame(3, "TIT2", text(0, "A"))));
    EXPECT_EQ(tags::id3v2Chapters(tag(3, body3)), (std::vector<Chapter>{{1.0, "A"}, {2.0, "B"}}));
}

TEST(Id3v2Chapters, BrokenChapFrames) {
    struct Case {
        const char* name;
        std::string chapPayload;
        std::vector<Chapter> expected;
    };
    std::string lyingSub = frame(4, "TIT2", text(0, "Lost"));
    lyingSub.replace(4, 4, syncsafe(5000));
    // A chapter needs an element id with its terminator and a full 4-byte start time; the end time
    // and the offsets may be missing. Any broken or empty title sub-frame keeps the chapter under
    // the default name "Chapter 1".
    const Case cases[] = {
        {"no element id terminator", "abcdef", {}},
        {"shorter than its header", std::string("e\0\0\0", 4), {}},
        {"start only", std::string("e\0", 2) + bigEndian(3000, 4), {{3.0, "Chapter 1"}}},
        {"times cut short", std::string("e\0", 2) + bigEndian(4000, 4) + "\x01\x02", {{4.0, "Chapter 1"}}},
        {"sub-frame size lies", chap("e", 5000, lyingSub), {{5.0, "Chapter 1"}}},
        {"one-byte title", chap("e", 6000, frame(4, "TIT2", "\x03")), {{6.0, "Chapter 1"}}},
        {"empty title text", chap("e", 7000, frame(4, "TIT2", std::string("\x03\0", 2))), {{7.0, "Chapter 1"}}},
        {"sub-frames cut inside a header", chap("e", 8000, std::string("TIT2\0\0", 6)), {{8.0, "Chapter 1"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tags::id3v2Chapters(tag(4, frame(4, "CHAP", c.chapPayload))), c.expected) << c.name;
    }
    // An empty block gives no chapters.
    EXPECT_TRUE(tags::id3v2Chapters("").empty());
}
