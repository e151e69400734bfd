// Reading the project's releases answer: the latest release's version, the commit its notes
// name, and which of its files this copy of Vireon downloads. The answer is read with plain
// scanners (first object, first string value of a key), not a JSON parser, so that an answer
// cut short by the size cap still gives what it holds.
#pragma once

#include <string>
#include <string_view>

namespace update {

// What the check found; made on the check thread, handed to the UI thread with the message.
struct UpdateCheckResult {
    bool updateAvailable = false;
    std::string latestVersion;  // without a leading "v"
    std::string latestCommit;   // named in the notes, or ""
    std::string archiveUrl;     // a Linux release archive (.tar.gz, .tar.xz), or ""
    std::string appImageUrl;    // the AppImage, or ""
    std::string downloadUrl;    // the one this copy takes (see chooseDownload)
    std::string assetName;      // its name as the release lists it (SHA256SUMS names it so)
    std::string sumsUrl;        // the release's SHA256SUMS, or ""
    std::string releaseNotes;   // the body as found (not unescaped)
    std::string errorText;      // translated, or ""
    bool silent = false;        // the automatic check at start-up
};

enum class ReadError { kNone, kEmpty, kNoRelease, kNoDownload };

struct Build {
    std::string version;
    std::string commit;
    bool runningAsAppImage = false;
};

// Fills `result` from the releases answer; the error says which message it lacks.
ReadError readReleases(std::string_view body, const Build& build, UpdateCheckResult& result);

// a is newer than b: dotted decimal numbers after an optional 'v', compared number by number
// (as digit strings, so no length overflows), the shorter padded with zeros.
bool isNewerVersion(std::string_view a, std::string_view b);

// The scanners, for the tests.
// The first object of the first array: from its '{' to the matching '}' (braces inside strings
// are counted too); empty when none is complete.
std::string_view firstObject(std::string_view text);
// The first string value of "key": the text after the first quoted key, its colon and the
// next '"', up to the next '"' that does not follow a backslash; nullopt-like "" when absent.
std::string stringValue(std::string_view object, std::string_view key);
// The hex digits after the first "commit " that is followed by one, or "".
std::string commitInNotes(std::string_view notes);
// The digits and dots after the first "**Version:** " that is followed by one, or "".
std::string versionInNotes(std::string_view notes);

}  // namespace update
