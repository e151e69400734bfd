// Conversions at the boundary between the Qt shell (QString) and the code below it (UTF-8).
#pragma once

#include "platform/localization.h"

#include <QString>

#include <string>

namespace shell {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string u8(const QString& text) { return text.toStdString(); }
// The translation of an English text, as a QString.
inline QString qtr(const char* key) { return qs(i18n::tr(key)); }
inline QString qtr(const QString& key) { return qs(i18n::tr(u8(key))); }

}  // namespace shell
