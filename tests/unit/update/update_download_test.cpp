/*
 * Runs downloadUpdate against a local release server and checks the outcome and that nothing
 * remains at downloadTarget(true) afterwards. Release points TMPDIR at its own temporary folder,
 * builds a small valid archive and a SHA256SUMS that lists it, and serves both by path from a map
 * that each case edits before downloading. Cases cover a verified download; transport, size,
 * checksum and content failures; cancellation; and a link at the target that belongs to another
 * user.
 */
#include "update/update_download.h"

#include "archive_maker.h"
#include "platform/checksums/checksums.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveEntry;
using testsupport::HttpAnswer;
using testsupport::TempDir;
using update::DownloadOutcome;

constexpr const char* kAsset = "Vireon-9.0-linux-x86_64.tar.gz";

// A release server: the archive, its SHA256SUMS and whatever a test changes in `answers`.
struct Release {
    TempDir tmp;  // TMPDIR: where the download goes
    std::string archive;
    // Declared before server, so the map the handler reads is built before the server starts and
    // destroyed after it stops.
    std::map<std::string, HttpAnswer> answers;
    testsupport::HttpTestServer server {[this](const std::string& path) {
        const auto it = answers.find(path);
        if (it != answers.end()) return it->second;
        HttpAnswer a;
        a.status = 404;
        a.body = "not found";
        return a;
    }};

    // TMPDIR is process-wide, so only one Release should exist at a time; the destructor unsets it
    // rather than restoring an earlier value.
    Release() {
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        TempDir scratch;
        const std::string path = scratch.file("a.tar.gz");
        EXPECT_TRUE(testsupport::writeTarGz(path, {{ArchiveEntry::Kind::kFile, "Vireon/vireon", "#!/bin/sh\n", 0755}}));
        archive = testsupport::readFile(path);
        answers["/" + std::string(kAsset)] = file(archive);
        // A second line for another file makes the download find the asset's line by its name.
        answers["/SHA256SUMS"] = file(sumLine(archive, kAsset) + sumLine("other", "Vireon_9.0_amd64.deb"));
    }
    ~Release() { ::unsetenv("TMPDIR"); }

    static HttpAnswer file(const std::string& body) {
        HttpAnswer a;
        a.contentType = "application/octet-stream";
        a.body = body;
        return a;
    }
    static std::string sumLine(const std::string& bytes, const std::string& name) {
        TempDir d;
        // The bytes are hashed through a temporary file, and the line is laid out as sha256sum
        // prints it: hash, two spaces, name.
        return checksums::sha256OfFile(d.write("f", bytes)) + "  " + name + "\n";
    }
    update::DownloadRequest request(const std::string& asset = kAsset) const {
        return {server.url("/" + asset), asset, server.url("/SHA256SUMS"), true};
    }
    DownloadOutcome download(const update::DownloadRequest& r) {
        update::DownloadProgress progress;
        std::string reason;
        return update::downloadUpdate(r, progress, reason);
    }
    // Reports whether anything, a file or a link, still exists at the download target.
    bool leftover() const { return fs::exists(update::downloadTarget(true)); }
};

TEST(UpdateDownload, AVerifiedArchiveIsLeftForThisUserAlone) {
    Release release;
    update::DownloadProgress progress;
    std::string reason;
    ASSERT_EQ(update::downloadUpdate(release.request(), progress, reason), DownloadOutcome::kVerified) << reason;
    const std::string target = update::downloadTarget(true);
    // The target is named per user id under TMPDIR with a .tar suffix; the file must hold the
    // archive's exact bytes with mode 0600.
    EXPECT_EQ(target, release.tmp.path() + "/vireon-update-" + std::to_string(::getuid()) + ".tar");
    EXPECT_EQ(testsupport::readFile(target), release.archive);
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(progress.receivedBytes, release.archive.size());
}

