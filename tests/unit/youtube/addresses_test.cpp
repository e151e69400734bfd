/*
 * Checks how typed text becomes a YouTube address. parseYouTubeAddress gives a kind and an id for
 * watch, short, playlist and channel forms, dropping queries and fragments. Any id that fails the
 * character check yields kNone and an empty id. Also checks the id length limit, the removal of
 * shell-sensitive characters from arguments, and the watch URL built from an id.
 */
#include "youtube/addresses.h"

#include <gtest/gtest.h>

namespace {

using youtube::AddressKind;

TEST(YouTubeAddresses, TypedTextsGiveTheirKindAndId) {
    struct Case {
        const char* text;
        AddressKind kind;
        const char* id;
    };
    // When a watch URL also carries list=, the playlist wins. Ids with dots, slashes or ';' are
    // refused.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", AddressKind::kVideo, "dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", AddressKind::kVideo, "dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?si=abc", AddressKind::kVideo, "dQw4w9WgXcQ"},
        {"youtu.be/abc#frag", AddressKind::kVideo, "abc"},
        {"https://www.youtube.com/watch?v=abc&list=PLx_y-1", AddressKind::kPlaylist, "PLx_y-1"},
        {"https://www.youtube.com/playlist?list=PL123#top", AddressKind::kPlaylist, "PL123"},
        {"https://www.youtube.com/channel/UC42/videos", AddressKind::kChannel, "UC42"},
        {"https://www.youtube.com/@someone?x=1", AddressKind::kChannel, "someone"},
        // Ids that could leave a folder or carry an option are no address.
        {"https://www.youtube.com/watch?v=../../etc", AddressKind::kNone, ""},
        {"https://www.youtube.com/watch?v=", AddressKind::kNone, ""},
        {"https://www.youtube.com/playlist?list=a;rm", AddressKind::kNone, ""},
        {"https://www.youtube.com/", AddressKind::kNone, ""},
        {"cats and dogs", AddressKind::kNone, ""},
    };
    for (const Case& c : cases) {
        const youtube::ParsedAddress p = youtube::parseYouTubeAddress(c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
        EXPECT_EQ(p.id, c.id) << c.text;
    }
    // An address is found inside other text, but the uppercase host is not recognised.
    EXPECT_TRUE(youtube::looksLikeYouTubeAddress("see youtu.be/x"));
    EXPECT_FALSE(youtube::looksLikeYouTubeAddress("YOUTUBE.COM/watch?v=x"));
}

TEST(YouTubeAddresses, IdsAndArgumentsAreCleaned) {
    EXPECT_TRUE(youtube::isValidVideoId("aZ09_-"));
    // 64 characters are accepted and 65 are refused, so 64 is the longest valid id.
    EXPECT_TRUE(youtube::isValidVideoId(std::string(64, 'a')));
    for (const char* bad : {"", "../x", "a b", "a/b", "a\nb", "\xC3\xA9"}) EXPECT_FALSE(youtube::isValidVideoId(bad)) << bad;
    EXPECT_FALSE(youtube::isValidVideoId(std::string(65, 'a')));
    // Removes " % & < > ^ | but keeps ';', '$' and parentheses.
    EXPECT_EQ(youtube::sanitizeArgument("a\"b%c&d<e>f^g|h;$(x)"), "abcdefgh;$(x)");
    EXPECT_EQ(youtube::watchUrl("abc"), "https://www.youtube.com/watch?v=abc");
}

}  // namespace
