// The name of a recording's file: the user's template with its word tokens turned into time
// conversions, formatted for a moment in local time, then made into one safe file name that
// lies directly in the recording folder.
#pragma once

#include <ctime>
#include <string>

namespace recording {

// The template used when the user's one gives nothing usable.
inline constexpr const char* kDefaultTemplate = "%Y-%m-%d_%H-%M-%S";

// The extension of a recording format: ".mp3" (1), ".ogg" (2), ".flac" (3), ".wav" (any other).
const char* formatExtension(int format);

// Replaces every word token ("{year}", "{annee}", "{min}", ...) by its time conversion, in the
// fixed order, matching case exactly.
std::string expandTemplateTokens(const std::string& templateText);

// `name` + `extension` as one safe file name: "/", NUL and the characters other systems forbid
// in names become "_", leading dots and spaces go, and the whole is cut to 255 bytes on a
// UTF-8 character boundary. "" when nothing of `name` is left.
std::string safeFileName(const std::string& name, const std::string& extension);

// The file name for `when` (local time): tokens, time formatting (at most 256 characters),
// then safeFileName; the default template when that leaves nothing.
std::string recordingFileName(const std::string& templateText, int format, std::time_t when);

// The name for the n-th try (n >= 2) of a name already taken: " (n)" before the extension,
// the name cut so that the whole still fits in 255 bytes.
std::string numberedFileName(const std::string& fileName, int n);

}  // namespace recording