TEST(UpdateDownload, FailuresLeaveNothing) {
    struct Case {
        const char* name;
        std::function<void(Release&, update::DownloadRequest&)> change;
    };
    // Chains count 302 answers. For example, count 2 gives /hop0 -> /hop1 -> the asset. Six hops
    // must fail, while the five at the end succeed.
    auto redirects = [](Release& r, update::DownloadRequest& q, int count) {
        for (int i = 0; i < count; ++i) {
            HttpAnswer hop;
            hop.status = 302;
            hop.extraHeaders = {"Location: " + r.server.url(i + 1 < count ? "/hop" + std::to_string(i + 1) : "/" + std::string(kAsset))};
            r.answers["/hop" + std::to_string(i)] = hop;
        }
        q.url = r.server.url("/hop0");
    };
    const Case cases[] = {
        {"404", [](Release&, update::DownloadRequest& q) { q.url += "-gone"; }},
        {"six redirects", [&](Release& r, update::DownloadRequest& q) { redirects(r, q, 6); }},
        {"cut short", [](Release& r, update::DownloadRequest&) {
             HttpAnswer& a = r.answers["/" + std::string(kAsset)];
             a.contentLength = false;
             // With the automatic length switched off, the header announces 1000 bytes more than
             // the body, so the response ends early.
             a.extraHeaders = {"Content-Length: " + std::to_string(a.body.size() + 1000)};
         }},
        {"no SHA256SUMS", [](Release&, update::DownloadRequest& q) { q.sumsUrl.clear(); }},
        {"SHA256SUMS missing on the server", [](Release& r, update::DownloadRequest&) { r.answers.erase("/SHA256SUMS"); }},
        {"SHA256SUMS without the asset", [](Release& r, update::DownloadRequest&) {
             // The right sum listed under another file name must not count as a match.
             r.answers["/SHA256SUMS"] = Release::file(Release::sumLine(r.archive, "Vireon-8.0-linux-x86_64.tar.gz"));
         }},
        {"a mismatch", [](Release& r, update::DownloadRequest&) { r.answers["/" + std::string(kAsset)].body[20] ^= 1; }},
        {"SHA256SUMS over its cap", [](Release& r, update::DownloadRequest&) {
             // Padding of kMaxSumsBytes after a valid line pushes the file past its cap even
             // though the needed line is present.
             r.answers["/SHA256SUMS"] = Release::file(Release::sumLine(r.archive, kAsset) + std::string(update::kMaxSumsBytes, '#'));
         }},
        {"announced over 1 GiB", [](Release& r, update::DownloadRequest&) {
             HttpAnswer& a = r.answers["/" + std::string(kAsset)];
             a.contentLength = false;
             // Only the header claims kMaxDownloadBytes + 1 while the body stays small, so the
             // refusal must come from the announced length.
             a.extraHeaders = {"Content-Length: " + std::to_string(update::kMaxDownloadBytes + 1)};
         }},
        {"an entry ../evil with its right sum", [](Release& r, update::DownloadRequest&) {
             TempDir d;
             ASSERT_TRUE(testsupport::writeTarGz(d.file("e.tar.gz"), {{ArchiveEntry::Kind::kFile, "../evil", "x"}}));
             const std::string evil = testsupport::readFile(d.file("e.tar.gz"));
             r.answers["/" + std::string(kAsset)] = Release::file(evil);
             // The archive matches its listed sum, so only the content check can reject it.
             r.answers["/SHA256SUMS"] = Release::file(Release::sumLine(evil, kAsset));
         }},
    };
    for (const Case& c : cases) {
        // A fresh Release per case keeps one case's changes from reaching the next.
        Release release;
        update::DownloadRequest request = release.request();
        c.change(release, request);
        EXPECT_EQ(release.download(request), DownloadOutcome::kFailed) << c.name;
        EXPECT_FALSE(release.leftover()) << c.name;
    }
    // Five redirects are followed.
    Release release;
    update::DownloadRequest request = release.request();
    redirects(release, request, 5);
    EXPECT_EQ(release.download(request), DownloadOutcome::kVerified);
}

TEST(UpdateDownload, ACancelledDownloadLeavesNothing) {
    Release release;
    // The slowed body and the token cancelled before starting make the download end as kCancelled.
    release.answers["/" + std::string(kAsset)].dripMs = 20;
    update::DownloadProgress progress;
    progress.cancel.cancel();
    std::string reason;
    EXPECT_EQ(update::downloadUpdate(release.request(), progress, reason), DownloadOutcome::kCancelled);
    EXPECT_FALSE(release.leftover());
}

TEST(UpdateDownload, ANameSomeoneElsePreparedIsNotWrittenThrough) {
    // The link must belong to another user, and lchown to another owner needs root.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to make a link that another user owns";
    Release release;
    const std::string target = update::downloadTarget(true);
    const std::string victim = release.tmp.write("victim", "keep me");
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    // The link belongs to another user: it stays, and the download fails.
    ASSERT_EQ(::lchown(target.c_str(), 65534, 65534), 0);
    // The download must fail, leaving both the victim's text and the link in place.
    EXPECT_EQ(release.download(release.request()), DownloadOutcome::kFailed);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(target));
}

}  // namespace
