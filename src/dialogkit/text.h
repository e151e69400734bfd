// Texts at the boundary between Qt widgets (QString) and the code below them (UTF-8), and the
// translation of an English key as a QString.
#pragma once

#include "platform/localization.h"

#include <QString>

#include <string>

namespace dialogkit {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u8(const QString& text) { return text.toStdString(); }
inline QString qtr(const char* key) { return qs(i18n::tr(key)); }
inline QString qtr(const QString& key) { return qs(i18n::tr(u8(key))); }

// A label's text as the name of what it labels: "&Show:" -> "Show:" ("&&" stays one "&").
QString withoutMnemonic(const QString& text);

}  // namespace dialogkit
