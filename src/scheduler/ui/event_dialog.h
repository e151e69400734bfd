// The event dialog: adds a scheduled event, or edits one. Every field has its label (Alt+key
// and the screen reader's name); the file controls show for a File source and the station
// list for a Radio source. OK checks the fields, stores the event and closes; a failure to
// store keeps the dialog open.
#pragma once

#include "storage/database.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace scheduler {

class EventDialog : public QDialog {
public:
    // `editing` is the event to edit (empty to add one); `currentItem` the playlist's current
    // item, offered as the file of a new event.
    EventDialog(QWidget* owner, std::optional<db::ScheduledEvent> editing, const std::string& currentItem);

    void accept() override;

private:
    void showSourceControls();
    void browse();

    std::optional<db::ScheduledEvent> editing_;
    std::vector<db::FavoriteStation> favorites_;
    QLineEdit* name_ = nullptr;
    QComboBox* action_ = nullptr;
    QComboBox* source_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* radio_ = nullptr;
    QWidget* fileRow_ = nullptr;
    QWidget* radioRow_ = nullptr;
    QDateEdit* date_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QComboBox* repeat_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QLineEdit* duration_ = nullptr;
    QComboBox* stop_ = nullptr;
};

}  // namespace scheduler
