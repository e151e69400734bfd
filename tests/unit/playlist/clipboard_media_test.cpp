/*
 * Tests turning clipboard contents into queue items: a file manager's URI list, plain text lines,
 * the choice between the two, and percent decoding.
 */
#include <gtest/gtest.h>

#include "playlist/clipboard_media.h"
#include "support/temp_dir.h"

using playlist::Items;
using testsupport::TempDir;

TEST(ClipboardMedia, CopiedFilesFromAFileManager) {
    TempDir dir;
    const std::string& d = dir.path();
    dir.write("a b.mp3", "");
    dir.write("film.mkv", "");
    dir.write("list.m3u", "");
    dir.write("notes.txt", "");
    dir.write("folder/x.ogg", "");
    dir.write("folder/y.mkv", "");
    // The list mixes a comment line, an encoded space, a "localhost" host, a playlist, a text
    // file, a folder, a missing file, another host and an https link. Only existing media files on
    // this machine survive, and the folder contributes x.ogg but not y.mkv.
    const std::string uris = "# copied\r\nfile://" + d + "/a%20b.mp3\r\nfile://localhost" + d +
                             "/film.mkv\r\nfile://" + d + "/list.m3u\r\nfile://" + d +
                             "/notes.txt\r\nfile://" + d + "/folder\r\nfile://" + d +
                             "/missing.mp3\r\nfile://otherhost" + d +
                             "/a%20b.mp3\r\nhttps://example.invalid/x.mp3\r\n";
    EXPECT_EQ(playlist::mediaFromUriList(uris),
              (Items{d + "/a b.mp3", d + "/film.mkv", d + "/folder/x.ogg"}));
}

TEST(ClipboardMedia, TextLines) {
    TempDir dir;
    const std::string& d = dir.path();
    dir.write("a.mp3", "");
    dir.write("film.mkv", "");
    dir.write("folder/x.ogg", "");
    const std::string text = " \thttps://host/stream \t\r\n\r\n" + d + "/film.mkv\n" + d +
                             "/a.mp3\n" + d + "/folder\nrtsp://cam/1\nmms://old/2\nHTTP://upper/3\n" +
                             d + "/missing.mp3\n";
    EXPECT_EQ(playlist::mediaFromText(text),
              (Items{"https://host/stream", d + "/a.mp3", d + "/folder/x.ogg", "rtsp://cam/1", "mms://old/2"}));
}

TEST(ClipboardMedia, FileListFirstThenText) {
    TempDir dir;
    dir.write("a.mp3", "");
    const std::string uri = "file://" + dir.path() + "/a.mp3";
    // The URI list wins when it yields items; when it yields none (the file is missing), the text
    // is used instead.
    EXPECT_EQ(playlist::mediaFromClipboardContent(uri, "http://x/"), Items{dir.path() + "/a.mp3"});
    EXPECT_EQ(playlist::mediaFromClipboardContent("file:///nothing/here.mp3", "http://x/"),
              Items{"http://x/"});
    EXPECT_TRUE(playlist::mediaFromClipboardContent("", "").empty());
}

TEST(ClipboardMedia, PercentDecoding) {
    // "%2f" in lower case decodes to '/'; malformed sequences such as "%zz" and a cut "%4" are
    // kept as written.
    EXPECT_EQ(playlist::percentDecode("a%20b%C3%A9%2f"), "a b\xC3\xA9/");
    EXPECT_EQ(playlist::percentDecode("bad%zz%4"), "bad%zz%4");
    // An encoded NUL never reaches the file system.
    EXPECT_TRUE(playlist::mediaFromUriList("file:///tmp%00/x.mp3").empty());
}
