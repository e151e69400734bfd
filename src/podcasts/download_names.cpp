/*
 * Turns episode titles, feed names and audio URLs into file names and folders for downloads.
 * sanitizeFileName replaces characters file systems reject, utf8Prefix cuts names to a byte budget
 * without splitting a character, and planDownloads combines both with urlExtension to give each
 * episode a unique path within the batch, skipping those already on disk. liesInside checks that a
 * path names a file one level inside a folder.
 */
#include "podcasts/download_names.h"

#include "platform/utf8.h"

#include <algorithm>
#include <set>

namespace podcasts {
namespace {

bool isForbidden(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes below 0x20, DEL and reserved path punctuation.
    return u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

// The longest start of `text` of at most `maxBytes` bytes that does not cut a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t at = 0;
    while (at < text.size()) {
        // An invalid byte (length 0) counts as one so the loop always advances.
        const std::size_t n = std::max<std::size_t>(1, utf8::sequenceLength(text, at));
        if (at + n > maxBytes) break;
        at += n;
    }
    return text.substr(0, at);
}

void trimTrailing(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
}

}  // namespace

std::string sanitizeFileName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8::sequenceLength(text, at);
        if (n == 0) {  // not UTF-8: one byte, kept out
            out += '_';
            ++at;
            continue;
        }
        const std::string_view ch = text.substr(at, n);
        // C1 controls (U+0080 to U+009F) too.
        const bool c1 = n == 2 && static_cast<unsigned char>(ch[0]) == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0;
        if ((n == 1 && isForbidden(ch[0])) || c1) out += '_';
        else out += ch;
        at += n;
    }
    // Trailing spaces and full stops go after replacement, so a title of only "..." becomes empty.
    trimTrailing(out);
    return out;
}

std::string urlExtension(std::string_view url) {
    // Query and fragment are cut first, so "ep.mp3?v=2" gives ".mp3"; a dot before the last slash
    // belongs to a folder and gives the default.
    url = url.substr(0, url.find('?'));
    url = url.substr(0, url.find('#'));
    const std::size_t dot = url.rfind('.');
    const std::size_t slash = url.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return ".mp3";
    const std::string_view ext = url.substr(dot + 1);
    const bool plain = !ext.empty() && ext.size() <= 8 && std::all_of(ext.begin(), ext.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return plain ? "." + std::string(ext) : ".mp3";
}

DownloadPlan planDownloads(const std::vector<Episode>& episodes, const std::string& folder,
                           const std::function<bool(const std::string&)>& exists) {
    DownloadPlan plan;
    std::set<std::string> used;
    for (const Episode& e : episodes) {
        if (e.audioUrl.empty()) {
            ++plan.skipped;
            continue;
        }
        const std::string extension = urlExtension(e.audioUrl);
        std::string base = sanitizeFileName(e.title);
        if (base.empty()) base = "episode";
        // Room for the extension, a number of up to " (99999)" and ".part".
        const std::size_t room = kMaxFileNameBytes - kPartSuffix.size() - extension.size() - 8;
        // With ".mp3": 255 - 5 - 4 - 8 = 238 bytes remain for the base.
        base = std::string(utf8Prefix(base, room));
        // Cutting can leave a trailing space or full stop, which is removed again.
        trimTrailing(base);
        if (base.empty()) base = "episode";
        std::string name = base + extension;
        // Only the unnumbered name is looked for on disk; a hit skips the episode and counts it in
        // skipped.
        if (exists(folder + name)) {
            ++plan.skipped;
            continue;
        }
        // Example: three episodes titled "News" get "News.mp3", "News (2).mp3" and "News (3).mp3".
        for (int n = 2; used.count(name) != 0; ++n) name = base + " (" + std::to_string(n) + ")" + extension;
        used.insert(name);
        plan.jobs.push_back({e.title, folder + name, e.audioUrl});
    }
    return plan;
}

std::string downloadFolder(const std::string& base, const std::string& feedName) {
    if (base.empty()) return {};
    std::string folder = base;
    if (folder.back() != '/') folder += '/';
    std::string sub = sanitizeFileName(feedName);
    // The feed's folder name is cut to one full name length, 255 bytes.
    sub = std::string(utf8Prefix(sub, kMaxFileNameBytes));
    trimTrailing(sub);
    if (!sub.empty()) folder += sub + "/";
    return folder;
}

bool liesInside(std::string_view path, std::string_view folder) {
    // Example with folder "/d/": "/d/a.mp3" is inside; "/d/x/a.mp3" and "/d/" itself are not.
    if (path.size() <= folder.size() || path.substr(0, folder.size()) != folder) return false;
    const std::string_view name = path.substr(folder.size());
    return name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace podcasts
