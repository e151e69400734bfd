/*
 * Builds the add/edit event dialog from combos whose item order matches the scheduler's enums, so
 * a combo's current index is stored as the value itself. The constructor creates and lays out the
 * fields and fills them from the edited event or from defaults (an hour from now, the playlist's
 * current item). It also ties the source combo to showSourceControls. accept copies every field
 * into an EventForm and lets eventFromForm check it and build the event. On a problem it warns and
 * focuses the field at fault, and it closes only when the database stores the event.
 */
#include "scheduler/ui/event_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/text.h"
#include "scheduler/event_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <ctime>

namespace scheduler {
namespace {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

// Items are added in key order, so index i is the ith key; action, source, repeat and stop rely on
// this matching Action, SourceType, RepeatType and StopAction.
QComboBox* comboOf(std::initializer_list<const char*> keys, const char* objectName, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    for (const char* key : keys) combo->addItem(qtr(key));
    return combo;
}

// A date or time field that Tab leaves, as every other field (QDateTimeEdit's Tab walks its
// sections first); Left and Right still move between the sections.
template <typename Edit>
class TabLeaves : public Edit {
public:
    using Edit::Edit;

protected:
    // Bypassing QDateTimeEdit's own handling moves focus straight to the next or previous widget.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// The local date and time of `t` (seconds dropped).
QDateTime localOf(std::int64_t t) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm tm {};
    localtime_r(&when, &tm);
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min));
}

}  // namespace

EventDialog::EventDialog(QWidget* owner, std::optional<db::ScheduledEvent> editing, const std::string& currentItem)
    : QDialog(owner), editing_(std::move(editing)), favorites_(db::ListFavorites()) {
    dialogkit::setUpDialog(*this, editing_ ? "Edit Scheduled Event" : "Add Scheduled Event");

    name_ = new QLineEdit(this);
    name_->setObjectName("eventName");
    name_->setMaxLength(kMaxNameChars);
    action_ = comboOf({"Playback", "Recording", "Both"}, "eventAction", this);
    source_ = comboOf({"File", "Radio"}, "eventSource", this);
    file_ = new QLineEdit(this);
    file_->setObjectName("eventFile");
    file_->setMaxLength(kMaxPathChars);
    browse_ = new QPushButton(qtr("..."), this);
    browse_->setObjectName("eventBrowse");
    browse_->setAccessibleName(qtr("Select Audio File"));
    radio_ = new QComboBox(this);
    radio_->setObjectName("eventRadio");
    // Each station keeps its id as item data, which accept reads back and the edit path finds with
    // findData.
    for (const db::FavoriteStation& f : favorites_) radio_->addItem(qs(f.name), f.id);
    date_ = new TabLeaves<QDateEdit>(this);
    date_->setObjectName("eventDate");
    date_->setDisplayFormat("yyyy-MM-dd");
    date_->setCalendarPopup(true);
    time_ = new TabLeaves<QTimeEdit>(this);
    time_->setObjectName("eventTime");
    time_->setDisplayFormat("HH:mm");
    repeat_ = comboOf({"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"}, "eventRepeat", this);
    duration_ = new QLineEdit("0", this);
    duration_->setObjectName("eventDuration");
    // The validator keeps typing to digits up to 99999999; an empty text can still reach
    // durationMinutes, which turns it into 0.
    duration_->setValidator(new QIntValidator(0, 99999999, duration_));
    auto* minutes = new QLabel(qtr("minutes (0 = no limit)"), this);
    // The screen reader gets the unit and the meaning of 0 from the label's text.
    duration_->setAccessibleDescription(minutes->text());
    stop_ = comboOf({"Both", "Playback only", "Recording only"}, "eventStop", this);
    // Created in the order of the form, which is the order Tab follows.
    enabled_ = new QCheckBox(qtr("&Enabled"), this);
    enabled_->setObjectName("eventEnabled");
    enabled_->setChecked(true);

    fileRow_ = new QWidget(this);
    auto* fileLine = new QHBoxLayout(fileRow_);
    fileLine->setContentsMargins(0, 0, 0, 0);
    fileLine->addWidget(file_, 1);
    fileLine->addWidget(browse_);
    // The radio row is the combo itself; showSourceControls hides or shows rows by these two
    // widgets.
    radioRow_ = radio_;
    auto* durationRow = new QWidget(this);
    auto* durationLine = new QHBoxLayout(durationRow);
    durationLine->setContentsMargins(0, 0, 0, 0);
    durationLine->addWidget(duration_);
    durationLine->addWidget(minutes, 1);

    auto* form = new QFormLayout;
    form->addRow(dialogkit::buddyLabel("&Name:", name_, this), name_);
    form->addRow(dialogkit::buddyLabel("&Action:", action_, this), action_);
    form->addRow(dialogkit::buddyLabel("&Source:", source_, this), source_);
    form->addRow(dialogkit::buddyLabel("&File:", file_, this), fileRow_);
    form->addRow(dialogkit::buddyLabel("Ra&dio:", radio_, this), radioRow_);
    form->addRow(dialogkit::buddyLabel("&Date:", date_, this), date_);
    form->addRow(dialogkit::buddyLabel("&Time:", time_, this), time_);
    form->addRow(dialogkit::buddyLabel("&Repeat:", repeat_, this), repeat_);
    form->addRow(dialogkit::buddyLabel("D&uration:", duration_, this), durationRow);
    form->addRow(dialogkit::buddyLabel("S&top:", stop_, this), stop_);
    form->addRow(QString(), enabled_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    dialogkit::translateButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &EventDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Default for a new event: an hour from now, with seconds dropped below.
    QDateTime when = QDateTime::currentDateTime().addSecs(3600);
    if (editing_) {
        const db::ScheduledEvent& e = *editing_;
        name_->setText(qs(e.name));
        // A stored value out of a combo's range leaves that combo at its first item.
        if (e.action >= 0 && e.action < action_->count()) action_->setCurrentIndex(e.action);
        source_->setCurrentIndex(e.sourceType == kSourceRadio ? 1 : 0);
        if (e.sourceType == kSourceRadio) {
            // A station no longer among the favorites leaves the first one selected, or none when
            // the list is empty.
            const int at = radio_->findData(e.radioStationId);
            if (at >= 0) radio_->setCurrentIndex(at);
        } else {
            file_->setText(qs(e.sourcePath));
        }
        when = localOf(e.scheduledTime);
        if (e.repeatType >= 0 && e.repeatType < repeat_->count()) repeat_->setCurrentIndex(e.repeatType);
        enabled_->setChecked(e.enabled);
        duration_->setText(QString::number(e.duration));
        if (e.stopAction >= 0 && e.stopAction < stop_->count()) stop_->setCurrentIndex(e.stopAction);
    } else {
        file_->setText(qs(currentItem));
    }
    date_->setDate(when.date());
    // The time edit gets only hours and minutes, matching accept, which reads no seconds.
    time_->setTime(QTime(when.time().hour(), when.time().minute()));

    for (QComboBox* combo : {action_, source_, radio_, repeat_, stop_}) dialogkit::exposeComboValue(combo);
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { showSourceControls(); });
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    // Called once by hand so the initial source shows the right row before any change signal.
    showSourceControls();
    name_->setFocus();
}

