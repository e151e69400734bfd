/*
 * Registers this program as the current user's handler for the types in its extension table. It
 * writes a desktop entry whose Exec names the program and whose MimeType lists every type, then
 * puts that entry first in each type's list in the [Default Applications] section of
 * mimeapps.list, or takes it off again. editMimeApps is a pure text function that splits the file
 * into lines with their endings and rewrites only the lines of the types it changes.
 * editMimeAppsFile reads the file, edits it and writes it through writeIfChanged, which skips
 * files that are unchanged, unreadable or read-only. registerAllTypes and unregisterAllTypes hold
 * one mutex, and applyFileTypeSetting runs them on a worker thread.
 */
#include "platform/file_types.h"

#include "platform/atomic_file.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/utf8.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

// The process environment, passed to posix_spawnp so the spawned tool sees the same variables as
// this program.
extern char** environ;

namespace filetypes {
namespace {

namespace fs = std::filesystem;

// The supported extensions with the types shared-mime-info gives them. The Ogg family lists
// the container's subtypes too: desktops pick those by content.
constexpr std::array kFileTypes = {
    FileType{".mp3", "audio/mpeg"},
    FileType{".mp2", "audio/mp2"},
    FileType{".mp1", ""},
    FileType{".wav", "audio/x-wav"},
    FileType{".ogg", "audio/ogg;audio/x-vorbis+ogg;audio/x-flac+ogg;audio/x-speex+ogg;video/x-theora+ogg"},
    FileType{".oga", "audio/ogg;audio/x-vorbis+ogg"},
    FileType{".aiff", "audio/x-aiff"},
    FileType{".aif", "audio/x-aiff"},
    FileType{".flac", "audio/flac"},
    FileType{".aac", "audio/aac"},
    FileType{".m4a", "audio/mp4"},
    FileType{".m4b", "audio/x-m4b"},
    FileType{".m4r", "audio/x-m4r"},
    FileType{".mp4", "video/mp4"},
    FileType{".wma", "audio/x-ms-wma"},
    FileType{".wmv", "video/x-ms-wmv"},
    FileType{".opus", "audio/x-opus+ogg"},
    FileType{".wv", "audio/x-wavpack"},
    FileType{".ape", "audio/x-ape"},
    FileType{".alac", ""},
    FileType{".mid", "audio/midi"},
    FileType{".midi", "audio/midi"},
    FileType{".rmi", ""},
    FileType{".kar", "audio/midi"},
    FileType{".dff", "audio/x-dff"},
    FileType{".dsf", "audio/x-dsf"},
    FileType{".cda", ""},
    FileType{".mod", "audio/x-mod"},
    FileType{".s3m", "audio/x-s3m"},
    FileType{".xm", "audio/x-xm"},
    FileType{".it", "audio/x-it"},
    FileType{".mtm", "audio/x-mod"},
    FileType{".umx", ""},
    FileType{".m3u", "audio/x-mpegurl;application/vnd.apple.mpegurl"},
    FileType{".m3u8", "audio/x-mpegurl;application/vnd.apple.mpegurl"},
    FileType{".pls", "audio/x-scpls"},
    FileType{".mkv", "video/x-matroska"},
    FileType{".avi", "video/x-msvideo"},
    FileType{".mov", "video/quicktime"},
    FileType{".webm", "video/webm"},
    FileType{".flv", "video/x-flv"},
    FileType{".ts", "video/mp2t"},
    FileType{".m2ts", "video/mp2t"},
    FileType{".vob", "video/mpeg"},
    FileType{".ogv", "video/ogg"},
    FileType{".3gp", "video/3gpp"},
    FileType{".mpg", "video/mpeg"},
    FileType{".mpeg", "video/mpeg"},
    FileType{".m4v", "video/mp4"},
};

// The characters that make an Exec argument need quotes.
constexpr const char* kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Compared with each line after trimming spaces and tabs, so a padded header still matches.
constexpr const char* kDefaultsSection = "[Default Applications]";
// A 4 MiB read limit (4 << 20 = 4194304 bytes) for both mimeapps.list and the desktop entry; a
// larger file fails to read and is then left as it is.
constexpr std::size_t kMaxMimeAppsBytes = 4u << 20;

// Serializes registerAllTypes and unregisterAllTypes, which run on worker threads, so two runs
// never read and rewrite the same files at once.
std::mutex registrationLock;

// Splits at each ';' and drops empty pieces without trimming them: "a;;b;" gives {a, b}, and ""
// gives an empty list.
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        if (end > from) out.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Strips only spaces and tabs at both ends; a string made only of those gives "".
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Steps through the string by utf8::sequenceLength and fails at the first position where that
// length is 0.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8::sequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// One line of a file with its ending kept apart, so that a rewritten line keeps it.
struct Line {
    // The line without its ending, and without a '\r' that came just before the ending.
    std::string text;
    // "\n", "\r\n", or "" for a last line that has no newline; a '\r' at the very end of such a
    // line also lands here.
    std::string end;
};

// Cuts the text at each '\n' and moves a '\r' that ends the piece into the ending, so "a\r\nb"
// gives {"a", "\r\n"} and {"b", ""}. Empty text gives no lines, and joining every line's text and
// end rebuilds the input exactly.
std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        Line line;
        if (nl == std::string::npos) {
            line.text = text.substr(from);
            from = text.size();
        } else {
            line.text = text.substr(from, nl - from);
            line.end = "\n";
            from = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r" + line.end;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Any trimmed line that starts with '[' ends the current section, whether or not it is a
// well-formed header.
bool isHeader(const std::string& text) {
    const std::string t = trim(text);
    return !t.empty() && t.front() == '[';
}

// The type a "type=list" line of a section names, or "" for comments and other lines.
std::string keyOf(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t.front() == '#') return {};
    const std::size_t eq = t.find('=');
    // The key is trimmed, so "audio/mpeg = x;" still counts as a line for audio/mpeg.
    return eq == std::string::npos ? std::string() : trim(t.substr(0, eq));
}

// The line must hold '='. editMimeApps calls this only on lines whose key matched, and keyOf gives
// a key only when '=' is present.
std::string valueOf(const std::string& text) { return trim(text.substr(text.find('=') + 1)); }

// Ends every item with ';', as the lists of mimeapps.list do: {a, b} gives "a;b;", and an empty
// list gives "".
std::string joinList(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += item + ";";
    return out;
}

// The new list of one type, or nullopt when it stays as it is; an empty list removes the line.
std::optional<std::vector<std::string>> editedList(std::vector<std::string> list, Edit edit) {
    // Ownership is decided by the first item alone. Registering drops any later copy of our entry
    // before putting it in front, so {x.desktop, vireon.desktop} becomes {vireon.desktop,
    // x.desktop}. Unregistering removes only that first item.
    const bool ours = !list.empty() && list.front() == kDesktopFileName;
    if (edit == Edit::kRegister) {
        if (ours) return std::nullopt;
        std::erase(list, std::string(kDesktopFileName));
        list.insert(list.begin(), kDesktopFileName);
        return list;
    }
    // When unregistering, a list we do not lead needs no change; this includes the empty list of a
    // type that has no line.
    if (!ours) return std::nullopt;
    list.erase(list.begin());
    return list;
}

// Any read failure, including a missing file or one larger than kMaxMimeAppsBytes, gives "", the
// same as an empty file.
std::string readText(const std::string& path) {
    std::string text;
    if (files::readWholeFile(path, kMaxMimeAppsBytes, text) != files::Status::kOk) return {};
    return text;
}

// Replaces `path` with `text` unless it holds that already; false when nothing was written.
bool writeIfChanged(const std::string& path, const std::string& text) {
    // The error code keeps the filesystem calls from throwing; an error from exists() counts as a
    // missing file.
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (exists) {
        std::string old;
        const files::Status status = files::readWholeFile(path, kMaxMimeAppsBytes, old);
        if (status != files::Status::kOk) return false;  // unreadable: leave it alone
        if (old == text) return false;
        // A file the user made read-only stays as it is.
        if (::access(path.c_str(), W_OK) != 0) return false;
    }
    // The error code of this call is not looked at; a failure to write is reported by
    // replaceContents below.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string reason;
    if (!files::replaceContents(path, text, &reason)) {
        logger::log("FILETYPES", "Not written: " + path + ": " + reason);
        return false;
    }
    return true;
}

// Lets the desktop's cache of handlers know of the entry, when the tool is installed.
void refreshDesktopDatabase(const std::string& folder) {
    // posix_spawnp looks the tool up on PATH; when the spawn call fails, the function returns at
    // once.
    const char* argv[] = {"update-desktop-database", "-q", folder.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
    int status = 0;
    // Reaps the child so it does not stay a zombie, and retries when a signal interrupts the wait;
    // the tool's exit status is not used.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

std::string applicationsDir(const Places& places) { return places.dataHome + "/applications"; }
std::string mimeAppsFile(const Places& places) { return places.configHome + "/mimeapps.list"; }

// Returns true only when mimeapps.list was rewritten. Unregistering never creates the file.
// Registering on a missing file starts from "" and writes a new file holding only the section
// header and our lines.
bool editMimeAppsFile(const Places& places, Edit edit) {
    const std::string path = mimeAppsFile(places);
    std::error_code ec;
    if (edit == Edit::kUnregister && !fs::exists(path, ec)) return false;
    // An unreadable file reads as "" here, but writeIfChanged reads it again and declines to
    // write, so it is not replaced by a fresh file.
    const std::string before = readText(path);
    const std::string after = editMimeApps(before, allMimeTypes(), edit);
    return after != before && writeIfChanged(path, after);
}

}  // namespace

std::span<const FileType> fileTypes() { return kFileTypes; }

// Keeps the first occurrence of each type in table order and skips extensions whose types are "":
// audio/x-aiff, listed for both .aiff and .aif, appears once.
std::vector<std::string> allMimeTypes() {
    std::vector<std::string> out;
    for (const FileType& t : kFileTypes)
        for (std::string& type : splitList(t.mimeTypes))
            if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(std::move(type));
    return out;
}

// Rejects relative paths, invalid UTF-8, and bytes below 0x20 or equal to 0x7f. A '%' is doubled
// whether the path is quoted or not, so it is not read as a field code.
std::optional<std::string> execValue(const std::string& program) {
    if (program.empty() || program.front() != '/' || !validUtf8(program)) return std::nullopt;
    for (char c : program) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return std::nullopt;
    }
    // A path with a reserved character is quoted, and inside the quotes '"', '`', '$' and '\'
    // take a backslash. Plain paths stay unquoted: some readers of Exec (xdg-mime) take its
    // first word as it stands.
    const bool quote = program.find_first_of(kReservedInExec) != std::string::npos;
    std::string argument = quote ? "\"" : "";
    for (char c : program) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        if (c == '%') argument += '%';
        argument += c;
    }
    if (quote) argument += '"';
    // The value is a string of the entry first: its own escape doubles every backslash.
    std::string value;
    for (char c : argument) {
        if (c == '\\') value += '\\';
        value += c;
    }
    // Example: /a$b is quoted because of '$', and the '$' takes a backslash, giving "/a\$b". The
    // string escape then doubles that backslash, so the value is "/a\\$b" %F.
    return value + " %F";
}

// The MimeType value holds every type from allMimeTypes, each followed by ';'. The Exec value is
// inserted as given; registerAllTypes passes it the result of execValue.
std::string desktopEntry(const std::string& exec) {
    std::string types;
    for (const std::string& type : allMimeTypes()) types += type + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vireon\n"
           "GenericName=Media Player\n"
           "GenericName[fr]=Lecteur multimédia\n"
           "Icon=vireon\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Player;\n"
           "MimeType=" + types + "\n";
}

// Works only on the first [Default Applications] section, and only on the first line of each type
// in it. Example: registering audio/mpeg and audio/flac in "[Default
// Applications]\naudio/mpeg=other.desktop;\n" rewrites the second line to
// audio/mpeg=vireon.desktop;other.desktop; and adds audio/flac=vireon.desktop; after it, both
// ending in "\n".
std::string editMimeApps(const std::string& text, const std::vector<std::string>& types, Edit edit) {
    std::vector<Line> lines = splitLines(text);
    // A new line takes the file's line ending.
    std::string eol = "\n";
    // The first line that has an ending sets the ending for new lines; a file with no ending at
    // all, an empty one for instance, uses "\n".
    for (const Line& l : lines)
        if (!l.end.empty()) {
            eol = l.end;
            break;
        }
    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (trim(lines[i].text) == kDefaultsSection) {
            section = i;
            break;
        }
    // With no section, unregistering has nothing to undo and returns the text unchanged.
    // Registering appends the header, first giving an unterminated last line an ending so the
    // header starts on its own line.
    if (section == lines.size()) {
        if (edit == Edit::kUnregister) return text;
        if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
        lines.push_back({kDefaultsSection, eol});
    }
    // The section runs up to the next header line or to the end of the file.
    std::size_t sectionEnd = section + 1;
    while (sectionEnd < lines.size() && !isHeader(lines[sectionEnd].text)) ++sectionEnd;

    std::vector<Line> added;
    // Sized after any header was appended, so it covers every line. Removed lines are skipped in
    // the output rather than erased, which keeps the indices used by the loop valid.
    std::vector<bool> removed(lines.size(), false);
    for (const std::string& type : types) {
        std::size_t at = sectionEnd;
        for (std::size_t i = section + 1; i < sectionEnd; ++i)
            if (keyOf(lines[i].text) == type) {
                at = i;
                break;
            }
        const bool found = at < sectionEnd;
        // A type with no line is edited as an empty list, so registering adds
        // "type=vireon.desktop;" and unregistering skips the type.
        const auto list = editedList(found ? splitList(valueOf(lines[at].text)) : std::vector<std::string>(), edit);
        if (!list) continue;
        if (!found) added.push_back({type + "=" + joinList(*list), eol});
        else if (list->empty()) removed[at] = true;
        else lines[at].text = type + "=" + joinList(*list);
    }
    // New lines go after the section's last entry, before any blank lines that end it.
    std::size_t insertAt = sectionEnd;
    while (insertAt > section + 1 && trim(lines[insertAt - 1].text).empty()) --insertAt;
    // Added lines come after this line, so when it is the file's last line and has no newline, it
    // gets one first.
    if (!added.empty() && insertAt > 0 && lines[insertAt - 1].end.empty()) lines[insertAt - 1].end = eol;

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Added lines go in just before the line at insertAt; when insertAt is past the last line,
        // they are appended after the loop.
        if (i == insertAt)
            for (const Line& l : added) out += l.text + l.end;
        if (!removed[i]) out += lines[i].text + lines[i].end;
    }
    if (insertAt == lines.size())
        for (const Line& l : added) out += l.text + l.end;
    return out;
}

