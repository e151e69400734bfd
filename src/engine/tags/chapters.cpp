/*
 * Builds chapter lists from an item's tags. Vorbis CHAPTERnnn comments are tried first, then ID3v2
 * chapter frames, then the container's time=title entries, and the first source that yields any
 * chapter wins. Times are read without regard to locale as h:m:s, m:s or plain seconds; anything
 * unreadable or non-finite counts as 0.
 */
#include "engine/tags/chapters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "engine/tags/id3v2.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace tags {

namespace {

// Scanning in the manner of "%d" / "%lf": leading blanks skipped, then a number. Locale
// independent, unlike sscanf.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    // Accepts one leading '+', which from_chars alone rejects; on failure nothing is consumed.
    std::optional<long long> integer() {
        skipBlanks();
        std::string_view s = rest_;
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        long long v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc()) return std::nullopt;
        // The consumed length is measured from rest_, so a skipped '+' is consumed too.
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return v;
    }

    std::optional<double> real() {
        skipBlanks();
        std::string_view s = rest_;
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        double v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc()) return std::nullopt;
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return v;
    }

    bool literal(char c) {
        if (rest_.empty() || rest_.front() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }

private:
    void skipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

std::optional<double> hoursMinutesSeconds(std::string_view text) {
    Scanner s(text);
    const auto h = s.integer();
    // Each part must be followed directly by ':', so "2:30" fails here and falls through to
    // minutesSeconds.
    if (!h || !s.literal(':')) return std::nullopt;
    const auto m = s.integer();
    if (!m || !s.literal(':')) return std::nullopt;
    const auto sec = s.real();
    if (!sec) return std::nullopt;
    return static_cast<double>(*h) * 3600.0 + static_cast<double>(*m) * 60.0 + *sec;
}

std::optional<double> minutesSeconds(std::string_view text) {
    Scanner s(text);
    const auto m = s.integer();
    if (!m || !s.literal(':')) return std::nullopt;
    const auto sec = s.real();
    if (!sec) return std::nullopt;
    return static_cast<double>(*m) * 60.0 + *sec;
}

std::optional<double> seconds(std::string_view text) { return Scanner(text).real(); }

// "CHAPTER" + digits [+ "NAME"]: the number (0 when the key is no chapter key).
long long chapterNumber(std::string_view key, bool& isName) {
    if (!pathtext::startsWithNoCase(key, "CHAPTER")) return 0;
    key.remove_prefix(7);
    // "NAME" must follow at least one character, so "CHAPTERNAME" is not a name key and then fails
    // the digit check; isName is only written once the prefix matches, so callers set it first.
    isName = key.size() > 4 && pathtext::startsWithNoCase(key.substr(key.size() - 4), "NAME");
    if (isName) key.remove_suffix(4);
    // At most nine digits, so the number cannot overflow; "CHAPTER001" gives 1, and 0 marks a key
    // that is not a chapter key.
    if (key.empty() || key.size() > 9) return 0;
    long long n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string defaultTitle(long long n) { return "Chapter " + std::to_string(n); }

}  // namespace

double parseChapterTime(std::string_view text) {
    // Example: "01:02:03.5" gives 3723.5, "2:30" gives 150 and "45.2" gives 45.2; unreadable text
    // or "inf" gives 0.
    std::optional<double> v = hoursMinutesSeconds(text);
    if (!v) v = minutesSeconds(text);
    if (!v) v = seconds(text);
    return v && std::isfinite(*v) ? *v : 0.0;
}

std::vector<Chapter> vorbisChapters(const std::vector<std::string>& comments) {
    struct Parts {
        std::optional<std::string_view> start, name;
    };
    // The map joins each start with its name by number and yields chapters in number order, not
    // sorted by start; its views point into `comments`, which outlives it.
    std::map<long long, Parts> byNumber;
    for (const std::string& entry : comments) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        bool isName = false;
        const long long n = chapterNumber(std::string_view(entry).substr(0, eq), isName);
        if (n <= 0) continue;
        auto& slot = isName ? byNumber[n].name : byNumber[n].start;
        if (!slot) slot = std::string_view(entry).substr(eq + 1);  // the first one wins
    }
    std::vector<Chapter> chapters;
    for (const auto& [n, parts] : byNumber) {
        if (!parts.start) continue;
        const double start = std::max(0.0, parseChapterTime(*parts.start));
        // A start of 0, including one from an unreadable time, is kept only for chapter 1, so
        // "CHAPTER002=junk" is dropped.
        if (start <= 0.0 && n != 1) continue;
        // A missing or empty name becomes "Chapter <n>", using the tag's own number.
        std::string title = parts.name ? textenc::legacyToUtf8(*parts.name) : std::string();
        chapters.push_back({start, title.empty() ? defaultTitle(n) : std::move(title)});
    }
    return chapters;
}

std::vector<Chapter> containerChapters(const std::vector<std::string>& entries) {
    std::vector<Chapter> chapters;
    for (const std::string& entry : entries) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // Here the key is the start time in seconds and the value is the title; an entry whose key
        // is not a number is skipped.
        const auto start = seconds(std::string_view(entry).substr(0, eq));
        if (!start || !std::isfinite(*start)) continue;
        std::string title = textenc::legacyToUtf8(std::string_view(entry).substr(eq + 1));
        // Untitled entries are numbered by their place among the entries kept so far, before
        // sorting.
        if (title.empty()) title = defaultTitle(static_cast<long long>(chapters.size()) + 1);
        chapters.push_back({std::max(0.0, *start), std::move(title)});
    }
    // The sort is stable, so entries that share a start keep their tag order; negative starts were
    // already clamped to 0.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

std::vector<Chapter> chaptersFromTags(const TagSet& tags) {
    std::vector<Chapter> chapters = vorbisChapters(tags.block(audio::TagType::kOgg).entries);
    // Each later source is tried only when the earlier ones gave no chapter.
    if (chapters.empty()) chapters = id3v2Chapters(tags.block(audio::TagType::kId3v2).raw);
    if (chapters.empty()) chapters = containerChapters(tags.block(audio::TagType::kChapters).entries);
    return chapters;
}

}  // namespace tags