void EventDialog::showSourceControls() {
    // Comparing the index with kSourceRadio relies on the items' File, Radio order.
    const bool radio = source_->currentIndex() == kSourceRadio;
    // setRowVisible hides a field's label together with it.
    auto* form = findChild<QFormLayout*>();
    if (form) {
        form->setRowVisible(fileRow_, !radio);
        form->setRowVisible(radioRow_, radio);
    }
}

void EventDialog::browse() {
    // Starts from the typed text; when it names an existing file, that file is also preselected
    // below.
    QFileDialog dialog(this, qtr("Select Audio File"), file_->text());
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    for (const std::string& f : eventFileFilters()) filters << qtr(f.c_str());
    dialog.setNameFilters(filters);
    if (QFileInfo(file_->text()).isFile()) dialog.selectFile(file_->text());
    // Cancel or an empty selection keeps the typed path.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        file_->setText(dialog.selectedFiles().first());
}

void EventDialog::accept() {
    EventForm form;
    form.name = u8(name_->text());
    form.action = action_->currentIndex();
    form.sourceType = source_->currentIndex();
    form.filePath = u8(file_->text());
    // currentIndex is -1 when there are no favorites; the 0 then makes eventFromForm report
    // kNoStation.
    form.stationId = radio_->currentIndex() >= 0 ? radio_->currentData().toInt() : 0;
    const QDate d = date_->date();
    const QTime t = time_->time();
    form.year = d.year(), form.month = d.month(), form.day = d.day();
    form.hour = t.hour(), form.minute = t.minute();
    form.repeatType = repeat_->currentIndex();
    form.enabled = enabled_->isChecked();
    form.durationText = u8(duration_->text());
    form.stopAction = stop_->currentIndex();

    // Starting from the edited event keeps its id and the other fields the form leaves alone; a
    // new event starts from defaults.
    db::ScheduledEvent event = editing_.value_or(db::ScheduledEvent {});
    const QString warningCaption = qtr("Add Schedule");
    // Only the first problem is shown; fixing it and pressing OK again finds the next.
    switch (eventFromForm(form, db::ListFavorites(), event)) {
        case FormProblem::kNoName:
            dialogkit::showMessage(this, QMessageBox::Warning, warningCaption, qtr("Please enter a name."));
            name_->setFocus();
            return;
        case FormProblem::kNoStation:
            dialogkit::showMessage(this, QMessageBox::Warning, warningCaption, qtr("Please select a radio station."));
            radio_->setFocus();
            return;
        case FormProblem::kNoFile:
            dialogkit::showMessage(this, QMessageBox::Warning, warningCaption, qtr("Please select a file."));
            file_->setFocus();
            return;
        case FormProblem::kNone: break;
    }
    // AddEvent signals failure with a negative value, UpdateEvent with false.
    const bool stored = editing_ ? db::UpdateEvent(event) : db::AddEvent(event) >= 0;
    if (!stored) {
        dialogkit::showMessage(this, QMessageBox::Critical, qtr(editing_ ? "Edit Schedule" : "Add Schedule"),
                               qtr(editing_ ? "Failed to update scheduled event." : "Failed to add scheduled event."));
        return;
    }
    // Only here does the dialog close, so Add and Edit see Accepted only for a stored event.
    QDialog::accept();
}

}  // namespace scheduler
