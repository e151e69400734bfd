/*
 * Downloads a release file in fixed stages: the SHA256SUMS list first, then the file into a newly
 * created private temporary file, then size, checksum and, for archives, the entry check. Every
 * failure after the file exists goes through fail with its path, which removes it, so only a
 * verified file remains.
 */
#include "update/update_download.h"

#include "net/http_client.h"
#include "platform/checksums/checksums.h"
#include "platform/private_file.h"
#include "update/archive_check.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace update {
namespace {

namespace fs = std::filesystem;

net::Request baseRequest(const std::string& url, const net::CancelToken& cancel) {
    net::Request r;
    r.url = url;
    r.maxRedirects = kMaxRedirects;
    r.httpsRedirectsOnly = true;
    r.tls12 = true;
    r.cancel = cancel;
    return r;
}

// Returns kFailed so callers can return its result directly; an empty target removes nothing.
DownloadOutcome fail(std::string& reason, std::string why, const std::string& target = {}) {
    reason = std::move(why);
    if (!target.empty()) ::unlink(target.c_str());
    return DownloadOutcome::kFailed;
}

}  // namespace

std::string downloadTarget(bool archive) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    // Without a usable temporary folder, /tmp is used.
    if (ec) folder = "/tmp";
    // The user id keeps users' downloads apart. Example: uid 1000 and an archive give <temporary
    // folder>/vireon-update-1000.tar.
    return (folder / ("vireon-update-" + std::to_string(::getuid()) + (archive ? ".tar" : ".AppImage"))).string();
}

DownloadOutcome downloadUpdate(const DownloadRequest& request, DownloadProgress& progress, std::string& reason) {
    if (request.sumsUrl.empty()) return fail(reason, "the release has no SHA256SUMS");
    net::Request sums = baseRequest(request.sumsUrl, progress.cancel);
    sums.maxBytes = kMaxSumsBytes;
    const net::Response listed = net::fetch(sums);
    if (listed.outcome == net::Outcome::kCancelled) return DownloadOutcome::kCancelled;
    if (!listed.ok()) return fail(reason, "SHA256SUMS: " + net::describe(sums, listed));
    const std::string expected = checksums::sumFor(listed.body, request.assetName);
    // Checked before the file is created, so a release whose list lacks the asset leaves nothing
    // on disk.
    if (expected.empty()) return fail(reason, "SHA256SUMS does not list " + request.assetName);

    const std::string target = downloadTarget(request.archive);
    const int fd = files::createPrivate(target);
    if (fd < 0) return fail(reason, "cannot create " + target);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        return fail(reason, "cannot open " + target, target);
    }
    net::Request get = baseRequest(request.url, progress.cancel);
    get.maxBytes = kMaxDownloadBytes;
    get.totalTimeoutMs = 0;
    get.stallSeconds = 30;
    // The callback holds progress by reference and writes the atomics the dialog polls.
    get.progress = [&progress](std::uint64_t received, std::uint64_t total) {
        progress.totalBytes = total;
        progress.receivedBytes = received;
    };
    const net::Response got = net::download(get, file);
    // The file is closed before the outcome is looked at, so cancel and failure both unlink a
    // closed file.
    const bool closed = std::fclose(file) == 0;
    if (got.outcome == net::Outcome::kCancelled) {
        ::unlink(target.c_str());
        return DownloadOutcome::kCancelled;
    }
    if (!got.ok()) return fail(reason, net::describe(get, got), target);
    std::error_code ec;
    // A failed close, a zero size and an unreadable size all count as nothing written.
    if (!closed || fs::file_size(target, ec) == 0 || ec) return fail(reason, "nothing was written to " + target, target);
    // The hash is taken from the file on disk after it is closed.
    if (checksums::sha256OfFile(target) != expected)
        return fail(reason, "the SHA-256 of " + request.assetName + " does not match SHA256SUMS", target);
    std::string why;
    // Only archives have their entries checked; an AppImage is a single file.
    if (request.archive && !archiveIsSafe(target, &why)) return fail(reason, "archive refused: " + why, target);
    return DownloadOutcome::kVerified;
}

}  // namespace update
