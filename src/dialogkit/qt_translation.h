// Qt's own texts (file dialogs, the names of keys in menus, ...) in the user's language: Qt's
// translation for the active UI language, installed on the application.
#pragma once

namespace dialogkit {

// Installs Qt's translation for i18n::currentLanguage() (none for English), replacing the one
// installed before. Returns false when the language's translation file is missing.
bool applyQtTranslation();

}  // namespace dialogkit
