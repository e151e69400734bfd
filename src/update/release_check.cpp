/*
 * Reads the releases answer by plain text scanning. firstObject picks the first release,
 * stringValue pulls its notes and tag, and the notes' "commit " and "**Version:** " markers give
 * the latest commit and version, with the tag as the fallback version. readReleases then walks the
 * release's assets array one object at a time. It records the SHA256SUMS link, drops files whose
 * names mark another system or CPU, and keeps an AppImage and a tar archive, preferring an archive
 * named for Linux. Finally it picks the download for this build and compares versions as digit
 * strings, so numbers of any length compare without overflow.
 */
#include "update/release_check.h"

#include "platform/path_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace update {
namespace {

// Compared with the asset's name as listed, before lowering and case-sensitively; this asset is
// taken whatever machine markers other names carry.
constexpr std::string_view kSumsName = "SHA256SUMS";

// Names of CPUs as release files spell them; a file naming one that is not this machine's is
// for another machine.
#if defined(__aarch64__)
constexpr std::array kOwnCpus = {std::string_view("aarch64"), std::string_view("arm64")};
#elif defined(__i386__)
constexpr std::array kOwnCpus = {std::string_view("i386"), std::string_view("i686")};
#else
// Any target that is neither aarch64 nor i386 takes the x86_64 names.
constexpr std::array kOwnCpus = {std::string_view("x86_64"), std::string_view("amd64")};
#endif
// Every CPU name a release file might carry. A name found here but not in kOwnCpus marks the file
// as another machine's. Matching is by substring, so a CPU name inside a longer word still counts.
constexpr std::array kCpus = {std::string_view("x86_64"), std::string_view("amd64"),  std::string_view("aarch64"),
                              std::string_view("arm64"),  std::string_view("armhf"),  std::string_view("armv7"),
                              std::string_view("armv6"),  std::string_view("i386"),   std::string_view("i686"),
                              std::string_view("riscv64"), std::string_view("ppc64le"), std::string_view("s390x")};
// Substrings, matched against the lowered name, that mark Windows or macOS files; bare "win" and
// "mac" count only next to a dash, so words that merely contain those letters are not taken for
// them.
constexpr std::array kOtherSystems = {std::string_view("windows"), std::string_view("win64"), std::string_view("win32"),
                                      std::string_view("win-"),    std::string_view("-win"),  std::string_view(".exe"),
                                      std::string_view(".msi"),    std::string_view("macos"), std::string_view("darwin"),
                                      std::string_view("mac-"),    std::string_view("-mac"),  std::string_view(".dmg")};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool endsWith(std::string_view text, std::string_view end) {
    // The size test comes first so substr is never given a start past the end.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The part of `text` from `open` at `from` to its matching `close`, or empty when it is not closed.
std::string_view matched(std::string_view text, std::size_t from, char open, char close) {
    // Counts opens and closes from `from`, which callers set on an `open`; the close that brings
    // depth back to zero ends the span. Example: "{a{b}c}" from 0 goes to depth 1, 2, 1 and
    // reaches 0 at the last brace, giving the whole text.
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        else if (text[i] == close && --depth == 0) return text.substr(from, i - from + 1);
    }
    // A span that is never closed, as in a body cut off by the size cap, yields empty rather than
    // a partial object.
    return {};
}

// Expects a lowered name. System markers are checked first, then any CPU name that is not one of
// this build's rejects the file. A name with no CPU name at all is kept. Example on x86_64:
// "app-arm64.tar.gz" holds "arm64", which is not an own CPU, so the file is another machine's.
bool forOtherMachine(std::string_view name) {
    for (std::string_view marker : kOtherSystems)
        if (contains(name, marker)) return true;
    for (std::string_view cpu : kCpus)
        if (contains(name, cpu) && std::find(kOwnCpus.begin(), kOwnCpus.end(), cpu) == kOwnCpus.end()) return true;
    return false;
}

// The first match of "<prefix>([<allowed>]+)" in `text`: its group, or "".
std::string firstGroup(std::string_view text, std::string_view prefix, std::string_view allowed) {
    // Each occurrence of `prefix` is tried in turn; one followed by no allowed character is
    // skipped and the search resumes one past it. Example: "commit x, commit 3fa9" skips the first
    // and returns "3fa9".
    for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        std::size_t end = start;
        while (end < text.size() && contains(allowed, text.substr(end, 1))) ++end;
        if (end > start) return std::string(text.substr(start, end - start));
    }
    return {};
}

// The numbers of a version as digit strings without leading zeros.
std::vector<std::string> versionNumbers(std::string_view v) {
    // Reads an optional v, then digit runs joined by single dots, stopping at the first other
    // character. Example: "v1.02.3-beta" gives "1","2","3"; "1..2" gives only "1"; text starting
    // with a letter other than v gives nothing.
    std::vector<std::string> out;
    std::size_t i = 0;
    if (i < v.size() && (v[i] == 'v' || v[i] == 'V')) ++i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) {
        const std::size_t start = i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
        std::string_view digits = v.substr(start, i - start);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        out.emplace_back(digits);
        if (i >= v.size() || v[i] != '.') break;
        ++i;
    }
    return out;
}

