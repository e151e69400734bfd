/*
 * Checks the texts shown when an item cannot be opened, and the extension test that decides
 * whether a path goes to the video player. File failures name only the last path part. URL
 * failures keep the address, shortened when long, and add the numeric code.
 */
#include "engine/media_open.h"

#include "audio/audio.h"
#include "platform/localization.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

// The same error code can read differently here than in the URL box. A timeout falls back to
// "Unknown error." for a file, while a URL gets a connection text.
TEST(OpenFailureTexts, FileBoxNamesOnlyTheFileAndTheReason) {
    i18n::setLanguage("en");
    const struct { int code; const char* reason; } cases[] = {
        {audio::kErrMem, "Out of memory."},
        {audio::kErrFileOpen, "Could not open the file."},
        {audio::kErrFormat, "Unsupported sample format."},
        {audio::kErrFileForm, "Unsupported file format."},
        {audio::kErrCodec, "Required codec is not available."},
        {audio::kErrTimeout, "Unknown error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cannotPlayFileText("/home/u/Music/a song.mp3", c.code),
                  std::string("Cannot play file:\na song.mp3\n\n") + c.reason);
}

// The 150-character tail shows the cut: the first 100 characters are kept and "..." is added, so
// the 101st character never appears. Code 999 is not known, so it gets the general stream text.
TEST(OpenFailureTexts, UrlBoxCutsLongUrlsAndShowsTheCode) {
    i18n::setLanguage("en");
    EXPECT_EQ(cannotPlayUrlText("http://x/y", audio::kErrTimeout),
              "Cannot play URL:\nhttp://x/y\n\nError: Connection timed out. (code 40)");
    const std::string longUrl = "http://example.org/" + std::string(150, 'a');
    const std::string text = cannotPlayUrlText(longUrl, audio::kErrFileOpen);
    EXPECT_NE(text.find(longUrl.substr(0, 100) + "...\n"), std::string::npos);
    EXPECT_EQ(text.find(longUrl.substr(0, 101)), std::string::npos);
    EXPECT_NE(text.find("Could not connect to URL. (code 2)"), std::string::npos);
    EXPECT_NE(cannotPlayUrlText("http://x", 999).find("Could not open stream. (code 999)"), std::string::npos);
}

// The check ignores case, as "MOVIE.MKV" shows, and a name without a dot is never video.
TEST(OpenFailureTexts, VideoExtensionsGoToTheVideoPlayer) {
    EXPECT_TRUE(isVideoPlayerExtension("/v/MOVIE.MKV"));
    EXPECT_TRUE(isVideoPlayerExtension("clip.m2ts"));
    EXPECT_FALSE(isVideoPlayerExtension("book.mp4"));  // audio books in MP4 play as audio
    EXPECT_FALSE(isVideoPlayerExtension("song.flac"));
    EXPECT_FALSE(isVideoPlayerExtension("noextension"));
}

}  // namespace
