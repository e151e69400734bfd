// Names of downloaded episodes: safe, inside the folder, within the file system's limit, and
// numbered when a batch repeats a title.
#include "podcasts/download_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace podcasts {
namespace {

// Each case pairs a title with the name sanitizeFileName must return. Slashes, colons, question
// marks, the other reserved characters, control bytes and an invalid UTF-8 byte each become one
// underscore, and trailing dots and spaces are trimmed. So "..." ends up empty, and "../../x"
// keeps its dots but loses its slashes.
TEST(DownloadNames, Sanitize) {
    const struct {
        std::string title;
        std::string name;
    } cases[] = {
        {"Part 1: Intro?", "Part 1_ Intro_"},
        {"a/b:c?", "a_b_c_"},
        {"../../x", ".._.._x"},
        {"...", ""},
        {"name. . ", "name"},
        {"tab\there\x7F\x01", "tab_here__"},
        {"c1 \xC2\x85 kept \xC2\xA0 nbsp", "c1 _ kept \xC2\xA0 nbsp"},
        {"\\*\"<>|", "______"},
        {"bad \xFF byte", "bad _ byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizeFileName(c.title), c.name) << c.title;
}

// urlExtension takes the extension of the last path segment after dropping the query and fragment,
// and keeps its case. It falls back to ".mp3" when there is none, when it is empty, too long or
// holds a space, or when the only dot sits in a directory name.
TEST(DownloadNames, Extension) {
    const struct {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://h/show.m4a?x=1", ".m4a"}, {"http://h/download?id=5", ".mp3"}, {"http://h/a.b/file", ".mp3"},
        {"http://h/a.MP3", ".MP3"},        {"http://h/x.verylongext", ".mp3"}, {"http://h/x.m p3", ".mp3"},
        {"http://h/x.", ".mp3"},           {"http://h/x.ogg#t=5", ".ogg"},     {"file.opus", ".opus"},
        {"http://h/x.mp3/../..", ".mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlExtension(c.url), c.extension) << c.url;
}

Episode episode(const std::string& title, const std::string& url) {
    Episode e;
    e.title = title;
    e.audioUrl = url;
    return e;
}

// Of the eight episodes, two are counted in skipped: the one with no audio URL, and "Old", whose
// path the callback reports as already present. That leaves six jobs in feed order.
TEST(DownloadNames, Plan) {
    const std::string longTitle(400, 'L');
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";  // 400 bytes
    const std::vector<Episode> episodes = {
        episode("Same", "http://h/1.mp3"), episode("Same", "http://h/2.mp3"), episode("Same", "http://h/3.mp3"),
        episode("No audio", ""),           episode("Old", "http://h/old.mp3"), episode("...", "http://h/dots.m4a"),
        episode(longTitle, "http://h/l.mp3"), episode(accented, "http://h/a.mp3"),
    };
    const std::string folder = "/d/";
    const DownloadPlan plan = planDownloads(episodes, folder, [](const std::string& p) { return p == "/d/Old.mp3"; });
    EXPECT_EQ(plan.skipped, 2);
    ASSERT_EQ(plan.jobs.size(), 6u);
    // A repeated title is numbered from its second use on, and each job keeps its own URL.
    EXPECT_EQ(plan.jobs[0].path, "/d/Same.mp3");
    EXPECT_EQ(plan.jobs[1].path, "/d/Same (2).mp3");
    EXPECT_EQ(plan.jobs[2].path, "/d/Same (3).mp3");
    EXPECT_EQ(plan.jobs[2].url, "http://h/3.mp3");
    // "..." sanitizes to an empty name, so the name "episode" is used with the extension taken
    // from the URL.
    EXPECT_EQ(plan.jobs[3].path, "/d/episode.m4a");
    // Every name, even one from a 400-byte title, must leave room for kPartSuffix within
    // kMaxFileNameBytes and stay directly inside the folder.
    for (const DownloadJob& j : plan.jobs) {
        const std::string name = j.path.substr(folder.size());
        EXPECT_LE(name.size() + kPartSuffix.size(), kMaxFileNameBytes) << name;
        EXPECT_TRUE(liesInside(j.path, folder)) << j.path;
    }
    // The accented title is built only from two-byte sequences, so an odd length means the cut
    // fell between the two bytes of one character.
    const std::string accentedName = plan.jobs[5].path.substr(folder.size());
    EXPECT_EQ(accentedName.size() % 2, 0u) << "an accent was cut in two";
}

// An empty base folder gives no folder, and a show name that sanitizes to nothing, such as "..",
// adds no subfolder. liesInside accepts only direct children of the folder, so a subfolder, a ".."
// entry or another folder all fail.
TEST(DownloadNames, Folders) {
    EXPECT_EQ(downloadFolder("", "Show"), "");
    EXPECT_EQ(downloadFolder("/music", ""), "/music/");
    EXPECT_EQ(downloadFolder("/music/", "My: Show?"), "/music/My_ Show_/");
    EXPECT_EQ(downloadFolder("/music", ".."), "/music/");
    EXPECT_TRUE(liesInside("/d/x.mp3", "/d/"));
    EXPECT_FALSE(liesInside("/d/sub/x.mp3", "/d/"));
    EXPECT_FALSE(liesInside("/d/..", "/d/"));
    EXPECT_FALSE(liesInside("/e/x.mp3", "/d/"));
}

}  // namespace
}  // namespace podcasts
