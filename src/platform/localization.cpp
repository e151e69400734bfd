/*
 * Keeps the active language in an atomic and resolves every key against the shared string table,
 * falling back from one language to the other and then to the key itself. The count helpers pick
 * the singular or plural key by the language's rule before translating, then put the numbers in
 * place of "%d".
 */
#include "platform/localization.h"

#include <atomic>
#include <cstdlib>

namespace i18n {
namespace {

// Relaxed ordering is enough because no other data is published together with the language value.
std::atomic<Language> active{Language::kEnglish};

}  // namespace

std::string tr(std::string_view key) {
    const StringTable& table = stringTable();
    const Language first = active.load(std::memory_order_relaxed);
    // There are only two languages, so the fallback is always the one that is not active.
    const Language other = first == Language::kFrench ? Language::kEnglish : Language::kFrench;
    if (const std::string* text = table.find(first, key)) return *text;
    if (const std::string* text = table.find(other, key)) return *text;
    return std::string(key);
}

std::string tr(const char* key) { return key == nullptr ? std::string() : tr(std::string_view(key)); }

namespace {

// A count of 0 takes `many` in English and `one` in French; negative counts are plural in both.
bool singularCount(long long count) {
    return activeLanguage() == Language::kFrench ? (count == 0 || count == 1) : count == 1;
}

}  // namespace

std::string countText(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + tr(singularCount(count) ? one : many);
}

std::string countFormat(long long count, const char* one, const char* many) {
    std::string text = tr(singularCount(count) ? one : many);
    // Only the first "%d" is filled; a text without one is returned translated and unchanged.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

std::string trNumbers(const char* key, std::initializer_list<long long> numbers) {
    std::string text = tr(key);
    std::size_t at = 0;
    for (long long n : numbers) {
        // Each search resumes after the digits just inserted. Numbers left over when the
        // placeholders run out are ignored, and placeholders left over stay as "%d".
        at = text.find("%d", at);
        if (at == std::string::npos) break;
        const std::string digits = std::to_string(n);
        text.replace(at, 2, digits);
        at += digits.size();
    }
    return text;
}

void setLanguage(std::string_view code) {
    active.store(code == "fr" ? Language::kFrench : Language::kEnglish, std::memory_order_relaxed);
}

std::string currentLanguage() { return activeLanguage() == Language::kFrench ? "fr" : "en"; }

Language activeLanguage() { return active.load(std::memory_order_relaxed); }

std::string languageOfLocale(std::string_view localeName) {
    // The primary part ends at the first '_', '.', '@' or '-'; "fr_CA.UTF-8" gives "fr", and a
    // name with no separator is used whole. The comparison is case-sensitive.
    const std::string_view primary = localeName.substr(0, localeName.find_first_of("_.@-"));
    return primary == "fr" ? "fr" : "en";
}

std::string defaultLanguage() {
    // The first variable that is set and non-empty decides, even when a later one names another
    // language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return languageOfLocale(value);
    }
    return "en";
}

}  // namespace i18n
