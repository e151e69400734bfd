// tr() with its fallbacks, the language switch and the language taken from the locale.
#include "platform/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The language chosen stays set after a test, so TearDown returns to English for the tests that
// follow.
class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override { i18n::setLanguage("en"); }
};

TEST_F(LocalizationTest, LooksUpTheActiveLanguageThenFallsBack) {
    struct Case {
        const char* language;
        const char* key;
        std::string expected;
    };
    // The cases show the lookup order: the active language's text, then the English text, then the
    // key itself. Symbolic keys such as BTN_CANCEL always resolve through a map.
    const Case cases[] = {
        {"fr", "Nothing playing", "Aucune lecture en cours"},
        {"en", "Nothing playing", "Nothing playing"},
        {"fr", "E&xit\tAlt+F4", "&Quitter\tAlt+F4"},
        {"fr", "&Output device:", "Périphérique de &sortie :"},
        {"fr", "Duration: %d hours, %d minutes, %d seconds", "Durée : %d heures, %d minutes, %d secondes"},
        {"fr", "REC", "ENR"},
        // no French text: the English one
        {"fr", "Effects activated", "Effects activated"},
        {"fr", "Preparing download...", "Preparing download..."},
        // in neither map: the key itself
        {"fr", "/home/user/Music/song.mp3", "/home/user/Music/song.mp3"},
        {"en", "Some text no one translated", "Some text no one translated"},
        {"fr", "", ""},
        // symbolic keys
        {"en", "BTN_CANCEL", "Cancel"},
        {"fr", "BTN_SAVE", "Enregistrer"},
        // the recording hint becomes the token list in both languages
        {"en", i18n::kRecordingTemplateHint, "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})"},
        {"fr", i18n::kRecordingTemplateHint, "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
        // reworded keys show the text that is true here
        {"en", "Failed to initialize BASS audio library.", "Failed to initialize the audio output."},
        {"fr", "Failed to initialize BASS audio library.", "Impossible d'initialiser la sortie audio."},
        {"en", "No Windows download available for this release.", "No Linux download available for this release."},
    };
    // Each case sets its own language, so the order of the cases does not matter.
    for (const Case& c : cases) {
        i18n::setLanguage(c.language);
        EXPECT_EQ(i18n::tr(c.key), c.expected) << c.language << " " << c.key;
    }
}

TEST_F(LocalizationTest, CountsTakeTheSingularOrThePluralOfTheirLanguage) {
    struct Case {
        const char* language;
        long long count;
        const char* one;
        const char* many;
        const char* expected;
    };
    // French uses the singular for 0 and 1, English only for 1: 0 gives "0 fichier chargé" but "0
    // files loaded". The singular is named by a symbolic key and the plural by its English text.
    const Case cases[] = {
        {"en", 1, "ONE_FILE_LOADED", "files loaded", "1 file loaded"},
        {"en", 3, "ONE_FILE_LOADED", "files loaded", "3 files loaded"},
        {"en", 0, "ONE_FILE_LOADED", "files loaded", "0 files loaded"},
        {"fr", 1, "ONE_FILE_LOADED", "files loaded", "1 fichier chargé"},
        {"fr", 3, "ONE_FILE_LOADED", "files loaded", "3 fichiers chargés"},
        {"fr", 0, "ONE_FILE_LOADED", "files loaded", "0 fichier chargé"},
        {"en", 1, "ONE_FILE_PASTED", "files pasted", "1 file pasted"},
        {"fr", 1, "ONE_FILE_PASTED", "files pasted", "1 fichier collé"},
        {"fr", 3, "ONE_FILE_PASTED", "files pasted", "3 fichiers collés"},
        {"en", 1, "ONE_REMOVED", "removed", "1 removed"},
        {"en", 3, "ONE_REMOVED", "removed", "3 removed"},
        {"fr", 1, "ONE_REMOVED", "removed", "1 élément retiré"},
        {"fr", 3, "ONE_REMOVED", "removed", "3 éléments retirés"},
    };
    for (const Case& c : cases) {
        i18n::setLanguage(c.language);
        EXPECT_EQ(i18n::countText(c.count, c.one, c.many), c.expected) << c.language << " " << c.count;
    }
}

TEST_F(LocalizationTest, CountFormatsChooseTheFormByLanguage) {
    struct Case {
        const char* language;
        long long count;
        const char* expected;
    };
    // The same rule applies with a format: French 0 and 1 take the singular, while English 0 takes
    // the plural.
    const Case cases[] = {
        {"en", 1, "Found 1 station"},       {"en", 0, "Found 0 stations"},    {"en", 12, "Found 12 stations"},
        {"fr", 0, "0 station trouvée"},     {"fr", 1, "1 station trouvée"},   {"fr", 2, "2 stations trouvées"},
    };
    for (const Case& c : cases) {
        i18n::setLanguage(c.language);
        EXPECT_EQ(i18n::countFormat(c.count, "Found %d station", "Found %d stations"), c.expected)
            << c.language << " " << c.count;
    }
}

TEST_F(LocalizationTest, NullKeyGivesEmptyText) {
    const char* none = nullptr;
    EXPECT_EQ(i18n::tr(none), "");
}

TEST_F(LocalizationTest, OnlyFrSelectsFrench) {
    const std::pair<const char*, const char*> cases[] = {
        {"fr", "fr"}, {"en", "en"}, {"de", "en"}, {"FR", "en"}, {"fr_FR", "en"}, {"", "en"}};
    for (const auto& [code, expected] : cases) {
        // Setting French first makes a fall back to English show as a change rather than as a
        // leftover from the previous case.
        i18n::setLanguage("fr");
        i18n::setLanguage(code);
        EXPECT_EQ(i18n::currentLanguage(), expected) << code;
    }
}

// Sets an environment variable for one scope, or removes it when given nullptr, and puts back the
// old value or absence on destruction. name_ keeps only the pointer, so the name must outlive the
// object; the tests pass string literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv can change what getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultLanguage, FollowsThePrimaryLanguageOfTheLocale) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // French is chosen when the locale's language part is exactly fr, as in fr, fr_FR.UTF-8 or
    // fr_BE@euro. "fry_NL", C and empty or unset values give English, and LC_ALL=C overrides
    // French in both other variables.
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, nullptr, "fr_CA.UTF-8", "fr"},
        {nullptr, nullptr, "fr", "fr"},
        {nullptr, nullptr, "fr_BE@euro", "fr"},
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "fry_NL", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "", "en"},
        // LC_MESSAGES wins over LANG, LC_ALL over both; empty values are skipped
        {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr"},
        {nullptr, "en_GB.UTF-8", "fr_FR.UTF-8", "en"},
        {"C", "fr_FR.UTF-8", "fr_FR.UTF-8", "en"},
        {"fr_CH.UTF-8", "en_US.UTF-8", nullptr, "fr"},
        {"", "", "fr_FR.UTF-8", "fr"},
    };
    for (const Case& c : cases) {
        // The three objects are destroyed at the end of each iteration, so every case starts from
        // the environment the test began with.
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv messages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(i18n::defaultLanguage(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
