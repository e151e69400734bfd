/*
 * Implements IniFile. parse splits text into sections that hold raw lines, each with its trimmed
 * key, and the getters find the section, then the first matching line, then read the value back
 * out of the raw text. Setters rewrite or insert raw lines, so serialize gives back untouched
 * lines byte for byte. Documents share their section vector through a shared_ptr, and
 * mutableSections copies it before any change. load adds a process-wide cache of the last text it
 * parsed, guarded by a mutex.
 */
#include "storage/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/path_text.h"
#include "platform/logger.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace fs = std::filesystem;

namespace storage {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";
constexpr std::size_t kDecimalChars = 31;  // the 32-character read buffer of decimal keys

std::string_view trim(std::string_view s) {
    const std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The value part of a key line, as the profile functions return it.
std::string_view valueOf(std::string_view line) {
    // Called only for lines that have a key, and each such line contains '=', so eq is found. The
    // value starts after the first '=', so "a = b=c" gives "b=c". Quotes are removed only as a
    // matching pair: 'x' gives x, while 'x" stays as it is.
    const std::size_t eq = line.find('=');
    std::string_view v = trim(line.substr(eq + 1));
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

// `s` cut to at most `maxChars` UTF-8 characters, never inside a multi-byte sequence.
std::string_view cutChars(std::string_view s, std::size_t maxChars) {
    // Counts characters by skipping UTF-8 continuation bytes. Example: a two-byte é followed by a,
    // with maxChars 1. The é counts as one, its second byte is skipped, and reaching a returns the
    // cut at byte 2, so é stays whole.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == maxChars) return s.substr(0, i);
        ++chars;
    }
    return s;
}

// The parsed line for one raw text line inside a section.
std::string keyOf(std::string_view raw) {
    // Blank lines, ';' comments and lines without '=' get an empty key, so key lookups never find
    // them. " Volume = 5" gives Volume.
    const std::string_view t = trim(raw);
    if (t.empty() || t.front() == ';') return {};
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return std::string(trim(t.substr(0, eq)));
}

// A section header's name, or nullopt when `raw` is not a header line.
std::optional<std::string> headerName(std::string_view raw) {
    // Text after the first ']' is ignored, so "[Main] ; note" names Main. A '[' line with no ']'
    // stays an ordinary line.
    const std::string_view t = trim(raw);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(trim(t.substr(1, close - 1)));
}

// The text is cut to 31 characters, then trimmed. A leading '+' is removed because from_chars does
// not accept one. from_chars takes the longest leading number, so "1.5kg" gives 1.5; "abc",
// out-of-range and non-finite results give 0.
double parseLeadingDouble(std::string_view text) {
    std::string_view t = trim(cutChars(text, kDecimalChars));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0.0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    std::array<char, 400> buf{};  // enough for any double in fixed notation
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    // Example: -0.001 with 2 decimals gives "-0.00", which holds only '-', '0' and '.', so the
    // sign is dropped.
    std::string out(buf.data(), r.ptr);
    // "-0.0" reads back as 0 anyway; write it the way printf users expect to see zero.
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') out.erase(0, 1);
    return out;
}

IniFile IniFile::parse(std::string_view text) {
    // A new document starts with one empty pre-section, so sections.back() below always exists.
    // Its vector is not shared yet, so mutableSections makes no copy.
    IniFile f;
    std::vector<Section>& sections = f.mutableSections();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A single CRLF anywhere in the text makes serialize end every line with CRLF.
    if (text.find("\r\n") != std::string_view::npos) f.eol_ = "\r\n";
    while (!text.empty()) {
        // The last piece may lack a newline. "a\nb" and "a\nb\n" both give lines a and b, and
        // serialize writes eol_ after each line, so the first one gains a final newline.
        std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (auto name = headerName(raw)) {
            sections.push_back(Section{std::string(raw), *name, {}});
            continue;
        }
        Section& cur = sections.back();
        // Lines before the first header get no key, and key lookups start at section 1, so they
        // never reach them.
        cur.lines.push_back(Line{std::string(raw), sections.size() > 1 ? keyOf(raw) : std::string()});
    }
    return f;
}

namespace {

// The last text load() parsed and its document.
struct LastLoad {
    // Guards text and document together: text is the bytes that were loaded, and document is their
    // parse.
    std::mutex lock;
    std::string text;
    IniFile document;
} lastLoad;

}  // namespace

IniFile IniFile::load(const std::string& path, LoadStatus* status, std::string* reason) {
    std::string data;
    // errno is cleared before the read and copied right after it, because the calls below may
    // change it.
    errno = 0;
    const files::Status read = files::readWholeFile(path, kMaxFileBytes, data);
    const int error = errno;
    LoadStatus result = LoadStatus::Ok;
    std::string why;
    if (read == files::Status::kMissing) {
        result = LoadStatus::Missing;
    } else if (read != files::Status::kOk) {
        result = LoadStatus::Unreadable;
        why = files::describe(read);
        if (read == files::Status::kUnreadable && error != 0) why += std::string(": ") + std::strerror(error);
    } else if (data.rfind("\xFF\xFE", 0) == 0 || data.rfind("\xFE\xFF", 0) == 0) {
        result = LoadStatus::NotText;
        why = "is UTF-16 text, not the UTF-8 an INI file is read as";
    }
    // Only not-regular and too-large files are logged here; a missing file is not.
    if (read == files::Status::kNotRegular || read == files::Status::kTooLarge)
        logger::log("SETTINGS", "Not reading " + path + ": " + files::describe(read));
    if (status) *status = result;
    if (reason) *reason = std::move(why);
    if (result != LoadStatus::Ok) return parse(std::string_view());
    // The settings file is read several times while the program starts (the instance check,
    // the settings, the effects, the hotkeys, the saved queue); with a saved queue of tens of
    // thousands of entries each parse costs tens of milliseconds before the first sound. The
    // last text parsed is kept with its document: the same bytes again are a shared copy.
    std::lock_guard<std::mutex> g(lastLoad.lock);
    // The whole text is compared with the cached text, and on a match nothing is parsed. The
    // returned document shares the cached sections, so a caller's later set() copies them in
    // mutableSections and the cache stays as it was loaded.
    if (data != lastLoad.text) {
        lastLoad.document = parse(data);
        lastLoad.text = std::move(data);
    }
    return lastLoad.document;
}

// Drops the cache's share; documents already returned keep their sections.
void IniFile::forgetLastLoad() {
    std::lock_guard<std::mutex> g(lastLoad.lock);
    lastLoad.text = std::string();
    lastLoad.document = IniFile();
}

// The pre-section has an empty header, so only its lines are written.
std::string IniFile::serialize() const {
    std::string out;
    for (const Section& s : sections()) {
        if (!s.header.empty()) out += s.header + eol_;
        for (const Line& l : s.lines) out += l.text + eol_;
    }
    return out;
}

bool IniFile::save(const std::string& path, std::string* reason) const {
    return files::replaceContents(path, serialize(), reason);
}

// A link is resolved first, because its target's folder is where save makes the temporaries. A
// directory error ends the scan.
int IniFile::removeStaleTemporaries(const std::string& path) {
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);
    const std::string prefix = files::temporaryPrefix(target.filename().string());
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // O_NOFOLLOW makes links fail to open, so they are skipped. O_NONBLOCK keeps a FIFO from
        // blocking the open.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A save in progress holds its lock; a killed one's lock went with its process.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::vector<IniFile::Section>& IniFile::mutableSections() {
    // Copy-on-write: after b = a, b.set() sees use_count 2 and gives b its own vector, while a
    // keeps the old one. The load cache counts as a sharer too.
    if (sections_.use_count() > 1) sections_ = std::make_shared<std::vector<Section>>(*sections_);
    return *sections_;
}

// Goes through mutableSections, so the pointer it returns points into this document's own vector
// before a caller changes it. The scan starts at 1 to skip the pre-section.
IniFile::Section* IniFile::findSection(std::string_view name) {
    std::vector<Section>& all = mutableSections();
    for (std::size_t i = 1; i < all.size(); ++i)
        if (pathtext::equalsNoCase(all[i].name, name)) return &all[i];
    return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    const std::vector<Section>& all = sections();
    for (std::size_t i = 1; i < all.size(); ++i)
        if (pathtext::equalsNoCase(all[i].name, name)) return &all[i];
    return nullptr;
}

IniFile::Line* IniFile::findLine(Section& s, std::string_view key) {
    // The first match wins. Lines with an empty key are skipped, so even an empty key argument
    // finds no comment or blank line.
    for (Line& l : s.lines)
        if (!l.key.empty() && pathtext::equalsNoCase(l.key, key)) return &l;
    return nullptr;
}

const IniFile::Line* IniFile::findLine(const Section& s, std::string_view key) {
    return findLine(const_cast<Section&>(s), key);
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    const Line* l = s ? findLine(*s, key) : nullptr;
    if (!l) return std::nullopt;
    return std::string(valueOf(l->text));
}

std::string IniFile::getString(std::string_view section, std::string_view key, std::string_view def,
                               std::size_t maxChars) const {
    const std::optional<std::string> v = get(section, key);
    // maxChars 5 keeps 4 characters; maxChars 0 keeps none and gives an empty string. def is cut
    // the same way.
    const std::size_t keep = maxChars > 0 ? maxChars - 1 : 0;
    return std::string(cutChars(v ? std::string_view(*v) : def, keep));
}

int IniFile::getInt(std::string_view section, std::string_view key, int def) const {
    const std::optional<std::string> v = get(section, key);
    // Only a missing or empty value gives def; a value with no digits gives 0.
    if (!v || v->empty()) return def;
    std::string_view t = trim(*v);  // blanks inside quotes
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    long long n = 0;
    bool any = false;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        any = true;
        // n stops at INT_MAX + 1, so n * 10 cannot overflow, and "-2147483648" gives INT_MIN
        // exactly. "99999999999" saturates and is clamped to INT_MAX. Digits end at the first
        // non-digit, so "12abc" gives 12.
        n = std::min<long long>(n * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (!any) return 0;
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

double IniFile::getDouble(std::string_view section, std::string_view key, std::string_view def) const {
    const std::optional<std::string> v = get(section, key);
    // def goes through the same parser, so a def of "abc" gives 0.
    return parseLeadingDouble(v ? std::string_view(*v) : def);
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    return s && findLine(*s, key);
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

std::vector<const IniFile::Line*> IniFile::firstKeyLines(const Section& s) {
    std::vector<const Line*> out;
    std::unordered_set<std::string> seen;
    seen.reserve(s.lines.size());  // a saved queue is tens of thousands of keys
    for (const Line& l : s.lines)
        if (!l.key.empty() && seen.insert(pathtext::asciiLower(l.key)).second) out.push_back(&l);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = findSection(section))
        for (const Line* l : firstKeyLines(*s)) out.push_back(l->key);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(std::string_view section,
                                                                  std::size_t maxChars) const {
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = findSection(section);
    if (!s) return out;
    const std::size_t keep = maxChars > 0 ? maxChars - 1 : 0;
    for (const Line* l : firstKeyLines(*s)) out.emplace_back(l->key, cutChars(valueOf(l->text), keep));
    return out;
}

IniFile::Line IniFile::keyLine(std::string_view key, std::string_view value) {
    std::string v(value);
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    // Example: " a" and 'x' are written inside double quotes, so get() returns them exactly as
    // given. A lone " needs no quotes, because valueOf strips only a pair.
    const bool needsQuotes = !v.empty() && (kBlanks.find(v.front()) != std::string_view::npos ||
                                            kBlanks.find(v.back()) != std::string_view::npos ||
                                            (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front()));
    if (needsQuotes) v = '"' + v + '"';
    return Line{std::string(key) + "=" + v, std::string(key)};
}

IniFile::Section& IniFile::findOrAddSection(std::string_view name) {
    if (Section* s = findSection(name)) return *s;
    std::vector<Section>& all = mutableSections();
    all.push_back(Section{"[" + std::string(name) + "]", std::string(name), {}});
    return all.back();
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    Line line = keyLine(key, value);
    Section& s = findOrAddSection(section);
    if (Line* l = findLine(s, key)) {
        // Only the text changes; the stored key keeps the spelling that was first read.
        l->text = std::move(line.text);
        return;
    }
    // After the last key line, so trailing blank lines and comments keep separating sections.
    auto lastKey = std::find_if(s.lines.rbegin(), s.lines.rend(), [](const Line& l) { return !l.key.empty(); });
    // base() is the position just after that key line. With no key lines it is begin, so the new
    // line goes first in the section.
    s.lines.insert(lastKey.base(), std::move(line));
}

void IniFile::setInt(std::string_view section, std::string_view key, int value) {
    set(section, key, std::to_string(value));
}

void IniFile::setBool(std::string_view section, std::string_view key, bool value) {
    set(section, key, value ? "1" : "0");
}

void IniFile::setDouble(std::string_view section, std::string_view key, double value, int decimals) {
    set(section, key, formatFixed(value, decimals));
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return;
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && pathtext::equalsNoCase(l.key, key); });
}

void IniFile::clearSection(std::string_view section) {
    Section* s = findSection(section);
    if (!s) return;
    std::erase_if(s->lines, [](const Line& l) { return !l.key.empty(); });
}

void IniFile::replaceKeys(std::string_view section,
                          const std::vector<std::pair<std::string, std::string>>& entries) {
    clearSection(section);
    // An existing section stays, cleared; a missing one is not created.
    if (entries.empty()) return;
    Section& s = findOrAddSection(section);
    std::vector<Line> lines;
    lines.reserve(entries.size() + s.lines.size());
    for (const auto& [key, value] : entries) lines.push_back(keyLine(key, value));
    // The section's remaining non-key lines follow the new entries.
    std::move(s.lines.begin(), s.lines.end(), std::back_inserter(lines));
    s.lines = std::move(lines);
}

void IniFile::removeSection(std::string_view section) {
    std::vector<Section>& all = mutableSections();
    // Only the first matching section is removed, so a later duplicate becomes the one that is
    // read.
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (pathtext::equalsNoCase(all[i].name, section)) {
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace storage
