// Texts of the history dialogs: translated keys as QString, and a label's text as the
// accessible name of the control it labels.
#pragma once

#include "platform/localization.h"

#include <QString>

namespace history {

inline QString uiText(const char* key) { return QString::fromStdString(i18n::tr(key)); }

// "&Show:" -> "Show:" ("&&" stays one "&").
inline QString withoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

}  // namespace history
