/*
 * Turns M3U and PLS playlists into queue entries and writes the queue back as M3U. Reading runs in
 * layers: the forEach…Entry functions split the bytes into raw entry texts, appendLine decodes
 * each text, resolveEntry places it against the playlist's folder, and appendResolved replaces a
 * folder with its scanned contents. readM3u and readPls stop asking for entries once
 * kMaxQueueItems are held and trim any overshoot a folder scan caused. loadPlaylistFile reads the
 * whole file, up to kMaxPlaylistBytes, before picking a reader by extension.
 */
#include "playlist/playlist_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "platform/logger.h"
#include "platform/path_text.h"
#include "platform/regular_file.h"
#include "platform/text_encoding.h"
#include "playlist/folder_scan.h"
#include "playlist/line_reader.h"

namespace playlist {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder; any stat failure
    // counts as not a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string_view trim(std::string_view s, std::string_view leading, std::string_view trailing) {
    const std::size_t first = s.find_first_not_of(leading);
    // Text made only of leading characters, e.g. "  \t", gives an empty view.
    if (first == std::string_view::npos) return {};
    s.remove_prefix(first);
    const std::size_t last = s.find_last_not_of(trailing);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

void appendResolved(std::string resolved, Items& out) {
    // A URL is never checked on disk; only a local path naming a folder is expanded, and anything
    // else is kept even when it does not exist.
    if (!pathtext::isUrl(resolved) && isDirectory(resolved)) {
        scanFolder(resolved, out, 0);
    } else {
        out.push_back(std::move(resolved));
    }
}

// One line of a playlist as an entry: UTF-8 as it is; other bytes as Windows-1252, unless
// they name an existing file as they stand.
void appendLine(std::string_view text, const std::string& base, Items& out) {
    if (textenc::isValidUtf8(text)) {
        appendResolved(resolveEntry(text, base), out);
        return;
    }
    // For invalid UTF-8 the bytes are first tried as they stand, since a local file name may
    // itself be non-UTF-8; only when no such file exists is the text reread as Windows-1252.
    std::string raw = resolveEntry(text, base);
    if (exists(raw)) {
        appendResolved(std::move(raw), out);
    } else {
        appendResolved(resolveEntry(textenc::cp1252ToUtf8(text), base), out);
    }
}

// The content of a PLS file as UTF-8 (or legacy 8-bit) text: UTF-16 with a byte-order mark
// is converted, a UTF-8 byte-order mark dropped.
std::string plsText(std::istream& in) {
    std::string data;
    char chunk[64 * 1024];
    // Reads in 64 KiB chunks: the final short read still has a gcount above 0, and the read after
    // it gives 0 and ends the loop. The last chunk can overshoot the cap by up to one chunk, which
    // the next line trims.
    while (data.size() < kMaxPlaylistBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (data.size() > kMaxPlaylistBytes) data.resize(kMaxPlaylistBytes);
    // FF FE marks little-endian UTF-16 and FE FF big-endian; the mark is skipped before
    // conversion, and the two calls differ only in their first flag.
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xFE) {
        return textenc::utf16ToUtf8(std::string_view(data).substr(2), false, false);
    }
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFE &&
        static_cast<unsigned char>(data[1]) == 0xFF) {
        return textenc::utf16ToUtf8(std::string_view(data).substr(2), true, false);
    }
    if (data.rfind("\xEF\xBB\xBF", 0) == 0) data.erase(0, 3);
    return data;
}

// "File<n>" (any case, n written without leading zeros) -> n in 1..kMaxPlsEntries, else 0.
int plsFileNumber(std::string_view key) {
    if (!pathtext::startsWithNoCase(key, "file")) return 0;
    key.remove_prefix(4);
    // At most four digits and no leading zero, so "File07" and "File" give 0 and the value cannot
    // overflow before the range check; e.g. "file12" gives 12.
    if (key.empty() || key.size() > 4 || key.front() == '0') return 0;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= kMaxPlsEntries ? n : 0;
}

// A value as the profile reader gives it: surrounding quotes of one kind removed.
std::string_view unquote(std::string_view v) {
    // Only a matching pair is removed: a value quoted as "x" or 'x' loses its quotes, while one
    // with mismatched ends keeps them.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

}  // namespace

