/*
 * Turns the event dialog's field values into an event to store. eventFromForm checks the name,
 * then the source (a favorite looked up by id, or a file path), and only then copies the time,
 * repeat, duration and stop fields. A problem found after the name therefore leaves the event
 * partly filled.
 */
#include "scheduler/event_form.h"

#include "scheduler/next_time.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace scheduler {

int durationMinutes(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    // The sign is consumed either way: "-15" gives 0 below, and "+15" gives 15.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    return negative ? 0 : static_cast<int>(value);
}

FormProblem eventFromForm(const EventForm& form, const std::vector<db::FavoriteStation>& favorites,
                          db::ScheduledEvent& event) {
    if (form.name.empty()) return FormProblem::kNoName;
    event.name = form.name;
    event.action = form.action;
    event.sourceType = form.sourceType;
    if (form.sourceType == kSourceRadio) {
        auto it = std::find_if(favorites.begin(), favorites.end(),
                               [&](const db::FavoriteStation& f) { return f.id == form.stationId; });
        // An id of 0 is refused even if some favorite carries that id.
        if (form.stationId == 0 || it == favorites.end()) return FormProblem::kNoStation;
        event.sourcePath = it->url;
        event.radioStationId = it->id;
    } else {
        if (form.filePath.empty()) return FormProblem::kNoFile;
        event.sourcePath = form.filePath;
        event.radioStationId = 0;
    }
    event.scheduledTime = localToUnix(form.year, form.month, form.day, form.hour, form.minute);
    event.repeatType = form.repeatType;
    event.enabled = form.enabled;
    event.duration = durationMinutes(form.durationText);
    event.stopAction = form.stopAction;
    return FormProblem::kNone;
}

std::vector<std::string> eventFileFilters() {
    return {"All Supported (*.mp3 *.wav *.ogg *.oga *.flac *.m4a *.m4b *.wma *.aac *.opus *.aiff *.ape *.wv *.mid *.midi)",
            "All Files (*.*)"};
}

}  // namespace scheduler