// An empty APPIMAGE counts as unset, and the running executable's path is used instead.
Places currentPlaces() {
    Places p;
    p.dataHome = paths::xdgHome("XDG_DATA_HOME");
    p.configHome = paths::xdgHome("XDG_CONFIG_HOME");
    const char* appImage = std::getenv("APPIMAGE");
    p.program = appImage && *appImage ? appImage : paths::executablePath();
    return p;
}

Outcome registerAllTypes(const Places& places) {
    std::lock_guard<std::mutex> g(registrationLock);
    Outcome out;
    const std::optional<std::string> exec = execValue(places.program);
    // When the path cannot go into Exec, nothing is written and both flags of the Outcome stay
    // false.
    if (!exec) {
        logger::log("FILETYPES", "Not registered: the program's path cannot be named in a desktop entry");
        return out;
    }
    const std::string entryPath = applicationsDir(places) + "/" + kDesktopFileName;
    out.desktopEntryWritten = writeIfChanged(entryPath, desktopEntry(*exec));
    std::error_code ec;
    // Stops before mimeapps.list when no entry file exists (its write failed and none was there),
    // so no type is pointed at a missing entry.
    if (!fs::is_regular_file(entryPath, ec)) return out;
    out.mimeAppsWritten = editMimeAppsFile(places, Edit::kRegister);
    // The handler cache is refreshed only when the entry changed; a change to mimeapps.list alone
    // does not run the tool.
    if (out.desktopEntryWritten) refreshDesktopDatabase(applicationsDir(places));
    return out;
}

Outcome unregisterAllTypes(const Places& places) {
    std::lock_guard<std::mutex> g(registrationLock);
    Outcome out;
    // Only mimeapps.list is edited; the desktop entry stays, and desktopEntryWritten stays false.
    out.mimeAppsWritten = editMimeAppsFile(places, Edit::kUnregister);
    return out;
}

void applyFileTypeSetting(bool on) {
    const char* portable = std::getenv("VIREON_PORTABLE_DIR");
    // Only a non-empty VIREON_PORTABLE_DIR turns this into a no-op.
    if (portable && *portable) return;
    const Places places = currentPlaces();
    // The places are read on the calling thread and copied into the task. Each call starts its own
    // worker, and registrationLock keeps two runs from overlapping.
    threads::start(threads::Kind::kWorker, [places, on] {
        if (on) registerAllTypes(places);
        else unregisterAllTypes(places);
    });
}

}  // namespace filetypes
