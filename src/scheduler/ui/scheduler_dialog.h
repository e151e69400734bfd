// The Scheduler dialog (Ctrl+S): the scheduled events as the database labels them. Enter (or
// a double-click) switches the selected event on or off, Delete removes it, Add and Edit open
// the event dialog, Escape closes. Modal, resizable, owned by the main window.
#pragma once

#include "storage/database.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace scheduler {

class SchedulerDialog : public QDialog {
public:
    // `currentItem` is the playlist's current item, offered to a new event.
    SchedulerDialog(QWidget* owner, std::string currentItem);

private:
    // Lists the events again with `row` current (the last when beyond the end).
    void fill(int row);
    bool toggleSelected();
    bool removeSelected();
    void add();
    void edit();

    std::string currentItem_;
    std::vector<db::ScheduledEvent> events_;  // row i of the list is events_[i]
    QListWidget* list_ = nullptr;
};

void openSchedulerDialog(QWidget* owner, const std::string& currentItem);

}  // namespace scheduler
