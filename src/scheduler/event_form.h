// What the event dialog's OK makes of its fields: the checks in their order and the event to
// store. Plain values, so the rules are tested without a window.
#pragma once

#include "storage/database.h"

#include <string>
#include <vector>

namespace scheduler {

enum SourceType : int { kSourceFile = 0, kSourceRadio = 1 };

struct EventForm {
    std::string name;
    int action = 0;
    int sourceType = kSourceFile;
    std::string filePath;
    int stationId = 0;  // the chosen favorite's id, 0 = none chosen
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // local
    int repeatType = 0;
    bool enabled = true;
    std::string durationText = "0";
    int stopAction = 0;
};

enum class FormProblem { kNone, kNoName, kNoStation, kNoFile };

// The longest name and file path the dialog takes, in characters.
inline constexpr int kMaxNameChars = 255;
inline constexpr int kMaxPathChars = 259;

// Fills `event` (every field but id, last_run and label) from `form`; a radio source takes the
// URL of the favorite with the chosen id from `favorites` (looked up afresh); a negative or
// unreadable duration becomes 0. Returns the first problem, checked in the order name,
// station, file.
FormProblem eventFromForm(const EventForm& form, const std::vector<db::FavoriteStation>& favorites,
                          db::ScheduledEvent& event);

// The duration typed in the dialog, in minutes: its leading number, 0 when negative or none,
// capped at what the database column holds.
int durationMinutes(const std::string& text);

// The file dialog's filters for an event's file: "All Supported" and "All Files (*.*)".
std::vector<std::string> eventFileFilters();

}  // namespace scheduler
