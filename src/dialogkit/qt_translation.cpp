/*
 * Keeps at most one Qt translator installed and swaps it on each call. The static owns the
 * translator, so it stays alive for as long as it is installed.
 */
#include "dialogkit/qt_translation.h"

#include "platform/localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace dialogkit {

bool applyQtTranslation() {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const std::string language = i18n::currentLanguage();
    // The earlier translator is already removed, so English leaves Qt's texts untranslated.
    if (language == "en") return true;
    auto translator = std::make_unique<QTranslator>();
    // If loading fails, none remains installed.
    if (!translator->load(QString::fromStdString("qtbase_" + language), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace dialogkit
