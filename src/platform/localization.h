// The translation lookup used for every text that is shown or spoken, and the choice of the
// UI language (English or French).
//
// tr(key) looks the key up in the active language, then in the other one (so a key without a
// French text shows its English text in the French UI), and otherwise gives the key back. The
// table is built once and then only read, and the active language is atomic, so tr() may be
// called from any thread.
//
// Menus and dialogs hold their English texts; the shell translates them after creation by
// passing each control's or item's current text to tr() and setting the result when it
// differs. Because the lookup is by current text, a switch from English to French translates
// at once, while French texts (which are not keys) stay until the next start.
#pragma once

#include "platform/string_table.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace i18n {

std::string tr(std::string_view key);
std::string tr(const char* key);  // a null key gives the empty text

// A count with the words that follow it in the active language, singular or plural as the
// language wants it: `one` is the key of the singular words, `many` of the plural ones.
// countText(1, "ONE_FILE_LOADED", "files loaded") is "1 file loaded" ("1 fichier chargé");
// French takes the singular for 0 and 1, English for 1 alone.
std::string countText(long long count, const char* one, const char* many);
// The same choice for a printf-style key with one "%d": the singular key `one` or the plural
// key `many`, translated and filled with the count ("Found %d stations" -> "Found 1 station").
std::string countFormat(long long count, const char* one, const char* many);

// The translation of `key` with its "%d" placeholders replaced, in order, by `numbers`:
// trNumbers("Imported %d feeds, %d skipped", {4, 1}).
std::string trNumbers(const char* key, std::initializer_list<long long> numbers);

// "fr" selects French; any other code selects English.
void setLanguage(std::string_view code);
std::string currentLanguage();  // "en" or "fr"
Language activeLanguage();

// "fr" when the primary language of the user's locale (the first set of LC_ALL, LC_MESSAGES
// and LANG) is French, else "en".
std::string defaultLanguage();

// "fr" when the locale name ("fr_CA.UTF-8", "fr", "fr@euro") has French as its primary
// language, else "en".
std::string languageOfLocale(std::string_view localeName);

}  // namespace i18n
