// Scheduled events.
#include "storage/database.h"

#include "platform/time_text.h"
#include "storage/database_statement.h"

namespace db {

using detail::Statement;

namespace {

// The column order here fixes the indexes readEvent reads, 0 to 11. The trailing space lets
// callers append a WHERE or ORDER BY clause directly.
constexpr const char* kEventColumns =
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, repeat_type, enabled, last_run, duration, stop_action FROM scheduled_events ";

// Reads one row of kEventColumns by index, and any nonzero enabled value reads as true. label is
// not set here.
ScheduledEvent readEvent(const Statement& st) {
    ScheduledEvent e;
    e.id = st.integer(0);
    e.name = st.text(1);
    e.action = st.integer(2);
    e.sourceType = st.integer(3);
    e.sourcePath = st.text(4);
    e.radioStationId = st.integer(5);
    e.scheduledTime = st.integer64(6);
    e.repeatType = st.integer(7);
    e.enabled = st.integer(8) != 0;
    e.lastRun = st.integer64(9);
    e.duration = st.integer(10);
    e.stopAction = st.integer(11);
    return e;
}

// The ten values shared by AddEvent and UpdateEvent, bound from parameter 1.
void bindEventFields(Statement& st, const ScheduledEvent& e) {
    st.bind(1, e.name);
    st.bind(2, e.action);
    st.bind(3, e.sourceType);
    st.bind(4, e.sourcePath);
    st.bind(5, e.radioStationId);
    st.bind(6, e.scheduledTime);
    st.bind(7, e.repeatType);
    st.bind(8, e.enabled ? 1 : 0);
    st.bind(9, e.duration);
    st.bind(10, e.stopAction);
}

// Maps action codes 0 to 2 to their words; any other code, negative ones included, gives Unknown.
const char* actionWord(int action) {
    static const char* const words[] = {"Play", "Record", "Play+Record"};
    return action >= 0 && action < 3 ? words[action] : "Unknown";
}

// Maps repeat codes 0 to 5 the same way; 6 or more, or a negative code, gives Unknown.
const char* repeatWord(int repeat) {
    static const char* const words[] = {"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"};
    return repeat >= 0 && repeat < 6 ? words[repeat] : "Unknown";
}

}  // namespace

// last_run is written as 0 rather than taken from the event, so a new event counts as never run.
// The id is -1 when the insert fails.
int AddEvent(const ScheduledEvent& event) {
    Statement st(
        "INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, scheduled_time, repeat_type, enabled, last_run, duration, stop_action) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?);");
    bindEventFields(st, event);
    return detail::insertedId(st);
}

// Only this listing fills label through eventLabel; rows from ListDueEvents leave it unset.
std::vector<ScheduledEvent> ListEvents() {
    return detail::selectRows((std::string(kEventColumns) + "ORDER BY scheduled_time ASC;").c_str(),
                              [](const Statement& st) {
                                  ScheduledEvent e = readEvent(st);
                                  e.label = eventLabel(e);
                                  return e;
                              });
}

std::vector<ScheduledEvent> ListDueEvents() { return ListDueEvents(detail::now()); }

// An event is due when it is enabled, its time has come and it has not run since that time.
// Example: scheduled_time 1000, last_run 0 and now 1200 is due. After SetEventLastRun(id, 1200)
// the row drops out until SetEventTime moves scheduled_time past 1200.
std::vector<ScheduledEvent> ListDueEvents(std::int64_t now) {
    return detail::selectRows(
        (std::string(kEventColumns) +
         "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < scheduled_time ORDER BY scheduled_time ASC;")
            .c_str(),
        readEvent, now);
}

// The id goes to parameter 11, after the ten shared fields, and last_run is not touched. An id
// that matches no row still runs to completion, so the result is true.
bool UpdateEvent(const ScheduledEvent& event) {
    Statement st(
        "UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, source_path = ?, radio_station_id = ?, scheduled_time = ?, repeat_type = ?, enabled = ?, duration = ?, stop_action = ? WHERE id = ?;");
    bindEventFields(st, event);
    st.bind(11, event.id);
    return st.run();
}

bool DeleteEvent(int id) { return detail::execute("DELETE FROM scheduled_events WHERE id = ?;", id); }

bool SetEventEnabled(int id, bool enabled) {
    return detail::execute("UPDATE scheduled_events SET enabled = ? WHERE id = ?;", enabled ? 1 : 0, id);
}

bool SetEventLastRun(int id, std::int64_t time) {
    return detail::execute("UPDATE scheduled_events SET last_run = ? WHERE id = ?;", time, id);
}

bool SetEventTime(int id, std::int64_t time) {
    return detail::execute("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", time, id);
}

// Gives, for example, "[Off] News - Record @ <local time> (Daily) [30 min]". The minutes part
// appears only when duration is positive.
std::string eventLabel(const ScheduledEvent& event) {
    const std::string when = timetext::formatLocalTime(event.scheduledTime, "%Y-%m-%d %H:%M");
    std::string label = event.enabled ? "[On] " : "[Off] ";
    label += event.name + " - " + actionWord(event.action) + " @ " + when + " (" + repeatWord(event.repeatType) + ")";
    if (event.duration > 0) label += " [" + std::to_string(event.duration) + " min]";
    return label;
}

}  // namespace db