std::string baseFolder(const std::string& path) {
    const std::size_t sep = path.rfind('/');
    // Example: "/music/list.m3u" gives "/music/"; "list.m3u" gives "", so its entries are returned
    // as written apart from backslashes.
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string resolveEntry(std::string_view entry, const std::string& base) {
    if (entry.empty() || pathtext::isUrl(entry) || entry.front() == '/') return std::string(entry);
    // A colon as the second character, with at least three characters, e.g. "C:\a", marks a
    // Windows drive path, which is kept exactly as written, backslashes included.
    if (entry.size() >= 3 && entry[1] == ':') return std::string(entry);
    std::string relative(entry);
    // Example: base "/music/" and entry "sub\song.mp3" give "/music/sub/song.mp3".
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return base + relative;
}

void forEachM3uEntry(std::istream& in, const EntryVisitor& visit) {
    LineReader reader(in, kMaxEntryBytes);
    std::string line;
    bool overlong = false;
    bool first = true;
    while (reader.next(line, overlong)) {
        std::string_view text = line;
        // A UTF-8 byte-order mark can only open the file, so it is stripped from the first line
        // only; the rest of that line is still read as an entry.
        if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        first = false;
        // A line the reader flags as overlong is dropped whole rather than cut down to a partial
        // path.
        if (overlong) continue;
        text = trim(text, " \t", " \t");
        if (text.empty() || text.front() == '#') continue;
        visit(text);
    }
}

void forEachPlsEntry(std::istream& in, const EntryVisitor& visit) {
    const std::string data = plsText(in);
    std::map<int, std::string_view> files;
    bool inPlaylist = false;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t stop = data.find_first_of("\r\n", pos);
        if (stop == std::string::npos) stop = data.size();
        std::string_view line = std::string_view(data).substr(pos, stop - pos);
        // A CR LF ending leaves an empty line between CR and LF, which the empty-line check below
        // drops.
        pos = stop + 1;
        // Everything from a NUL byte onward is ignored for this line.
        if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
            line = line.substr(0, nul);
        }
        line = trim(line, " \t", " \t");
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name =
                trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1),
                     " \t", " \t");
            // Keys count only inside a [playlist] section, in any case and with spaces allowed
            // inside the brackets; a missing ']' takes the rest of the line as the name.
            inPlaylist = pathtext::asciiLower(name) == "playlist";
            continue;
        }
        if (!inPlaylist) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const int n = plsFileNumber(trim(line.substr(0, eq), " \t", " \t"));
        if (n == 0) continue;
        files.emplace(n, unquote(trim(line.substr(eq + 1), " \t", " \t")));  // first one wins
    }
    // Entries are visited in number order from File1 and stop at the first missing or empty
    // number, so File1, File2 and File4 give two entries. A value that is too long is skipped
    // without ending the sequence.
    for (int n = 1; n <= kMaxPlsEntries; ++n) {
        const auto it = files.find(n);
        if (it == files.end() || it->second.empty()) break;
        if (it->second.size() > kMaxEntryBytes) continue;
        visit(it->second);
    }
}

Items readM3u(std::istream& in, const std::string& base) {
    Items out;
    forEachM3uEntry(in, [&](std::string_view entry) {
        // The check runs before each entry, but one entry naming a folder can add many, so the
        // list is trimmed afterwards.
        if (out.size() < kMaxQueueItems) appendLine(entry, base, out);
    });
    if (out.size() > kMaxQueueItems) out.resize(kMaxQueueItems);
    return out;
}

Items readPls(std::istream& in, const std::string& base) {
    Items out;
    forEachPlsEntry(in, [&](std::string_view entry) {
        if (out.size() < kMaxQueueItems) appendLine(entry, base, out);
    });
    if (out.size() > kMaxQueueItems) out.resize(kMaxQueueItems);
    return out;
}

Items loadPlaylistFile(const std::string& path) {
    const std::string_view ext = pathtext::fileExtension(path);
    if (ext.empty()) return {};
    std::string data;
    // Only non-regular and too-large files are logged; any other failure returns an empty list
    // without a message.
    const files::Status status = files::readWholeFile(path, kMaxPlaylistBytes, data);
    if (status != files::Status::kOk) {
        if (status == files::Status::kNotRegular || status == files::Status::kTooLarge)
            logger::log("PLAYLIST", "Not reading " + path + ": " + files::describe(status));
        return {};
    }
    std::istringstream in(std::move(data));
    const std::string base = baseFolder(path);
    return pathtext::asciiLower(ext) == ".pls" ? readPls(in, base) : readM3u(in, base);
}

bool savePlaylistM3u(const std::string& path, const Items& items) {
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Binary mode writes the CR LF line ends byte for byte on every platform.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    bool ok = std::fputs("\xEF\xBB\xBF#EXTM3U\r\n", file.get()) >= 0;
    std::size_t leftOut = 0;
    for (const QueueEntry& entry : items) {
        // After the first failed write nothing more is written, and the result stays false.
        if (!ok) break;
        const std::string& item = entry.location;
        // An entry is one line: a name holding a line break would be read back as others.
        if (item.find_first_of("\r\n") != std::string::npos) {
            ++leftOut;
            continue;
        }
        ok = std::fwrite(item.data(), 1, item.size(), file.get()) == item.size() &&
             std::fputs("\r\n", file.get()) >= 0;
    }
    if (leftOut > 0) logger::logFormat("PLAYLIST", "%zu entries with a line break left out of %s", leftOut, path.c_str());
    // release() hands the handle to this explicit fclose, so its result counts toward the return
    // value, which covers a failed final flush, and the closer does not close the handle a second
    // time.
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace playlist
