// The table of user-visible texts in English and French, built in code (no file to ship).
//
// Keys are the English texts exactly as the program passes them to tr(): with the "&" of
// mnemonics, "\t" plus the accelerator text of menu items, trailing colons and blanks, and
// printf placeholders. The English text of a key is the key itself, except for the symbolic
// keys (BTN_*, LANG_*, ONE_*), the recording template hint, and the keys reworded because their
// English names a mechanism of another platform (see rewordings()). A few keys have no French
// text on purpose; the French UI then shows the English one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace i18n {

enum class Language { kEnglish, kFrench };

// One row of the built-in table. `english` is null when the English text is the key itself;
// `french` is null when the key has no French text (or takes it from rewordings()).
struct TextRow {
    const char* key;
    const char* english;
    const char* french;
};

// A key whose text as first written names things that do not exist here (an .exe or .dll,
// a Windows folder, backslash paths, the closed audio library); `english` and `french` are
// what the program shows instead, in the same place and with the same placeholders.
struct Rewording {
    const char* key;
    const char* english;
    const char* french;
};

// Keys whose text is described rather than quoted where the dialogs are laid out; the dialog
// code passes these constants to tr().
inline constexpr const char* kApiKeyConsoleHint =
    "Get a free API key at console.cloud.google.com (YouTube Data API v3).";
inline constexpr const char* kStationUrlExampleHint = "(e.g. http://stream.example.com:8000/live)";
inline constexpr const char* kFeedUrlExampleHint = "(e.g. https://example.com/podcast/feed.xml)";
// The resource text of the recording template hint; tr() turns it into the list of tokens.
inline constexpr const char* kRecordingTemplateHint =
    "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)";

// The rows by area, each in the order the texts were first added.
std::span<const TextRow> symbolicTexts();       // BTN_*, LANG_*, ONE_*
std::span<const TextRow> messageTexts();        // messages, announcements, popup menus
std::span<const TextRow> optionTexts();         // Options dialog, status bar, shell messages
std::span<const TextRow> menuAndDialogTexts();  // menu bar and dialog resources
std::span<const Rewording> rewordings();        // the one list of platform rewordings

class StringTable {
public:
    // Stores or replaces the text of `key` in language "en" or "fr"; any other code is ignored.
    void add(std::string_view language, std::string_view key, std::string_view text);

    // The text of `key` in `language`, or null when that language has none.
    const std::string* find(Language language, std::string_view key) const;

    // Every key, in the order of its first addition.
    const std::vector<std::string>& keys() const { return order_; }

private:
    std::unordered_map<std::string, std::string> english_;
    std::unordered_map<std::string, std::string> french_;
    std::vector<std::string> order_;
};

// Builds a table from the rows: symbolic keys, messages, options, menus and dialogs, each key
// in English then French, and finally the rewordings over the keys they replace.
StringTable buildStringTable();

// The process-wide table: built on first use (or by setupTranslations) and read-only after,
// so any thread may read it.
const StringTable& stringTable();
void setupTranslations();

}  // namespace i18n
