/*
 * Turns the user's template into a recording file name. Word tokens become strftime conversions,
 * the result is formatted in local time and capped at 256 characters, then forbidden bytes are
 * replaced, leading dots and spaces are dropped and the name is cut to 255 bytes on a UTF-8
 * boundary.
 */
#include "recording/recording_name.h"

#include <array>
#include <cstring>
#include <utility>

namespace recording {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxFormattedChars = 256;

// French and English spellings map to the same conversions; each token is closed by a brace, so
// "{min}" never matches inside "{minute}".
constexpr std::array<std::pair<const char*, const char*>, 14> kTokens = {{
    {"{année}", "%Y"}, {"{annee}", "%Y"}, {"{mois}", "%m"}, {"{jour}", "%d"}, {"{heure}", "%H"},
    {"{minute}", "%M"}, {"{seconde}", "%S"}, {"{year}", "%Y"}, {"{month}", "%m"}, {"{day}", "%d"},
    {"{hour}", "%H"}, {"{min}", "%M"}, {"{second}", "%S"}, {"{sec}", "%S"},
}};

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest prefix of `text` of at most `bytes` bytes that does not split a character.
std::string cutBytes(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

// The first `chars` characters of `text` (a byte that starts no valid sequence counts as one).
std::string cutChars(const std::string& text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t n = 0; at < text.size() && n < chars; ++n) {
        // Each step takes one byte and then every continuation byte after it, so "é" counts as one
        // character.
        ++at;
        while (at < text.size() && isContinuationByte(static_cast<unsigned char>(text[at]))) ++at;
    }
    return text.substr(0, at);
}

bool forbiddenInName(unsigned char c) {
    // Control bytes below 0x20 (NUL included), DEL and the nine listed punctuation marks all
    // become "_".
    return c < 0x20 || c == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr;
}

// strftime into at most 256 characters; "" when the result is empty or does not fit.
std::string formatTime(const std::string& pattern, std::time_t when) {
    std::tm local {};
    // A time that localtime_r cannot convert yields "", which sends recordingFileName to the
    // default template.
    if (!localtime_r(&when, &local)) return {};
    // Four bytes per character is the most UTF-8 needs.
    std::array<char, kMaxFormattedChars * 4 + 1> out {};
    // strftime returns 0 both for an empty result and for one that overflows the 1025-byte buffer,
    // so both give "".
    const std::size_t n = std::strftime(out.data(), out.size(), pattern.c_str(), &local);
    return cutChars(std::string(out.data(), n), kMaxFormattedChars);
}

}  // namespace

const char* formatExtension(int format) {
    switch (format) {
        case 1: return ".mp3";
        case 2: return ".ogg";
        case 3: return ".flac";
        default: return ".wav";
    }
}

std::string expandTemplateTokens(const std::string& templateText) {
    std::string text = templateText;
    for (const auto& [token, conversion] : kTokens) {
        const std::size_t tokenLength = std::strlen(token);
        // The search resumes two bytes on because every conversion is two characters, which skips
        // the text just inserted: "{year}-{year}" becomes "%Y-%Y".
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 2))
            text.replace(at, tokenLength, conversion);
    }
    return text;
}

std::string safeFileName(const std::string& name, const std::string& extension) {
    std::string clean;
    clean.reserve(name.size());
    for (char c : name) clean += forbiddenInName(static_cast<unsigned char>(c)) ? '_' : c;
    // Dropping leading dots and spaces keeps the name from being hidden, "." or ".."; a name made
    // only of those gives "".
    const std::size_t start = clean.find_first_not_of(". ");
    if (start == std::string::npos) return {};
    clean.erase(0, start);
    return cutBytes(clean, kMaxNameBytes - extension.size()) + extension;
}

std::string recordingFileName(const std::string& templateText, int format, std::time_t when) {
    const char* extension = formatExtension(format);
    std::string name = safeFileName(formatTime(expandTemplateTokens(templateText), when), extension);
    if (name.empty()) name = safeFileName(formatTime(kDefaultTemplate, when), extension);
    return name;
}

std::string numberedFileName(const std::string& fileName, int n) {
    const std::size_t dot = fileName.rfind('.');
    // Without a dot the whole name is the stem, so "take" with n = 2 gives "take (2)".
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    const std::string suffix = " (" + std::to_string(n) + ")" + extension;
    // The stem is cut so that the suffix always fits: with " (2).wav" (8 bytes) the stem keeps at
    // most 247 bytes.
    return cutBytes(stem, kMaxNameBytes - suffix.size()) + suffix;
}

}  // namespace recording
