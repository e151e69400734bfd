// The content of the built-in string table: placeholders, mnemonics, accelerator texts,
// rewordings and the keys that deliberately have no French text.
#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

using i18n::Language;
using i18n::stringTable;

namespace {

// printf conversions in order ("%d", "%.1f", "%ls", "%%", ...). A "%" that does not start a
// well-formed conversion ("100%)", "%LOCALAPPDATA%") is literal text and is skipped.
std::vector<std::string> placeholders(const std::string& text) {
    // Collects each conversion in the order found, so the tests compare kind and order together.
    // "%%" is recorded as its own entry, so adding or dropping an escaped percent also shows as a
    // mismatch.
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        size_t j = i + 1;
        // A doubled percent is taken whole, and i jumps past the second '%'. So "%%d" gives "%%"
        // and leaves the 'd' as plain text rather than a "%d".
        if (j < text.size() && text[j] == '%') {
            found.push_back("%%");
            i = j;
            continue;
        }
        while (j < text.size() && std::string_view("-+#0").find(text[j]) != std::string_view::npos) ++j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        // Precision is optional. The '.' and its digits are consumed so that "%.1f" reaches the
        // 'f'. "%.f" also parses, with no digits after the dot.
        if (j < text.size() && text[j] == '.') {
            ++j;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        }
        // Two-letter modifiers are tried before their one-letter prefixes, so "%lld" takes "ll"
        // and not "l" followed by a stray 'l'. At most one modifier is consumed. For
        // "%LOCALAPPDATA%", the "L" matches here, then 'O' is no conversion letter, so nothing is
        // recorded.
        for (std::string_view length : {"hh", "ll", "h", "l", "L", "z", "j", "t"}) {
            // compare with j equal to text.size() only compares an empty tail. A '%' at the very
            // end still reaches the letter check and is dropped.
            if (text.compare(j, length.size(), length) == 0) {
                j += length.size();
                break;
            }
        }
        // Only a known conversion letter makes a placeholder. Otherwise i is left alone and
        // scanning resumes right after the '%'. So "-50 % à" yields nothing, because a space
        // follows the '%'.
        if (j < text.size() && std::string_view("diouxXeEfFgGaAcsp").find(text[j]) != std::string_view::npos) {
            // The whole span from '%' to the letter is kept, flags and width included, so "%02d"
            // and "%2d" count as different placeholders.
            found.push_back(text.substr(i, j - i + 1));
            i = j;
        }
    }
    return found;
}

// A missing entry, in either language, reads as an empty string. Checks on a text without French
// then see "" instead of a null pointer.
std::string textOf(Language language, const std::string& key) {
    const std::string* text = stringTable().find(language, key);
    return text == nullptr ? std::string() : *text;
}

// The mnemonic character of a menu or control text (lower-cased), 0 when it has none.
// "&&" is a literal ampersand.
char mnemonic(const std::string& text) {
    // The bound i + 1 < size means a lone '&' as the last character is never a mnemonic. "Paste
    // from clip&board" gives 'b'. "&&Save" skips the pair and, with no other '&', gives 0.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Lower-casing makes "&File" and "&file" the same mnemonic when groups are checked for
        // clashes.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Counts every single '&', whereas mnemonic stops at the first one. "&a&b" counts 2; "&&a" counts
// 0.
int mnemonicCount(const std::string& text) {
    int count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') ++count;
        // The character after any '&' is stepped over in both cases. In "&&&x" the pair is skipped
        // and the third '&' marks 'x', giving 1.
        ++i;
    }
    return count;
}

// Keeps the tab itself and everything after it: "&Open...\tCtrl+O" gives "\tCtrl+O". A text with
// no tab gives "", so a French text that adds or drops the tab also mismatches.
std::string afterTab(const std::string& text) {
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab);
}

