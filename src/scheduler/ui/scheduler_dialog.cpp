/*
 * Shows the database's events in a list kept row for row with events_, reloaded by fill after
 * every change. Enter, Delete, a double-click and the Add and Edit buttons each change the
 * database, directly or through the event dialog. Each then refills the list, choosing which row
 * stays current, and speaks the outcome.
 */
#include "scheduler/ui/scheduler_dialog.h"

#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "scheduler/ui/event_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace scheduler {

SchedulerDialog::SchedulerDialog(QWidget* owner, std::string currentItem)
    : QDialog(owner), currentItem_(std::move(currentItem)) {
    dialogkit::setUpDialog(*this, "Scheduler", QSize(300, 200), QSize(480, 320));
    list_ = new dialogkit::ListWidget(this);
    list_->setObjectName("scheduleList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* label = new QLabel(dialogkit::qtr("Scheduled events (Enter = toggle, Delete = remove, Escape = close):"), this);
    label->setBuddy(list_);
    list_->setAccessibleName(dialogkit::withoutMnemonic(label->text()));
    auto* add = dialogkit::button("&Add...", this);
    add->setObjectName("scheduleAdd");
    auto* edit = dialogkit::button("&Edit...", this);
    edit->setObjectName("scheduleEdit");
    auto* close = dialogkit::button("Close", this);
    close->setObjectName("scheduleClose");

    dialogkit::listWithButtons(*this, label, list_, {add, edit}, close);

    auto* keys = new dialogkit::ListKeys(list_);
    keys->onEnter([this] { return toggleSelected(); });
    keys->on(Qt::Key_Delete, Qt::NoModifier, [this] { return removeSelected(); });
    // A double-click toggles like Enter, ignoring the returned flag.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { toggleSelected(); });
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    connect(edit, &QPushButton::clicked, this, [this] { this->edit(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fill(0);
    list_->setFocus();
}

void SchedulerDialog::fill(int row) {
    events_ = db::ListEvents();
    QStringList lines;
    for (const db::ScheduledEvent& e : events_) lines << dialogkit::qs(e.label);
    const int count = static_cast<int>(events_.size());
    // The row is clamped into the list, and with no events none is current. Removing the last of 3
    // rows passes 2, which becomes 1.
    dialogkit::showRows(list_, lines, count == 0 ? -1 : std::clamp(row, 0, count - 1));
}

// Returns false only when no event is selected. A database failure still returns true, but speaks
// nothing and leaves the list as it is.
bool SchedulerDialog::toggleSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(events_.size())) return false;
    const db::ScheduledEvent& e = events_[static_cast<std::size_t>(row)];
    const bool enable = !e.enabled;
    if (!db::SetEventEnabled(e.id, enable)) return true;
    speech::speak(i18n::tr(enable ? "Enabled" : "Disabled"), true);
    // The order is by time, which toggling does not change.
    fill(row);
    return true;
}

bool SchedulerDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(events_.size())) return false;
    // The id comes from events_, which matches the list's rows until the next fill.
    if (!db::DeleteEvent(events_[static_cast<std::size_t>(row)].id)) return true;
    speech::speak(i18n::tr("Schedule removed"), true);
    fill(row);
    return true;
}

void SchedulerDialog::add() {
    EventDialog dialog(this, std::nullopt, currentItem_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Keeps the current row's index; the added event may sit elsewhere in the time order.
    fill(list_->currentRow());
    speech::speak(i18n::tr("Schedule added"), true);
}

void SchedulerDialog::edit() {
    const int row = list_->currentRow();
    // Unlike toggle and delete, Edit with nothing selected says so.
    if (row < 0 || row >= static_cast<int>(events_.size())) {
        speech::speak(i18n::tr("No schedule selected"), true);
        return;
    }
    // The id is taken now because events_ is reloaded after the dialog closes, and the id finds
    // the event again.
    const int id = events_[static_cast<std::size_t>(row)].id;
    EventDialog dialog(this, events_[static_cast<std::size_t>(row)], currentItem_);
    if (dialog.exec() != QDialog::Accepted) return;
    events_ = db::ListEvents();
    // Its time may have moved it in the list.
    const auto at = std::find_if(events_.begin(), events_.end(), [id](const db::ScheduledEvent& e) { return e.id == id; });
    // If the edited event is no longer listed, the old row index is used.
    fill(at == events_.end() ? row : static_cast<int>(at - events_.begin()));
    speech::speak(i18n::tr("Schedule updated"), true);
}

void openSchedulerDialog(QWidget* owner, const std::string& currentItem) {
    SchedulerDialog dialog(owner, currentItem);
    // The dialog is modal and lives only for this call.
    dialog.exec();
}

}  // namespace scheduler
