// The search's diagnostic lines, written to the Qt logging category "vireon.youtube.search",
// which is off by default (QT_LOGGING_RULES="vireon.youtube.search.debug=true" turns it on).
// They never carry the API key.
#pragma once

#include <string>

namespace youtube {

void diagnostics(const std::string& line);

}  // namespace youtube