// Reads the lead byte's high bits to find how many continuation bytes follow: 0 for ASCII, 1 for
// 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx. Each of those bytes must then be 10xxxxxx.
bool isValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        // For 'é' (C3 A9) as a whole two-byte string, i + 1 is 1, below the size of 2, so it
        // passes. A text cut right after C3 has size 1 and fails here.
        if (i + follow >= s.size()) return false;
        for (size_t k = 0; k < follow; ++k)
            if ((static_cast<unsigned char>(s[++i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

TEST(PlaceholderParser, ReadsConversionsAndSkipsLiteralPercent) {
    using V = std::vector<std::string>;
    // The "(%d%%)" tail shows both kinds in one run: "%d" as a conversion, then "%%" as its own
    // entry.
    EXPECT_EQ(placeholders("Downloading: %.1f MB / %.1f MB (%d%%)"), (V{"%.1f", "%.1f", "%d", "%%"}));
    EXPECT_EQ(placeholders("%ls and %02d:%s"), (V{"%ls", "%02d", "%s"}));
    // A space after each '%' leaves nothing to parse. A French text can therefore write a literal
    // percent this way without it counting as a placeholder.
    EXPECT_EQ(placeholders("&Tempo (-50 % à +100 %)"), V{});
    // The "L" is read as a length modifier, but 'O' ends the attempt. The closing '%' is followed
    // by a backslash. Both are literal.
    EXPECT_EQ(placeholders("in %LOCALAPPDATA%\\Vireon"), V{});
}

// Keys without French are skipped. Every other French text must keep the English text's
// conversions in the same order, so swapping "%s" and "%d" in a translation fails here.
TEST(StringTable, FrenchPlaceholdersMatchEnglishInKindAndOrder) {
    for (const std::string& key : stringTable().keys()) {
        const std::string* french = stringTable().find(Language::kFrench, key);
        if (french == nullptr) continue;
        EXPECT_EQ(placeholders(*french), placeholders(textOf(Language::kEnglish, key))) << key;
    }
}

TEST(StringTable, EnglishTextsKeepTheKeysPlaceholders) {
    // Callers format with the key's placeholders, so the shown English text (a rewording
    // included) must take the same arguments.
    for (const std::string& key : stringTable().keys()) {
        if (key == i18n::kRecordingTemplateHint) continue;  // shown as a hint, never formatted
        // The key string itself is parsed, since keys are English source texts carrying their own
        // conversions.
        EXPECT_EQ(placeholders(textOf(Language::kEnglish, key)), placeholders(key)) << key;
    }
}

// Keys are checked byte by byte to be below 0x80. Texts only need valid UTF-8, and a missing
// French text is "" and passes.
TEST(StringTable, KeysAreAsciiAndTextsAreUtf8) {
    for (const std::string& key : stringTable().keys()) {
        for (char c : key) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << key;
        EXPECT_TRUE(isValidUtf8(textOf(Language::kEnglish, key))) << key;
        EXPECT_TRUE(isValidUtf8(textOf(Language::kFrench, key))) << key;
    }
}

TEST(StringTable, NoKeyIsListedTwice) {
    std::set<std::string> seen;
    // The four row lists are checked together, so a key repeated across lists fails as well as one
    // repeated within a list. insert's second member is false on the repeat.
    for (auto rows : {i18n::symbolicTexts(), i18n::messageTexts(), i18n::optionTexts(),
                      i18n::menuAndDialogTexts()})
        for (const auto& row : rows) EXPECT_TRUE(seen.insert(row.key).second) << row.key;
}

TEST(StringTable, OnlyTheChosenKeysLackFrench) {
    // The sets are compared whole. A key newly lacking French fails, and so does a listed key that
    // gains French.
    const std::set<std::string> expected = {"Effects activated", "Preparing download...",
                                            "yt-dlp is present but failed to run.\n\nPath: "};
    std::set<std::string> missing;
    for (const std::string& key : stringTable().keys())
        if (stringTable().find(Language::kFrench, key) == nullptr) missing.insert(key);
    EXPECT_EQ(missing, expected);
}

TEST(StringTable, EveryRewordingReplacesAnExistingKeyInBothLanguages) {
    std::set<std::string> rowKeys;
    // Symbolic texts are left out here, so a rewording must target a message, option or
    // menu/dialog row.
    for (auto rows : {i18n::messageTexts(), i18n::optionTexts(), i18n::menuAndDialogTexts()})
        for (const auto& row : rows) rowKeys.insert(row.key);
    for (const auto& r : i18n::rewordings()) {
        EXPECT_TRUE(rowKeys.contains(r.key)) << "rewording of an unknown key: " << r.key;
        // ASSERT ends this test before std::string(r.french) could be built from a null pointer.
        ASSERT_NE(r.french, nullptr) << r.key;
        EXPECT_FALSE(std::string(r.french).empty()) << r.key;
        // The shown text in each language must equal the rewording, so a rewording overrides the
        // row's own text in both languages.
        EXPECT_EQ(textOf(Language::kEnglish, r.key), r.english);
        EXPECT_EQ(textOf(Language::kFrench, r.key), r.french);
        // The French rewording must keep the key's conversions, in order, just as the English text
        // must.
        EXPECT_EQ(placeholders(r.french), placeholders(r.key)) << r.key;
    }
}

// A missing French text is "" and passes. The "\\" entry is a single backslash, which keeps such
// path separators out of every shown text.
TEST(StringTable, NoShownTextNamesWindowsThings) {
    for (const std::string& key : stringTable().keys()) {
        for (Language language : {Language::kEnglish, Language::kFrench}) {
            const std::string text = textOf(language, key);
            for (const char* word : {".exe", ".dll", "%LOCALAPPDATA%", "BASS", "Windows", "\\"})
                EXPECT_EQ(text.find(word), std::string::npos) << word << " in " << text;
        }
    }
}

TEST(StringTable, FrenchKeepsTabAcceleratorAndMnemonicPresence) {
    for (const std::string& key : stringTable().keys()) {
        const std::string* french = stringTable().find(Language::kFrench, key);
        if (french == nullptr) continue;
        const std::string english = textOf(Language::kEnglish, key);
        // The accelerator after the tab must be byte-identical in French. "\tCtrl+O" cannot be
        // translated or dropped.
        EXPECT_EQ(afterTab(*french), afterTab(english)) << key;
        // Only the number of mnemonics must match; the letter may differ. Uniqueness of letters is
        // checked per group further down.
        EXPECT_EQ(mnemonicCount(*french), mnemonicCount(english)) << key;
        // A mnemonic on a space or punctuation mark fails. The character arrives lower-cased from
        // mnemonic.
        if (const char m = mnemonic(*french)) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(m))) << "mnemonic of " << *french;
        }
    }
}

// Menus and dialogs (or dialog tabs) as the program lays them out: within each, no two French
// texts may share a mnemonic.
struct MnemonicGroup {
    // Used only in failure messages.
    const char* name;
    // English keys; the test looks up each one's French text. A key such as "&Browse..." may sit
    // in several groups, and each group is checked on its own.
    std::vector<const char*> keys;
};

const std::vector<MnemonicGroup>& mnemonicGroups() {
    // Built once, on the first call, as a function-local static and reused afterwards. Within a
    // group, order only decides which text the failure message names as the second user of a
    // letter.
    static const std::vector<MnemonicGroup> groups = {
        {"menu bar", {"&File", "&Playback", "&Video", "&Help"}},
        {"File menu",
         {"&Open...\tCtrl+O", "Add &Folder...\tCtrl+Shift+O", "&Playlist...\tCtrl+P",
          "Open &URL...\tCtrl+U", "Paste from clip&board\tCtrl+V", "&YouTube...\tCtrl+Y",
          "&Radio...\tCtrl+R", "&Add Stream to Favorites...\tCtrl+D", "&Podcasts...\tCtrl+Shift+P",
          "&Schedule...\tCtrl+S", "Song &History...\tCtrl+Shift+H", "Recent &Files",
          "&Hide to Tray\tCtrl+H", "O&ptions...\tCtrl+,", "E&xit\tAlt+F4"}},
        {"Playback menu",
         {"&Play\tX", "Pa&use\tC", "Play/Pause\tSpace", "&Stop\tV", "P&revious\tZ", "&Next\tB",
          "S&huffle\tH", "R&epeat\tE", "Seek &Backward\tLeft", "Seek &Forward\tRight",
          "&Beginning\tHome", "&Jump to Time...\tJ", "Volume &Up\tUp", "Volume &Down\tDown",
          "Speak &Elapsed\tCtrl+Shift+E", "Speak &Remaining\tCtrl+Shift+R",
          "Speak &Total\tCtrl+Shift+T"}},
        {"Video menu",
         {"&Fullscreen\tF11", "Cycle &Subtitles", "&Load Subtitle File...", "Subtitles &Off",
          "Cycle &Audio Track", "Cycle Aspect &Ratio", "Take Scr&eenshot"}},
        {"Help menu",
         {"&Manual\tF1", "&Readme", "Check for &Updates...", "&Loaded Plugins...",
          "&Test YouTube playback", "C&lear YouTube cache...", "Audit dialog &layout..."}},
        {"tray menu", {"&Restore", "&Play/Pause", "&Stop", "P&revious", "&Next", "E&xit"}},
        {"presets menu", {"&Delete preset", "&Save current as new preset..."}},
        {"Options, Playback tab",
         {"&Output device:", "&Allow volume above 100%", "&Remember playback state on exit",
          "Remember p&osition if longer than:", "&Bring window to front when opening files",
          "&Load all files in folder when opening single file", "&Minimize to system tray",
          "Show &track name in window title", "Auto-ad&vance to next playlist item",
          "&Follow playback in playlist dialog", "Check for &updates on startup",
          "Allow &multiple instances", "Register all supported &file types",
          "Re&wind on pause (ms):", "Volu&me step:", "Lan&guage:"}},
        {"Options, Recording tab",
         {"&Output folder:", "&Browse...", "Filename &template:", "&Format:", "&Bitrate:"}},
        {"Options, Downloads tab",
         {"&Downloads folder:", "&Browse...", "&Organize downloads into folders by feed title"}},
        {"Options, Speech tab",
         {"&Announce track changes", "Speak &volume when adjusted",
          "Speak &effect value when adjusted"}},
        {"Options, Movement tab",
         {"&1 second", "&5 seconds", "1&0 seconds", "&30 seconds", "1 &minute", "5 m&inutes",
          "10 min&utes", "3&0 minutes", "1 &hour", "1 &track", "5 t&racks", "10 trac&ks",
          "1 c&hapter (if available)"}},
        {"Options, Global Hotkeys tab", {"&Enable global hotkeys", "&Add...", "&Edit...", "&Remove"}},
        {"Options, Effects tab",
         {"&Volume (0-400%)", "&Pitch (-12 to +12 semitones)", "&Tempo (-50% to +100%)",
          "Playback &Rate (0.5x - 2x)", "Re&verb:", "&Echo", "E&Q (Bass/Mid/Treble)",
          "&Compressor", "&Stereo Width (0-200%)", "Ce&nter Cancel (-100 to +100%)",
          "&3D Audio (HRTF/Binaural)", "Co&nvolution Reverb"}},
        {"Options, Advanced tab",
         {"&Buffer size:", "&Update period:",
          "Tempo/pitch &algorithm (changes apply on next file load):",
          "&Legacy volume (faster, but affects recordings)",
          "Disable &batch delay (only catches one file at a time)",
          "Reset station/podcast &order to alphabetical"}},
        {"Options, YouTube tab",
         {"&yt-dlp path:", "YouTube Data &API key (optional, enables search):"}},
        {"Options, SoundTouch tab",
         {"&Anti-alias filter", "AA filter &length:", "&Quick algorithm (lower quality, less CPU)",
          "&Prevent click (reduces artifacts)", "&Interpolation:", "&Sequence (ms):",
          "See&k window:", "&Overlap:"}},
        {"Options, Speedy tab", {"&Enable nonlinear speedup (recommended for speech)"}},
        {"Options, Signalsmith tab", {"&Quality preset:", "&Tonality limit (Hz, 0 = auto):"}},
        {"Options, MIDI tab",
         {"&SoundFont (.sf2/.sf3):", "&Browse...", "Ma&x voices (polyphony):",
          "Use s&inc interpolation (higher quality, more CPU)"}},
        {"Assign Global Hotkey", {"&Action:", "&Hotkey:"}},
        {"YouTube", {"&Search or paste URL:", "&Results:", "&Load More", "&Download"}},
        {"Song History", {"&Copy", "C&lear"}},
        {"Internet Radio, Favorites tab", {"&Add...", "&Import...", "&Export..."}},
        {"Internet Radio, Search tab",
         {"&Source:", "&Search", "Co&untry:", "S&tations:", "Add to &Favorites"}},
        {"Add Radio Station", {"Station &name:", "Stream &URL:"}},
        {"Scheduler", {"&Add...", "&Edit...", "&Remove"}},
        {"Scheduled event",
         {"&Name:", "&Action:", "&Source:", "&File:", "Ra&dio:", "&Date:", "&Time:", "&Repeat:",
          "D&uration:", "S&top:", "&Enabled"}},
        {"Podcasts, Subscriptions tab",
         {"&Subscriptions:", "&Episodes:", "&Download", "Download &All", "&Export OPML...",
          "&Refresh"}},
        {"Podcasts, Search tab",
         {"&Search iTunes:", "&Search", "S&ubscribe", "&Import OPML...", "&Add URL..."}},
        {"Add Podcast", {"Feed &URL:", "&Username:", "&Password:"}},
    };
    return groups;
}

TEST(StringTable, FrenchMnemonicsAreUniqueWithinEachMenuAndDialog) {
    for (const MnemonicGroup& group : mnemonicGroups()) {
        std::set<char> used;
        for (const char* key : group.keys) {
            const std::string* french = stringTable().find(Language::kFrench, key);
            // Every key listed in a group must have French. ASSERT ends the test at the first gap,
            // since the mnemonic lookup would otherwise dereference null.
            ASSERT_NE(french, nullptr) << group.name << ": no French for " << key;
            const char m = mnemonic(*french);
            // Texts without a mnemonic cannot clash and are skipped.
            if (m == 0) continue;
            // used holds lower-cased letters, so "&Action" and "&add" collide.
            EXPECT_TRUE(used.insert(m).second)
                << group.name << ": '" << m << "' used twice, again by " << *french;
        }
    }
}

}  // namespace
