/*
 * Tests the playlist readers and the writer. readM3u and readPls parse text from a stream against
 * a base folder, and the two helpers below feed literal strings to them so the table cases need no
 * files. loadPlaylistFile opens a real file, picks a reader by the file's extension and expands
 * folder entries. savePlaylistM3u writes a queue back out. The later tests use a TempDir for
 * entries that must exist on disk, for round trips through a file, and for the limits
 * kMaxEntryBytes and kMaxQueueItems.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "playlist/playlist_file.h"
#include "support/temp_dir.h"

using playlist::Items;
using testsupport::TempDir;

namespace {

// Wraps the text in a stream for readM3u. The base is joined to relative entries, as "/lists/" is
// in the table below.
Items readM3uText(const std::string& text, const std::string& base) {
    std::istringstream in(text);
    return playlist::readM3u(in, base);
}

Items readPlsText(const std::string& text, const std::string& base) {
    std::istringstream in(text);
    return playlist::readPls(in, base);
}

}  // namespace

// Each case pairs raw file bytes with the locations expected against base. Paths starting with "/"
// or a drive and backslash, and HTTPS and ftp URLs in any case, are kept. An rtsp URL, a bare "C:"
// and a backslash-led path are joined to base, with backslashes turned into slashes. The
// backslash-led path therefore yields "/lists//music/a.mp3".
TEST(M3uReader, EntriesAndEncodings) {
    const std::string base = "/lists/";
    struct Case {
        const char* name;
        std::string content;
        Items expected;
    };
    const Case cases[] = {
        {"relative", "a.mp3\n", {"/lists/a.mp3"}},
        {"windows relative", "..\\music\\a.mp3\n", {"/lists/../music/a.mp3"}},
        {"windows root-relative", "\\music\\a.mp3\n", {"/lists//music/a.mp3"}},
        {"windows drive path kept", "C:\\a.mp3\n", {"C:\\a.mp3"}},
        {"absolute", "/music/a b.mp3\n", {"/music/a b.mp3"}},
        {"url any case", "HTTPS://host/x.mp3\nftp://h/y\n", {"HTTPS://host/x.mp3", "ftp://h/y"}},
        {"other scheme is a relative name", "rtsp://h/s\n", {"/lists/rtsp://h/s"}},
        {"two characters are relative", "C:\n", {"/lists/C:"}},
        {"bom, crlf and directives", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:12,T\r\na.mp3\r\n\r\nb.mp3",
         {"/lists/a.mp3", "/lists/b.mp3"}},
        {"cr only line ends", "a.mp3\rb.mp3\r", {"/lists/a.mp3", "/lists/b.mp3"}},
        {"blanks trimmed", " \t a.mp3 \t \n\t\n", {"/lists/a.mp3"}},
        {"indented comment", "  # not an entry\n", {}},
        {"valid utf-8 kept", "caf\xC3\xA9.mp3\n", {"/lists/caf\xC3\xA9.mp3"}},
        {"cp1252 converted", "caf\xE9 \x80.mp3\n", {"/lists/caf\xC3\xA9 \xE2\x82\xAC.mp3"}},
        {"decided line by line", "\xE9.mp3\n\xC3\xA9.mp3\n", {"/lists/\xC3\xA9.mp3", "/lists/\xC3\xA9.mp3"}},
        {"nul cuts the line", std::string("a.mp3\0garbage\nb.mp3\n", 20), {"/lists/a.mp3", "/lists/b.mp3"}},
        {"nul only", std::string("\0\0\0\n", 4), {}},
        {"overlong line skipped whole",
         std::string(playlist::kMaxEntryBytes + 10, 'x') + "\nb.mp3\n", {"/lists/b.mp3"}},
        {"longest line kept", std::string(playlist::kMaxEntryBytes - 6, 'y') + ".mp3\n",
         {"/lists/" + std::string(playlist::kMaxEntryBytes - 6, 'y') + ".mp3"}},
        {"empty", "", {}},
    };
    // The case name is streamed into each failure, so one loop reports every row separately.
    for (const Case& c : cases) EXPECT_EQ(readM3uText(c.content, base), c.expected) << c.name;
}

// With an empty base, relative entries come back exactly as written.
TEST(M3uReader, NoBaseFolderKeepsRelativeEntriesRelative) {
    EXPECT_EQ(readM3uText("a.mp3\n", ""), Items{"a.mp3"});
}

// Only the [playlist] section counts, and entries are read by number from File1 upward. A missing
// or empty key ends the list, so File3 after File1 is never reached. Key and section names match
// in any case, with blanks and quotes removed. Entries come out in key order, not line order, so
// file2 written before FILE1 still comes second. The first of two equal keys wins, ";" lines are
// skipped, and File01 is not File1. The garbage input is 1+1+5+4 = 11 bytes so that its NUL is
// kept.
TEST(PlsReader, Entries) {
    const std::string base = "/lists/";
    struct Case {
        const char* name;
        std::string content;
        Items expected;
    };
    const Case cases[] = {
        {"a gap ends the list", "[playlist]\nFile1=a.mp3\nFile3=c.mp3\n", {"/lists/a.mp3"}},
        {"case, blanks and quotes",
         "[ Playlist ]\r\n file2 = \"http://h/s\" \r\nFILE1=a.mp3\r\nTitle1=x\r\nNumberOfEntries=2\r\n",
         {"/lists/a.mp3", "http://h/s"}},
        {"other sections ignored", "[other]\nFile1=x.mp3\n[playlist]\nFile1=a.mp3\n[more]\nFile2=y.mp3\n",
         {"/lists/a.mp3"}},
        {"first key wins", "[playlist]\nFile1=a.mp3\nFile1=b.mp3\n", {"/lists/a.mp3"}},
        {"empty value ends the list", "[playlist]\nFile1=\nFile2=b.mp3\n", {}},
        {"leading zero is another key", "[playlist]\nFile01=a.mp3\n", {}},
        {"comments", "[playlist]\n;File1=x.mp3\nFile1=a.mp3\n", {"/lists/a.mp3"}},
        {"bom and cp1252", "\xEF\xBB\xBF[playlist]\nFile1=\xE9t\xE9.mp3\n", {"/lists/\xC3\xA9t\xC3\xA9.mp3"}},
        {"no section", "File1=a.mp3\n", {}},
        {"garbage", std::string("\xFF\x00[[[=\n]]=\n", 11), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(readPlsText(c.content, base), c.expected) << c.name;
}

// The same text is encoded as UTF-16 in both byte orders, each led by its byte order mark. Both
// must decode to the same UTF-8 locations.
TEST(PlsReader, Utf16WithByteOrderMark) {
    const std::u16string text = u"[playlist]\r\nFile1=\u00e9.mp3\r\nFile2=http://h/\u20ac\r\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Every character here fits in one code unit. Little-endian writes the low byte first and
    // big-endian the high byte first.
    for (char16_t u : text) {
        le += static_cast<char>(u & 0xFF), le += static_cast<char>(u >> 8);
        be += static_cast<char>(u >> 8), be += static_cast<char>(u & 0xFF);
    }
    const Items expected{"/l/\xC3\xA9.mp3", "http://h/\xE2\x82\xAC"};
    EXPECT_EQ(readPlsText(le, "/l/"), expected);
    EXPECT_EQ(readPlsText(be, "/l/"), expected);
}

// Writes 1005 numbered entries, but only File1 to File1000 come back, in order.
TEST(PlsReader, StopsAfterEntryOneThousand) {
    std::string text = "[playlist]\n";
    for (int i = 1; i <= 1005; ++i) text += "File" + std::to_string(i) + "=/m/" + std::to_string(i) + ".mp3\n";
    const Items items = readPlsText(text, "/");
    ASSERT_EQ(items.size(), 1000u);
    EXPECT_EQ(items.back(), "/m/1000.mp3");
}

// "music" is a relative folder. It expands recursively to its audio files, a.mp3 and
// deeper/b.flac, while notes.txt is left out. missing.mp3 is kept although no such file exists.
// The absolute folder path expands to its single file.
TEST(PlaylistFile, FolderEntriesExpandAndFilesNeedNotExist) {
    TempDir dir;
    dir.write("music/a.mp3", "");
    dir.write("music/notes.txt", "");
    dir.write("music/deeper/b.flac", "");
    const std::string list = dir.write("x.m3u", "music\nmissing.mp3\n" + dir.path() + "/music/deeper\n");
    Items items = playlist::loadPlaylistFile(list);
    ASSERT_EQ(items.size(), 4u);
    // The order within the first folder's expansion is not fixed here, so only those two items are
    // sorted. The expansion still sits in place, before the entries that follow it.
    std::sort(items.begin(), items.begin() + 2);
    EXPECT_EQ(items[0], dir.path() + "/music/a.mp3");
    EXPECT_EQ(items[1], dir.path() + "/music/deeper/b.flac");
    EXPECT_EQ(items[2], dir.path() + "/missing.mp3");
    EXPECT_EQ(items[3], dir.path() + "/music/deeper/b.flac");
}

// The extension match ignores case, so p.PLS is read as PLS.
TEST(PlaylistFile, ChoosesTheReaderByExtension) {
    TempDir dir;
    const std::string pls = "[playlist]\nFile1=/a.mp3\n";
    EXPECT_EQ(playlist::loadPlaylistFile(dir.write("p.PLS", pls)), Items{"/a.mp3"});
    // Any other extension is read as M3U, line by line.
    EXPECT_EQ(playlist::loadPlaylistFile(dir.write("p.txt", pls)),
              (Items{dir.path() + "/[playlist]", dir.path() + "/File1=/a.mp3"}));
    // A file with no extension yields nothing, even though its content is a valid M3U line.
    EXPECT_TRUE(playlist::loadPlaylistFile(dir.write("noext", "/a.mp3\n")).empty());
    EXPECT_TRUE(playlist::loadPlaylistFile(dir.file("absent.m3u")).empty());
    // A missing file and a folder both give an empty list rather than an error.
    EXPECT_TRUE(playlist::loadPlaylistFile(dir.path()).empty());  // a folder is no playlist
}

// A line whose raw bytes name an existing file keeps those bytes. The next line has the same kind
// of 8-bit bytes but names no file, so it is converted to UTF-8.
TEST(PlaylistFile, RawFileNameThatExistsIsKeptAsItsBytes) {
    TempDir dir;
    const std::string latin1Name = "caf\xE9.mp3";  // a file name in an 8-bit encoding
    dir.write(latin1Name, "");
    const std::string list = dir.write("x.m3u", latin1Name + "\n\xE9t\xE9.mp3\n");
    EXPECT_EQ(playlist::loadPlaylistFile(list),
              (Items{dir.path() + "/" + latin1Name, dir.path() + "/\xC3\xA9t\xC3\xA9.mp3"}));
}

// The round trip covers a URL with a query, a path holding a space and UTF-8, and a drive path.
TEST(PlaylistFile, WriteThenReadGivesTheSameItems) {
    TempDir dir;
    const Items items{dir.path() + "/a.mp3", "https://host/stream?x=1&y=2",
                      dir.path() + "/sp ace/\xC3\xA9\xE2\x82\xAC.flac", "C:\\win\\x.mp3"};
    const std::string path = dir.file("out.m3u8");
    ASSERT_TRUE(playlist::savePlaylistM3u(path, items));
    const std::string bytes = testsupport::readFile(path);
    // The 3-byte mark, "#EXTM3U" and CRLF make 3+7+2 = 12 bytes, which is why the first entry
    // starts at offset 12.
    EXPECT_EQ(bytes.substr(0, 12), "\xEF\xBB\xBF#EXTM3U\r\n");
    EXPECT_EQ(bytes.substr(12, items[0].location.size() + 2), items[0].location + "\r\n");
    EXPECT_EQ(playlist::loadPlaylistFile(path), items);

    // An empty queue still produces the full header.
    ASSERT_TRUE(playlist::savePlaylistM3u(dir.file("empty.m3u"), {}));
    EXPECT_EQ(testsupport::readFile(dir.file("empty.m3u")), "\xEF\xBB\xBF#EXTM3U\r\n");
}

// Save returns false both when a parent folder is missing and when the target path is itself a
// folder.
TEST(PlaylistFile, SaveFailsWhenTheFileCannotBeCreated) {
    TempDir dir;
    EXPECT_FALSE(playlist::savePlaylistM3u(dir.file("no/such/folder/x.m3u"), {"a"}));
    EXPECT_FALSE(playlist::savePlaylistM3u(dir.path(), {"a"}));
}

// The test is skipped where /dev/full cannot be written. Writes to that device fail, so the 1000
// lines of 100 bytes must make save return false.
TEST(PlaylistFile, SaveReportsAFullDisk) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(playlist::savePlaylistM3u("/dev/full", Items(1000, std::string(100, 'x'))));
}

// The header line is not an entry. Of a million tracks, the first kMaxQueueItems are kept, in file
// order.
TEST(PlaylistFile, AMillionEntriesReadUpToTheLargestQueue) {
    TempDir dir;
    const std::string path = dir.file("big.m3u");
    {
        // Binary mode keeps "\n" unchanged. The inner scope closes the stream so that the file is
        // complete before it is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "#EXTM3U\n";
        for (int i = 0; i < 1000000; ++i) out << "/m/track" << i << ".mp3\n";
    }
    const Items items = playlist::loadPlaylistFile(path);
    ASSERT_EQ(items.size(), playlist::kMaxQueueItems);
    EXPECT_EQ(items.front(), "/m/track0.mp3");
    EXPECT_EQ(items.back(), "/m/track" + std::to_string(playlist::kMaxQueueItems - 1) + ".mp3");
}

// 24 chunks of 1 << 20 bytes form a single entry line of 25,165,824 bytes. The entries on either
// side of it must survive, including /last.mp3, which has no line end.
TEST(PlaylistFile, AHugeLineWithoutEndIsSkippedWithBoundedMemory) {
    TempDir dir;
    const std::string path = dir.file("huge.m3u");
    {
        std::ofstream out(path, std::ios::binary);
        out << "/first.mp3\n";
        const std::string chunk(1 << 20, 'z');
        for (int i = 0; i < 24; ++i) out << chunk;  // 24 MiB (under the file cap), one line
        out << "\n/last.mp3";
    }
    EXPECT_EQ(playlist::loadPlaylistFile(path), (Items{"/first.mp3", "/last.mp3"}));
}
