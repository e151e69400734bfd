/*
 * Checks the latest yt-dlp release and installs it only after a signed checksum and a hash check
 * both pass. updateTool asks the GitHub API for the release and compares its tag with the stored
 * version. It then downloads three named assets into private scratch files beside the target and
 * checks the checksum file's signature with gpgv against the release key alone. Next it compares
 * the tool's SHA-256 with its line and renames the file over the target. startToolUpdate runs this
 * on a worker after a delay, and onToolUpdated, on the UI thread, switches the tool path and saves
 * the tag.
 */
#include "youtube/tool_update.h"

#include "net/http_client.h"
#include "net/service_urls.h"
#include "platform/checksums/checksums.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/private_file.h"
#include "platform/text_clean.h"
#include "platform/ui_bridge.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "youtube/addresses.h"
#include "youtube/release_key.h"
#include "youtube/tool_path.h"
#include "youtube/tool_run.h"
#include "youtube/workers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace youtube {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kStartDelayMs = 5000;
constexpr int kMaxRedirects = 3;
// Each download stops at 64 MiB (64 << 20 = 67,108,864 bytes).
constexpr std::size_t kMaxDownload = 64u << 20;
constexpr const char* kToolAsset = "yt-dlp";
// These must equal the release's asset names exactly, since assets are matched by name.
constexpr const char* kSumsAsset = "SHA2-256SUMS";
constexpr const char* kSignatureAsset = "SHA2-256SUMS.sig";

// A tag is 1 to 64 characters, each one a dot or a character that isValidVideoId accepts on its
// own. The tag goes into the log and the settings file, so it is checked before use.
bool validTag(const std::string& tag) {
    if (tag.empty() || tag.size() > 64) return false;
    for (char c : tag)
        if (!(isValidVideoId(std::string(1, c)) || c == '.')) return false;
    return true;
}

// Downloads come over https, or plain http from this machine (tests).
bool allowedUrl(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://127.0.0.1:", 0) == 0 || url.rfind("http://127.0.0.1/", 0) == 0;
}

