/*
 * Builds the English and French text table by adding every area's rows to a StringTable and then
 * adding the platform rewordings on top. Because the rewordings come last, their texts replace
 * what the rows gave for the same keys. StringTable keeps one map per language and a list of keys
 * in the order each was first added; find reads only the map of the language asked for.
 * stringTable() builds the table once into a function-local static, and setupTranslations only
 * forces that first build.
 */
#include "platform/string_table.h"

#include <array>

namespace i18n {
namespace {

// Every text whose first wording names something of another platform, with the wording that is
// true for this build. The keys stay as written (callers pass them to tr()); only the texts
// shown and spoken change.
constexpr std::array kRewordings = {
    Rewording{"Failed to initialize BASS audio library.",
              "Failed to initialize the audio output.",
              "Impossible d'initialiser la sortie audio."},
    Rewording{"Unsupported stream format. Check bass_aac.dll is in lib folder.",
              "Unsupported stream format. Its codec or container cannot be decoded.",
              "Format de flux non pris en charge. Son codec ou son conteneur ne peut pas être "
              "décodé."},
    Rewording{"No Windows download available for this release.",
              "No Linux download available for this release.",
              "Aucun téléchargement pour Linux n'est disponible pour cette version."},
    Rewording{"Could not open the manual. Make sure the docs folder is present alongside "
              "Vireon.exe.",
              "Could not open the manual. Make sure the docs folder is present alongside the "
              "vireon program.",
              "Impossible d'ouvrir le manuel. Vérifiez que le dossier docs se trouve à côté du "
              "programme vireon."},
    Rewording{"Could not open readme.txt. Make sure the docs folder is present alongside "
              "Vireon.exe.",
              "Could not open readme.txt. Make sure the docs folder is present alongside the "
              "vireon program.",
              "Impossible d'ouvrir readme.txt. Vérifiez que le dossier docs se trouve à côté du "
              "programme vireon."},
    Rewording{"Failed to register window class.",
              "Failed to start the user interface.",
              "Impossible de démarrer l'interface utilisateur."},
    Rewording{"MIDI playback settings (BASSMIDI):",
              "MIDI playback settings (FluidSynth):",
              "Réglages de lecture MIDI (FluidSynth) :"},
    Rewording{"yt-dlp not found.\n\nVireon looks for it in:\n"
              "  - %LOCALAPPDATA%\\Vireon\\yt-dlp.exe\n"
              "  - <install>\\lib\\yt-dlp.exe\n"
              "  - system PATH",
              "yt-dlp not found.\n\nVireon looks for it in:\n"
              "  - ~/.cache/Vireon/yt-dlp (the cache folder of Vireon)\n"
              "  - <install>/lib/yt-dlp\n"
              "  - system PATH",
              "yt-dlp est introuvable.\n\nVireon le cherche dans :\n"
              "  - ~/.cache/Vireon/yt-dlp (le dossier de cache de Vireon)\n"
              "  - <installation>/lib/yt-dlp\n"
              "  - le PATH du système"},
};

// Each row gives an English entry, which falls back to the key when `english` is null, and a
// French entry only when `french` is non-null. A key without French text is therefore missing from
// the French map, and find returns null for it. Example: {"&File", nullptr, "&Fichier"} stores en
// "&File" → "&File" and fr "&File" → "&Fichier".
void addRows(StringTable& table, std::span<const TextRow> rows) {
    for (const TextRow& row : rows) {
        table.add("en", row.key, row.english != nullptr ? row.english : row.key);
        if (row.french != nullptr) table.add("fr", row.key, row.french);
    }
}

}  // namespace

// The span views a namespace-scope constexpr array, which has static storage, so the span stays
// valid for the whole run.
std::span<const Rewording> rewordings() { return kRewordings; }

// Only "en" and "fr" are stored; any other code returns before order_ is touched, so it never adds
// a key.
void StringTable::add(std::string_view language, std::string_view key, std::string_view text) {
    std::unordered_map<std::string, std::string>* map = nullptr;
    if (language == "en") map = &english_;
    else if (language == "fr") map = &french_;
    else return;
    std::string k(key);
    // This check must come before the insertion below, or the key would already look known. A key
    // enters order_ only the first time either map sees it. Adding its French text after its
    // English one, or a rewording over a row, therefore replaces a text without listing the key
    // twice.
    if (!english_.contains(k) && !french_.contains(k)) order_.push_back(k);
    (*map)[std::move(k)] = std::string(text);
}

// Any Language other than kFrench reads the English map. The key is copied into a std::string
// because the maps use the default hash and equality, which do not take a string_view directly.
const std::string* StringTable::find(Language language, std::string_view key) const {
    const auto& map = language == Language::kFrench ? french_ : english_;
    auto it = map.find(std::string(key));
    return it == map.end() ? nullptr : &it->second;
}

// Areas are added in a fixed order, so keys() lists symbolic keys first, then messages, options,
// and menus and dialogs. Example: "MIDI playback settings (BASSMIDI):" gets its English text from
// its menu row (the key itself) and then "MIDI playback settings (FluidSynth):" from the
// rewording. It gets its French only from the rewording, since its row's French is null.
StringTable buildStringTable() {
    StringTable table;
    addRows(table, symbolicTexts());
    addRows(table, messageTexts());
    addRows(table, optionTexts());
    addRows(table, menuAndDialogTexts());
    for (const Rewording& r : kRewordings) {
        table.add("en", r.key, r.english);
        table.add("fr", r.key, r.french);
    }
    return table;
}

// A function-local static is initialised once, and the language makes that first initialisation
// thread-safe; every later call returns the same const object.
const StringTable& stringTable() {
    static const StringTable table = buildStringTable();
    return table;
}

// stringTable() is called only for its side effect, so the cost of building happens here rather
// than at the first lookup.
void setupTranslations() { stringTable(); }

}  // namespace i18n
