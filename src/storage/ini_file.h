// A Windows-style INI document read and written whole.
//
// Reading follows the private-profile rules that our settings files were written for:
// section and key names match without regard to (ASCII) case; names and values are trimmed of
// blanks; a value enclosed in a matching pair of single or double quotes loses the quotes;
// lines whose first non-blank character is ';' are comments; a value never ends at a ';'.
// When a section or key occurs more than once, the first occurrence is the one read and
// written.
//
// Everything the reader does not understand (lines before the first section, comments, lines
// without '=', unknown sections and keys) is kept in its place, so a document parsed and
// serialised again differs only where it was changed. A UTF-8 byte-order mark is accepted and
// dropped; the line ending of the file read ("\r\n" or "\n") is kept; bytes are passed
// through unchanged (text is UTF-8 by convention).
//
// save() replaces the file atomically: it writes a temporary file in the same folder, flushes
// it to disk and renames it over the old one, so a crash, a full disk or an unwritable folder
// leaves the old file as it was and only makes save() return false. The temporary's name is
// made unique by mkstemp (".<name>.tmp-XXXXXX") and the file is locked while it is written,
// so a temporary left by a killed save can never block a later one and is recognised as
// stale by removeStaleTemporaries().
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage {

class IniFile {
public:
    enum class LoadStatus { Ok, Missing, Unreadable, NotText };

    // The largest file load() reads. Settings files stay far below it (the saved queue is
    // kept under half of it); a larger file is refused whole, never cut.
    static constexpr std::size_t kMaxFileBytes = std::size_t(32) << 20;

    // Reads `path`. A file that does not exist gives an empty document and Missing; one that
    // exists but cannot be read (a folder, a FIFO or device, no permission, larger than
    // kMaxFileBytes, an I/O error) gives an empty document and Unreadable, and is never
    // blocked on; one that starts with a UTF-16 byte-order mark (as some Windows editors save
    // it) cannot be read as INI text and gives an empty document and NotText. `reason` receives a
    // short English explanation for the log when the file exists but cannot be used.
    static IniFile load(const std::string& path, LoadStatus* status = nullptr, std::string* reason = nullptr);
    static IniFile parse(std::string_view text);
    // load() keeps the last text it parsed, so that reading the same file again costs a shared
    // copy; this lets that go (once the reads of start-up are done).
    static void forgetLastLoad();

    std::string serialize() const;
    // Atomic whole-file write (see above). Returns false when anything failed, with a short
    // English explanation in `reason`; the old file is then untouched. A symbolic link at
    // `path` is followed and its target replaced.
    bool save(const std::string& path, std::string* reason = nullptr) const;
    // Removes the temporaries that saves of `path` left behind when they were killed (also
    // those of older builds, named ".<name>.tmp-<pid>-<n>"); one a running save still holds
    // is kept. Returns how many were removed.
    static int removeStaleTemporaries(const std::string& path);

    // The value as the profile functions read it (trimmed, quotes removed); nullopt when the
    // section or key is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // The value cut to at most `maxChars - 1` Unicode characters (the profile functions read
    // into a buffer of `maxChars` characters including its terminator); `def` when missing.
    std::string getString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t maxChars) const;
    // Missing or empty value: `def`. Otherwise the leading decimal number (blanks and one sign
    // allowed before the digits, saturated to the int range); a value that does not start
    // with a number reads as 0.
    int getInt(std::string_view section, std::string_view key, int def) const;
    // A decimal read as text (at most 31 characters) and converted with the usual decimal
    // parser, independent of the C locale: the longest leading decimal number; `def` (parsed
    // the same way) when missing; 0 when the text does not start with a finite number.
    double getDouble(std::string_view section, std::string_view key, std::string_view def) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Key names of a section in file order (first occurrences only), as written in the file.
    std::vector<std::string> keys(std::string_view section) const;
    // The keys of a section with their values as getString reads them, in file order (first
    // occurrences only): one pass over the section, for sections of thousands of keys.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section, std::size_t maxChars) const;

    // Sets a key, in place when it exists, else appended after the section's last key line;
    // a missing section is appended at the end. The value is stored so that get() returns it
    // exactly: line breaks become spaces (a value is one line) and a value with surrounding
    // blanks or quotes is written inside double quotes.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void setInt(std::string_view section, std::string_view key, int value);
    void setBool(std::string_view section, std::string_view key, bool value);
    // Fixed notation with `decimals` digits after the point, always with '.', whatever the
    // C locale says.
    void setDouble(std::string_view section, std::string_view key, double value, int decimals);
    // Removes every line of the key in the section (duplicates included).
    void removeKey(std::string_view section, std::string_view key);
    // Removes every key line of the section, keeping its header (and its comments).
    void clearSection(std::string_view section);
    // clearSection, then set() for each entry in order (the names must differ), in one pass
    // over the section: the entries come first in the section, before its comments. Nothing
    // is created for no entries.
    void replaceKeys(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);
    void removeSection(std::string_view section);

private:
    struct Line {
        std::string text;  // the raw line, without its line ending
        std::string key;   // trimmed key name; empty for comments and other lines
    };
    struct Section {
        std::string header;  // the raw "[name]" line; empty for the lines before any section
        std::string name;
        std::vector<Line> lines;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    static Line* findLine(Section& s, std::string_view key);
    static const Line* findLine(const Section& s, std::string_view key);
    // The first occurrence of each key of the section, in file order.
    static std::vector<const Line*> firstKeyLines(const Section& s);
    // The line set() writes for `key` = `value`.
    static Line keyLine(std::string_view key, std::string_view value);
    Section& findOrAddSection(std::string_view name);

    // Copies share the sections until one of them changes: a document of tens of thousands of
    // lines is read at start by several readers, each with its copy.
    const std::vector<Section>& sections() const { return *sections_; }
    std::vector<Section>& mutableSections();

    // [0]: lines before any section
    std::shared_ptr<std::vector<Section>> sections_ = std::make_shared<std::vector<Section>>(1);
    std::string eol_ = "\n";
};

// Fixed-notation text of `value` with `decimals` digits after a '.', independent of the C
// locale (the written form of the "%.1f"-style keys).
std::string formatFixed(double value, int decimals);

}  // namespace storage