// A new, empty file only this user can read and write.
bool createPrivate(const std::string& path) {
    // Only the creation matters here: the descriptor is closed at once, and the file is reopened
    // by path afterwards.
    const int fd = files::createPrivate(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A file that cannot be opened gives an empty string, which the callers then treat as no key or no
// checksum line.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file is made private first, then reopened and truncated, so the bytes land in a file only
// this user can read. False when either step fails or the flush fails.
bool writePrivate(const std::string& path, const std::string& bytes) {
    if (!createPrivate(path)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string fetchError(const net::Request& request, const net::Response& response) {
    return net::describe(request, response);
}

// Returns false with `reason` set. The address is checked before the request and again after it,
// because up to three redirects may end somewhere else.
bool downloadAsset(const std::string& url, const std::string& path, const net::CancelToken& cancel, std::string& reason) {
    if (!allowedUrl(url)) {
        reason = "refused address " + url;
        return false;
    }
    // The target path exists, empty and private, before the download writes to it.
    if (!createPrivate(path)) {
        reason = "cannot create " + path;
        return false;
    }
    net::Request request;
    request.url = url;
    request.maxRedirects = kMaxRedirects;
    request.maxBytes = kMaxDownload;
    request.totalTimeoutMs = 0;
    // The download is only stopped when it stalls for 30 s, or when `cancel` is set.
    request.stallSeconds = 30;
    request.cancel = cancel;
    const net::Response response = net::download(request, path);
    if (!response.ok()) {
        reason = fetchError(request, response);
        return false;
    }
    if (!allowedUrl(response.finalUrl)) {
        reason = "redirected to refused address " + response.finalUrl;
        return false;
    }
    return true;
}

// Holds every scratch path and deletes them all when updateTool returns by any path. After a
// successful rename the tool's scratch file no longer exists, so removing it does nothing, and
// errors are ignored through `ec`.
struct Scratch {
    std::string tool, sums, signature, keyring, home;
    ~Scratch() {
        std::error_code ec;
        for (const std::string* p : {&tool, &sums, &signature, &keyring}) fs::remove(*p, ec);
        fs::remove_all(home, ec);
    }
};

// Takes the outcome by value, so each early return keeps the tag read so far. Control characters
// in the reason (which can carry server text) are made visible before logging.
UpdateOutcome reject(UpdateOutcome out, const std::string& reason) {
    out.reason = reason;
    logger::log("YT", "yt-dlp update not installed: " + textclean::visibleControls(reason));
    return out;
}

}  // namespace

// The armor's header lines end at the first blank line, LF or CRLF, whichever comes first. The
// lines after it, up to the "=" checksum line, are joined and decoded from base64. Text with no
// BEGIN line is returned unchanged, and armor with no blank line gives an empty result.
std::string keyPackets(const std::string& key) {
    const std::size_t begin = key.find("-----BEGIN PGP PUBLIC KEY BLOCK-----");
    if (begin == std::string::npos) return key;
    const std::size_t body = key.find("\n\n", begin);
    const std::size_t bodyCrlf = key.find("\r\n\r\n", begin);
    std::size_t from = std::min(body == std::string::npos ? key.size() : body + 2, bodyCrlf == std::string::npos ? key.size() : bodyCrlf + 4);
    const std::size_t end = key.find("-----END PGP PUBLIC KEY BLOCK-----", from);
    std::string base64;
    std::istringstream lines(key.substr(from, end == std::string::npos ? std::string::npos : end - from));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '=') break;  // the checksum line
        base64 += line;
    }
    return QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString();
}

UpdateOutcome updateTool(const UpdateConfig& config, const net::CancelToken& cancel) {
    UpdateOutcome out;
    net::Request request;
    request.url = config.apiBase + "/repos/yt-dlp/yt-dlp/releases/latest";
    request.headers = {"Accept: application/vnd.github+json"};
    request.maxRedirects = kMaxRedirects;
    request.cancel = cancel;
    const net::Response response = net::fetch(request);
    if (!response.ok()) return reject(out, "release query: " + fetchError(request, response));
    // Parsing does not throw: bad JSON gives a discarded value, which fails is_object and is
    // reported as "no tag".
    const json release = json::parse(response.body, nullptr, false);
    const auto tag = release.is_object() ? release.find("tag_name") : json::const_iterator();
    if (!release.is_object() || tag == release.end() || !tag->is_string()) return reject(out, "no tag in the release answer");
    out.tag = tag->get<std::string>();
    if (!validTag(out.tag)) return reject(out, "unusable tag " + out.tag);
    std::error_code ec;
    // Nothing is downloaded only when the tag matches and the installed copy is still a regular
    // file. A deleted copy is reinstalled even at the same tag.
    if (out.tag == config.storedVersion && fs::is_regular_file(config.target, ec)) {
        out.reason = "up to date";
        return out;
    }

    std::string urls[3];
    const char* names[3] = {kToolAsset, kSumsAsset, kSignatureAsset};
    const auto assets = release.find("assets");
    if (assets != release.end() && assets->is_array()) {
        for (const json& asset : *assets) {
            if (!asset.is_object()) continue;
            const auto name = asset.find("name");
            const auto url = asset.find("browser_download_url");
            if (name == asset.end() || url == asset.end() || !name->is_string() || !url->is_string()) continue;
            // The first asset with each name wins, so later duplicates are ignored.
            for (int i = 0; i < 3; ++i)
                if (*name == names[i] && urls[i].empty()) urls[i] = url->get<std::string>();
        }
    }
    for (int i = 0; i < 3; ++i)
        if (urls[i].empty()) return reject(out, std::string("the release has no ") + names[i]);

    const fs::path folder = fs::absolute(fs::path(config.target).parent_path(), ec);
    if (!paths::ensureDir(folder.string())) return reject(out, "cannot create " + folder.string());
    Scratch scratch;
    // The scratch tool sits in the target's own folder, e.g. "/x/yt-dlp" gives "/x/yt-dlp.new", so
    // the final rename stays within one filesystem.
    scratch.tool = config.target + ".new";
    scratch.sums = (folder / "yt-dlp.SHA2-256SUMS.new").string();
    scratch.signature = (folder / "yt-dlp.SHA2-256SUMS.sig.new").string();
    scratch.keyring = (folder / "yt-dlp.keyring.new").string();
    scratch.home = (folder / "yt-dlp.gnupg.new").string();
    const std::string* files[3] = {&scratch.tool, &scratch.sums, &scratch.signature};
    for (int i = 0; i < 3; ++i) {
        std::string reason;
        if (!downloadAsset(urls[i], *files[i], cancel, reason)) return reject(out, std::string(names[i]) + ": " + reason);
    }

    // gpgv gets a keyring holding the release key alone and an empty home folder, so no key of
    // the user's can vouch for a release.
    fs::remove_all(scratch.home, ec);
    // The old home folder is removed first, so create_directory makes a new, empty one.
    if (!writePrivate(scratch.keyring, keyPackets(config.signingKey)) || !fs::create_directory(scratch.home, ec))
        return reject(out, "cannot write the keyring");
    // gpgv takes the signature first and then the signed file. Only the checksum file is signed,
    // so the tool itself is trusted through its hash line below.
    const RunResult check = runProgram(
        "gpgv", {"--homedir", scratch.home, "--keyring", scratch.keyring, scratch.signature, scratch.sums}, {std::chrono::seconds(60)}, cancel);
    // A timeout, cancel or crash is refused just like a bad signature. Only 300 characters of
    // gpgv's errors go into the reason.
    if (check.status != RunStatus::kFinished || check.exitCode != 0)
        return reject(out, "the signature of SHA2-256SUMS was not accepted: " + check.errors.substr(0, 300));
    // The expected hash comes from the checksum file that was just verified, never from the
    // release answer.
    const std::string expected = checksums::sumFor(readAll(scratch.sums), kToolAsset);
    if (expected.empty()) return reject(out, "SHA2-256SUMS has no line for yt-dlp");
    if (checksums::sha256OfFile(scratch.tool) != expected) return reject(out, "the SHA-256 of yt-dlp does not match SHA2-256SUMS");

    // Mode 0755 is set before the rename, so the target never exists without execute permission.
    if (::chmod(scratch.tool.c_str(), 0755) != 0) return reject(out, "cannot make yt-dlp executable");
    fs::rename(scratch.tool, config.target, ec);
    if (ec) return reject(out, "cannot install " + config.target + ": " + ec.message());
    out.installed = true;
    logger::log("YT", "yt-dlp " + out.tag + " installed");
    return out;
}

void startToolUpdate() {
    // The delay lets the window show first. Settings are read when the timer fires, not when it is
    // set.
    QTimer::singleShot(kStartDelayMs, QCoreApplication::instance(), [] {
        const auto& s = storage::settings().youTube;
        if (!s.ytdlpAutoUpdate) return;
        UpdateConfig config {net::serviceUrl(net::Service::kGitHubApi), s.ytdlpVersion, updatedToolPath(), releaseSigningKey()};
        // A non-empty environment value names a key file that replaces the built-in key.
        if (const char* keyring = std::getenv("VIREON_YTDLP_KEYRING"); keyring && *keyring) config.signingKey = readAll(keyring);
        // The config is copied into the worker, so nothing it reads is shared with the UI thread.
        startWorker([config](const net::CancelToken& stop) {
            const UpdateOutcome outcome = updateTool(config, stop);
            // Only an installed copy is posted. Every other outcome has already been logged by
            // reject, or is "up to date".
            if (outcome.installed) ui::postPayloadToMainWindow(ui::kMsgToolUpdated, 0, outcome.tag);
        });
    });
}

// Updates the in-memory setting and the file together. The next start then compares the new
// release's tag against this one.
void onToolUpdated(const std::string& tag) {
    setToolPath(updatedToolPath());
    storage::settings().youTube.ytdlpVersion = tag;
    storage::editSettingsFile([&tag](storage::IniFile& f) { f.set("YouTube", "YtdlpVersion", tag); });
}

}  // namespace youtube
