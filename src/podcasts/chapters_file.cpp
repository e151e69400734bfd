/*
 * Reads a chapters JSON body into chapters in array order, leniently: a parse error, a non-object
 * document or a missing or non-array "chapters" gives an empty list, and each entry is kept or
 * skipped on its own.
 */
#include "podcasts/chapters_file.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace podcasts {

std::vector<tags::Chapter> parseChaptersJson(std::string_view body) {
    std::vector<tags::Chapter> out;
    // The false argument makes parse return a discarded value instead of throwing; is_object then
    // rejects it.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) return out;
    const auto list = doc.find("chapters");
    if (list == doc.end() || !list->is_array()) return out;
    for (const nlohmann::json& item : *list) {
        if (!item.is_object()) continue;
        tags::Chapter c;
        const auto start = item.find("startTime");
        if (start != item.end() && start->is_number()) {
            const double seconds = start->get<double>();
            // NaN, infinity, zero and negative times leave the chapter's start untouched.
            if (std::isfinite(seconds) && seconds > 0) c.start = seconds;
        }
        const auto title = item.find("title");
        if (title != item.end() && title->is_string()) c.title = title->get<std::string>();
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace podcasts
