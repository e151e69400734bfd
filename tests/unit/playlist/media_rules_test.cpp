/*
 * Tests the pure rules of media handling: extensions and file names, media-type checks, choosing
 * the next, previous or a relative track, the open and save dialog filters, UTF-8 validation and
 * conversion from legacy and UTF-16 text.
 */
#include <gtest/gtest.h>

#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "playlist/media_types.h"
#include "playlist/navigation.h"
#include "playlist/open_filters.h"

using namespace playlist;

TEST(MediaTypes, ExtensionsAndNames) {
    struct Case {
        const char* path;
        const char* extension;
        bool audio, video, list;
    };
    // The extension runs from the last dot to the end, even when that dot is in a folder name, and
    // keeps its case. The type checks ignore case, and ".part" matches no type.
    const Case cases[] = {
        {"/m/a.MP3", ".MP3", true, false, false},
        {"/m/a.tar.flac", ".flac", true, false, false},
        {"/m/film.MkV", ".MkV", false, true, false},
        {"/m/list.M3U8", ".M3U8", false, false, true},
        {"/m/x.pls", ".pls", false, false, true},
        {"/m.d/noext", ".d/noext", false, false, false},  // a dot in a folder name counts
        {"/m/noext", "", false, false, false},
        {"/m/trailing.", ".", false, false, false},
        {"/m/a.mp3.part", ".part", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathtext::fileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(hasAudioExtension(c.path), c.audio) << c.path;
        EXPECT_EQ(hasVideoExtension(c.path), c.video) << c.path;
        EXPECT_EQ(isPlaylistFile(c.path), c.list) << c.path;
    }
    // Both '/' and '\\' separate path parts.
    EXPECT_EQ(pathtext::fileName("C:\\music\\a.mp3"), "a.mp3");
    EXPECT_EQ(pathtext::fileName("/m/b.mp3"), "b.mp3");
    EXPECT_EQ(pathtext::fileName("plain"), "plain");
    // `isUrl` ignores case for "FTP" but does not count rtsp as a URL.
    EXPECT_TRUE(pathtext::isUrl("FTP://x"));
    EXPECT_FALSE(pathtext::isUrl("rtsp://x"));
}

TEST(Navigation, NextPreviousAndTracks) {
    using Action = NextChoice::Action;
    struct Case {
        const char* name;
        int count, current;
        RepeatMode repeat;
        bool shuffle;
        Action action;
        int index;
    };
    // A current of -1 means no current item, so "next" starts at 0. Repeat-one replays the current
    // item even with shuffle on. Shuffle over a single item stops rather than drawing.
    const Case cases[] = {
        {"empty", 0, -1, RepeatMode::kAll, true, Action::kNothing, -1},
        {"plain next", 3, 0, RepeatMode::kOff, false, Action::kPlay, 1},
        {"after removing the current", 3, -1, RepeatMode::kOff, false, Action::kPlay, 0},
        {"end stops", 3, 2, RepeatMode::kOff, false, Action::kStop, -1},
        {"end wraps", 3, 2, RepeatMode::kAll, false, Action::kPlay, 0},
        {"repeat one", 3, 1, RepeatMode::kOne, true, Action::kPlay, 1},
        {"repeat one without current", 3, -1, RepeatMode::kOne, false, Action::kPlay, 0},
        {"shuffle one item", 1, 0, RepeatMode::kOff, true, Action::kStop, -1},
    };
    // Any draw in the table cases fails the test, proving these choices never consult the random
    // source.
    const RandomIndex never = [](int) -> int { ADD_FAILURE() << "no draw expected"; return 0; };
    for (const Case& c : cases) {
        const NextChoice n = chooseNext(c.count, c.current, c.repeat, c.shuffle, never);
        EXPECT_EQ(n.action, c.action) << c.name;
        EXPECT_EQ(n.index, c.index) << c.name;
    }
    // Shuffle draws again while the draw is the current item.
    int draws = 0;
    const int sequence[] = {2, 2, 0};
    // The draws 2 and 2 equal the current item and are rejected; the third draw, 0, is taken. The
    // bound passed is the item count.
    const NextChoice s = chooseNext(3, 2, RepeatMode::kOff, true, [&](int bound) {
        EXPECT_EQ(bound, 3);
        return sequence[draws++];
    });
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(draws, 3);
    // With two items and the current at 1, the default random source must always land on 0,
    // because a draw of the current item is repeated.
    for (int i = 0; i < 200; ++i) {
        const NextChoice r = chooseNext(2, 1, RepeatMode::kOff, true);
        ASSERT_EQ(r.index, 0);
    }

    // Previous stays on the first item, starts at 0 when there is no current, and gives -1 on an
    // empty list.
    EXPECT_EQ(choosePrevious(0, -1), -1);
    EXPECT_EQ(choosePrevious(3, 0), 0);
    EXPECT_EQ(choosePrevious(3, 2), 1);
    EXPECT_EQ(choosePrevious(3, -1), 0);
    // A jump past either end stops at the last or first item (8 + 5 gives 9, 1 - 5 gives 0), but
    // jumping forward from the last item gives -1.
    EXPECT_EQ(chooseByTracks(10, 2, 5), 7);
    EXPECT_EQ(chooseByTracks(10, 8, 5), 9);
    EXPECT_EQ(chooseByTracks(10, 1, -5), 0);
    EXPECT_EQ(chooseByTracks(10, 9, 5), -1);
    EXPECT_EQ(chooseByTracks(0, -1, 1), -1);
}

TEST(OpenFilters, QtForms) {
    const auto& open = openFileFilters();
    // Five open filters, the fourth for playlists and the fifth for all files.
    ASSERT_EQ(open.size(), 5u);
    EXPECT_EQ(qtNameFilter(open[3]), "Playlists (*.m3u *.m3u8 *.pls)");
    EXPECT_EQ(qtNameFilter(open[4]), "All Files (*.*)");
    EXPECT_EQ(qtNameFilter(savePlaylistFilters()[0]), "M3U Playlist (*.m3u)");
}

TEST(TextEncoding, Utf8ValidationAndLegacyText) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // Lone Latin-1 bytes, overlong forms, surrogates, code points past U+10FFFF, cut sequences and
    // five-byte forms are all invalid.
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true},
        {"\xE9", false},                  // Latin-1 e acute
        {"\xC0\xAF", false},              // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xE2\x82", false},              // cut short
        {"\xF8\x88\x80\x80\x80", false},  // five-byte form
    };
    for (const Case& c : cases) EXPECT_EQ(textenc::isValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(textenc::cp1252ToUtf8("\x80\x81\x9F\xFF"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xBF");
    EXPECT_EQ(textenc::latin1ToUtf8("\x80"), "\xC2\x80");
    // Text that is already valid UTF-8 comes back unchanged.
    EXPECT_EQ(textenc::legacyToUtf8("\xC3\xA9"), "\xC3\xA9");
    // A surrogate pair, a lone high surrogate, then the terminator.
    const std::string le("\x3C\xD8\xB5\xDF\x00\xD8\x41\x00\x00\x00\x42\x00", 12);
    // Little-endian, stopping at the NUL: the pair gives one four-byte character, and the lone
    // high surrogate becomes U+FFFD before "A".
    EXPECT_EQ(textenc::utf16ToUtf8(le, false), "\xF0\x9F\x8E\xB5\xEF\xBF\xBD" "A");
    // With the third argument false, decoding continues past the NUL, which is kept along with
    // "B".
    EXPECT_EQ(textenc::utf16ToUtf8(le, false, false), std::string("\xF0\x9F\x8E\xB5\xEF\xBF\xBD" "A\0B", 10));
    EXPECT_EQ(textenc::utf16ToUtf8(std::string("\x00\x41\x00", 3), true), "A");  // odd byte ignored
}
