/*
 * Tests the release reader. isNewerVersion compares version strings. firstObject and stringValue
 * pull pieces out of JSON text. commitInNotes and versionInNotes scan release notes. readReleases
 * combines them into an UpdateCheckResult and picks the Linux download that fits the running
 * build. The releases helper builds the answer text, so each case varies only the tag, notes and
 * asset names. Error cases check which ReadError each kind of answer maps to.
 */
#include "update/release_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using update::Build;
using update::ReadError;
using update::UpdateCheckResult;

// A releases answer as the API gives it: an array of releases, the first the latest.
std::string releases(const std::string& tag, const std::string& body, const std::vector<std::string>& assets) {
    std::string list;
    for (const std::string& name : assets) {
        if (!list.empty()) list += ",";
        list += R"({"url":"x","name":")" + name + R"(","browser_download_url":"https://dl/)" + name + R"("})";
    }
    // The body is pasted in unescaped, so test notes must hold no quote or backslash. A second,
    // older release "v0.1" follows to show that only the first element is read.
    return R"([{"tag_name":")" + tag + R"(","name":"r","body":")" + body + R"(","assets":[)" + list +
           R"(]},{"tag_name":"v0.1","body":"","assets":[]}])";
}

TEST(ReleaseVersions, CompareNumberByNumberAsDigitStrings) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // The expectations pin down the rules. A leading v or V is skipped, and leading zeros do not
    // count ("007.1" beats "7.0", "7" equals "007"). A missing part equals zero ("2.5" vs "2.5.0"
    // is false both ways). Trailing letters are dropped ("1.2beta" equals "1.2"). Digit runs
    // longer than 64 bits still compare by length and then digits. A string without a number loses
    // to any version.
    const Case cases[] = {
        {"2.10", "2.5", true},
        {"2.5", "2.10", false},
        {"2.5", "2.5.0", false},
        {"2.5.0", "2.5", false},
        {"2.5.1", "2.5", true},
        {"v2.6", "2.5", true},
        {"V3", "2.9.9", true},
        {"007.1", "7.0", true},
        {"7", "007", false},
        {"99999999999999999999.1", "99999999999999999999.0", true},
        {"100000000000000000000", "99999999999999999999", true},
        {"99999999999999999999", "100000000000000000000", false},
        {"1.2beta", "1.1", true},
        {"1.2beta", "1.2", false},
        {"abc", "0.1", false},
        {"0.1", "abc", true},
        {"", "", false},
        {"../../x", "1.0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(update::isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(ReleaseScanners, FindTheFirstObjectAndStringValues) {
    // firstObject returns the first object inside the first array: the object before the '[' is
    // passed over, an unclosed one gives "", and a lone object with no array, such as an error
    // answer, gives "".
    EXPECT_EQ(update::firstObject(R"(x{"a":1}[{"b":{"c":2}},{"d":3}])"), R"({"b":{"c":2}})");
    EXPECT_EQ(update::firstObject(R"([{"b":{"c":2})"), "");
    EXPECT_EQ(update::firstObject(R"({"message":"API rate limit exceeded"})"), "");
    // stringValue returns the raw text between the quotes, with escapes kept as written. It allows
    // spaces around the colon and gives "" for an unterminated value or a missing key.
    EXPECT_EQ(update::stringValue(R"({"body":"a \"q\" b","x":"y"})", "body"), R"(a \"q\" b)");
    EXPECT_EQ(update::stringValue(R"({"tag_name" : "v1.2"})", "tag_name"), "v1.2");
    EXPECT_EQ(update::stringValue(R"({"tag_name":"v1.2)", "tag_name"), "");
    EXPECT_EQ(update::stringValue(R"({"name":"x"})", "body"), "");
    // The first word after "commit" that is a run of hex digits is taken; "here;" and "zz" are
    // passed over.
    EXPECT_EQ(update::commitInNotes("no commit here; commit zz, then commit abc123f and commit 999"), "abc123f");
    // Only the bold "**Version:**" marker counts, and one followed by a non-version "x" is skipped
    // for the next.
    EXPECT_EQ(update::versionInNotes("**Version:** x **Version:** 2.0.1 rest"), "2.0.1");
    EXPECT_EQ(update::versionInNotes("Version: 2.0"), "");
}

TEST(ReleaseReading, VersionCommitAndWhetherAnUpdateIsOffered) {
    struct Case {
        const char* name;
        std::string tag;
        std::string notes;
        Build build;
        std::string version;
        std::string commit;
        bool offered;
    };
    // The version comes from "**Version:**" in the notes when present, otherwise from the tag
    // without its v. At an equal version, an update is offered only when the notes name a commit
    // that does not begin with the build's. Here "abcdef0123" counts as build "abcdef0", but
    // "1234567890" does not.
    const Case cases[] = {
        {"the notes' version wins over the tag", "v1.5", "**Version:** 2.0", {"1.9", "abcdef0"}, "2.0", "", true},
        {"the tag without a v", "v1.30", "Fixes", {"1.4", "abcdef0"}, "1.30", "", true},
        {"older than the build", "v1.0", "", {"1.4", "abcdef0"}, "1.0", "", false},
        {"same version, another commit", "v1.4", "Built from commit 1234567890", {"1.4", "abcdef0"}, "1.4", "1234567890", true},
        {"same version, this commit", "v1.4", "Built from commit abcdef0123", {"1.4", "abcdef0"}, "1.4", "abcdef0123", false},
        {"same version, no commit line", "v1.4", "Fixes", {"1.4", "abcdef0"}, "1.4", "", false},
        {"a hostile tag is only text", "../../x", "", {"1.4", "abcdef0"}, "../../x", "", false},
        {"huge numbers", "99999999999999999999.1", "", {"99999999999999999999.0", ""}, "99999999999999999999.1", "", true},
    };
    for (const Case& c : cases) {
        UpdateCheckResult r;
        // A single Linux asset is always present, so asset choice never turns a case into
        // kNoDownload.
        ASSERT_EQ(update::readReleases(releases(c.tag, c.notes, {"App-linux-x86_64.tar.gz"}), c.build, r), ReadError::kNone) << c.name;
        EXPECT_EQ(r.latestVersion, c.version) << c.name;
        EXPECT_EQ(r.latestCommit, c.commit) << c.name;
        EXPECT_EQ(r.updateAvailable, c.offered) << c.name;
        // Notes are handed back verbatim, whatever was extracted from them.
        EXPECT_EQ(r.releaseNotes, c.notes) << c.name;
    }
}

TEST(ReleaseReading, TheLinuxDownloadForThisCopy) {
    struct Case {
        const char* name;
        std::vector<std::string> assets;
        bool appImage;  // running as an AppImage
        std::string chosen;
    };
    const std::vector<std::string> all = {"App-win64.zip", "App-Setup.exe", "App-macos.tar.gz", "App-aarch64.AppImage",
                                          "App-linux-x86_64.tar.gz", "App-x86_64.AppImage", "App.tar.gz", "SHA256SUMS"};
    // Expected choices: a portable copy prefers the linux .tar.gz, and an AppImage copy the x86_64
    // AppImage. Either kind falls back to the other when its own is missing. aarch64 and arm64
    // files are never taken, and an unlabelled .tar.gz is the last resort. Among linux archives,
    // the later one listed wins.
    const Case cases[] = {
        {"a portable copy takes the archive", all, false, "App-linux-x86_64.tar.gz"},
        {"an AppImage takes the AppImage", all, true, "App-x86_64.AppImage"},
        {"only an AppImage", {"App-x86_64.AppImage", "App-win64.zip"}, false, "App-x86_64.AppImage"},
        {"an archive without linux is the fallback", {"App.tar.gz", "App-win64.zip", "Other.tar.xz"}, false, "App.tar.gz"},
        {"an AppImage copy without an AppImage takes the archive", {"App-linux-x86_64.tar.xz"}, true, "App-linux-x86_64.tar.xz"},
        {"a later linux archive replaces an earlier one", {"A-linux.tar.gz", "B-linux.tar.gz"}, false, "B-linux.tar.gz"},
        {"other machines only", {"App-win64.zip", "App-aarch64.AppImage", "App-darwin.tar.gz", "App-linux-arm64.tar.gz"}, false, ""},
        {"nothing", {}, false, ""},
    };
    for (const Case& c : cases) {
        UpdateCheckResult r;
        // The third Build field marks an AppImage copy; 9.0 against 1.0 keeps the version question
        // out of the way.
        const ReadError e = update::readReleases(releases("v9.0", "", c.assets), {"1.0", "", c.appImage}, r);
        // An empty expected choice means no matching asset, which must come back as kNoDownload.
        if (c.chosen.empty()) {
            EXPECT_EQ(e, ReadError::kNoDownload) << c.name;
            continue;
        }
        ASSERT_EQ(e, ReadError::kNone) << c.name;
        EXPECT_EQ(r.assetName, c.chosen) << c.name;
        EXPECT_EQ(r.downloadUrl, "https://dl/" + c.chosen) << c.name;
    }
    // sumsUrl comes from the SHA256SUMS asset, separately from whichever download is chosen.
    UpdateCheckResult r;
    update::readReleases(releases("v9.0", "", all), {"1.0", "", false}, r);
    EXPECT_EQ(r.sumsUrl, "https://dl/SHA256SUMS");
}

TEST(ReleaseReading, AnswersWithoutARelease) {
    struct Case {
        const char* name;
        std::string body;
        ReadError error;
    };
    // Only an empty body is kEmpty. Anything else without a complete first release is kNoRelease,
    // including an error object and an array cut inside its first element.
    const Case cases[] = {
        {"empty", "", ReadError::kEmpty},
        {"an empty object", "{}", ReadError::kNoRelease},
        {"no releases", "[]", ReadError::kNoRelease},
        {"rate limit", R"({"message":"API rate limit exceeded for 1.2.3.4.","documentation_url":"https://x"})", ReadError::kNoRelease},
        {"cut inside the first release", R"([{"tag_name":"v2.0","assets":[{"name":"a-linux.tar.gz")", ReadError::kNoRelease},
        {"not JSON", "<html>busy</html>", ReadError::kNoRelease},
    };
    for (const Case& c : cases) {
        UpdateCheckResult r;
        EXPECT_EQ(update::readReleases(c.body, {"1.0", ""}, r), c.error) << c.name;
    }
}

TEST(ReleaseReading, AMegabyteOfCommitTextIsRead) {
    // A 1 MiB run of the hex digit a must be read in full. It differs from build commit bbbbbbb,
    // so the update is offered at the same version.
    const std::string commit(1 << 20, 'a');
    UpdateCheckResult r;
    ASSERT_EQ(update::readReleases(releases("v1.0", "commit " + commit, {"x-linux.tar.gz"}), {"1.0", "bbbbbbb"}, r), ReadError::kNone);
    EXPECT_EQ(r.latestCommit.size(), commit.size());
    EXPECT_TRUE(r.updateAvailable);
}

}  // namespace
