/*
 * Writes each diagnostic line at debug level to a category whose default threshold, info, keeps it
 * hidden.
 */
#include "youtube/diagnostics.h"

#include <QLoggingCategory>

namespace youtube {
namespace {

Q_LOGGING_CATEGORY(searchCategory, "vireon.youtube.search", QtInfoMsg)

}  // namespace

void diagnostics(const std::string& line) { qCDebug(searchCategory, "%s", line.c_str()); }

}  // namespace youtube
