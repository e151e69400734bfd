// Podcasting 2.0 chapter files: a JSON object whose "chapters" array holds objects with a
// "startTime" in seconds and a "title".
#pragma once

#include "engine/tags/chapter.h"

#include <string_view>
#include <vector>

namespace podcasts {

// The chapters in file order. Every object of the array gives a chapter: a missing, negative
// or non-numeric startTime reads as 0, a missing title as empty. Text that is not such a JSON
// file gives none.
std::vector<tags::Chapter> parseChaptersJson(std::string_view body);

}  // namespace podcasts