// -1, 0 or 1 as the number written `a` is below, equal to or above `b` (no leading zeros).
int compareDigits(const std::string& a, const std::string& b) {
    // Without leading zeros a longer digit string is the larger number; at equal length, character
    // order of digits matches numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

std::string_view firstObject(std::string_view text) {
    const std::size_t array = text.find('[');
    // A bare object with no '[' before its first '{' yields empty, which readReleases reports as
    // no release.
    if (array == std::string_view::npos) return {};
    const std::size_t open = text.find('{', array);
    if (open == std::string_view::npos) return {};
    return matched(text, open, '{', '}');
}

// Only the first occurrence of the quoted key counts, and escapes inside the value are returned as
// written.
std::string stringValue(std::string_view object, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    const std::size_t at = object.find(quoted);
    if (at == std::string_view::npos) return {};
    const std::size_t colon = object.find(':', at + quoted.size());
    if (colon == std::string_view::npos) return {};
    const std::size_t open = object.find('"', colon + 1);
    if (open == std::string_view::npos) return {};
    std::size_t close = open + 1;
    while (close < object.size() && !(object[close] == '"' && object[close - 1] != '\\')) ++close;
    // An unterminated value, as in a cut-off body, gives empty.
    if (close >= object.size()) return {};
    return std::string(object.substr(open + 1, close - open - 1));
}

// The hex run must be lowercase to match and is returned whole; callers use only its first seven
// characters.
std::string commitInNotes(std::string_view notes) { return firstGroup(notes, "commit ", "abcdef0123456789"); }
std::string versionInNotes(std::string_view notes) { return firstGroup(notes, "**Version:** ", "0123456789."); }

// Pads the shorter list with "0", so "1.2" and "1.2.0" are equal and neither is newer. Example:
// "1.10" against "1.9": "10" is longer than "9", so a is newer. A string with no readable numbers
// pads to all zeros.
bool isNewerVersion(std::string_view a, std::string_view b) {
    std::vector<std::string> x = versionNumbers(a), y = versionNumbers(b);
    const std::size_t n = std::max(x.size(), y.size());
    x.resize(n, "0");
    y.resize(n, "0");
    for (std::size_t i = 0; i < n; ++i)
        if (const int c = compareDigits(x[i], y[i]); c != 0) return c > 0;
    return false;
}

// Fills `result` step by step, so on kNoDownload the version, commit and SHA256SUMS link already
// read stay in it.
ReadError readReleases(std::string_view body, const Build& build, UpdateCheckResult& result) {
    if (body.empty()) return ReadError::kEmpty;
    const std::string_view release = firstObject(body);
    if (release.empty()) return ReadError::kNoRelease;
    const std::string notes = stringValue(release, "body");
    const std::string tag = stringValue(release, "tag_name");
    result.latestCommit = commitInNotes(notes);
    result.latestVersion = versionInNotes(notes);
    // The notes' version wins over the tag; a leading v is then removed from whichever was taken.
    if (result.latestVersion.empty()) result.latestVersion = tag;
    if (!result.latestVersion.empty() && (result.latestVersion[0] == 'v' || result.latestVersion[0] == 'V'))
        result.latestVersion.erase(0, 1);

    std::string archiveName, appImageName, fallbackUrl, fallbackName;
    const std::size_t assetsKey = release.find("\"assets\"");
    // Without an assets key or a '[' after it the view stays empty and no asset is looked at.
    const std::size_t arrayAt = assetsKey == std::string_view::npos ? assetsKey : release.find('[', assetsKey);
    const std::string_view assets = arrayAt == std::string_view::npos ? std::string_view() : matched(release, arrayAt, '[', ']');
    for (std::size_t at = assets.find('{'); at != std::string_view::npos;) {
        const std::string_view asset = matched(assets, at, '{', '}');
        // An asset cut off before its closing brace ends the walk.
        if (asset.empty()) break;
        // The next asset is searched for after the end of this one, so braces nested inside it are
        // not taken for a new asset.
        at = assets.find('{', at + asset.size());
        const std::string name = stringValue(asset, "name");
        const std::string url = stringValue(asset, "browser_download_url");
        if (name.empty() || url.empty()) continue;
        if (name == kSumsName) {
            result.sumsUrl = url;
            continue;
        }
        const std::string n = pathtext::asciiLower(name);
        if (forOtherMachine(n)) continue;
        // A later matching AppImage or Linux archive replaces an earlier one, while the fallback
        // keeps the first archive not named for Linux.
        if (endsWith(n, ".appimage")) {
            result.appImageUrl = url;
            appImageName = name;
        } else if (endsWith(n, ".tar.gz") || endsWith(n, ".tar.xz")) {
            if (contains(n, "linux")) {
                result.archiveUrl = url;
                archiveName = name;
            } else if (fallbackUrl.empty()) {
                fallbackUrl = url;
                fallbackName = name;
            }
        }
    }
    // The fallback archive is used only when no archive named for Linux was found.
    if (result.archiveUrl.empty()) {
        result.archiveUrl = fallbackUrl;
        archiveName = fallbackName;
    }
    if (result.archiveUrl.empty() && result.appImageUrl.empty()) return ReadError::kNoDownload;
    // The AppImage is chosen when this copy runs as one or when there is no archive. Example: a
    // copy not running as an AppImage, with both files listed, gets the archive.
    const bool appImage = !result.appImageUrl.empty() && (build.runningAsAppImage || result.archiveUrl.empty());
    result.downloadUrl = appImage ? result.appImageUrl : result.archiveUrl;
    result.assetName = appImage ? appImageName : archiveName;
    result.releaseNotes = notes;
    const bool newer = isNewerVersion(result.latestVersion, build.version);
    const bool same = !newer && !isNewerVersion(build.version, result.latestVersion);
    // An update is a newer version, or the same version with a named commit whose first seven
    // characters differ from this build's; an older release is never offered, and with no commit
    // in the notes an equal version is not either.
    result.updateAvailable =
        newer || (same && !result.latestCommit.empty() && result.latestCommit.substr(0, 7) != build.commit);
    return ReadError::kNone;
}

}  // namespace update
