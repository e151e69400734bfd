/*
 * Builds the tabbed Options dialog from the shared control table: each page is laid out from
 * pageControls, and every widget is kept by id in controls_ and, by kind, in checks_, combos_ or
 * edits_. formFromSettings makes opened_, and showForm puts it into the widgets. readForm lays the
 * widgets back over a copy of opened_, and accept hands the result to applyOptions. Folder and
 * file choosers, the impulse response, the order reset and the global hotkeys act at once. The
 * hotkey changes are saved as they are made, whatever button closes the dialog.
 */
#include "shell/options/options_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/hotkeys/hotkey_set.h"
#include "platform/path_text.h"
#include "platform/speech_queue.h"
#include "platform/string_table.h"
#include "shell/options/dialog_units.h"
#include "shell/options/hotkey_dialog.h"
#include "shell/options/options_apply.h"
#include "shell/options/options_ports.h"
#include "storage/settings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace options {
namespace {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

// Ids of the tab widget and of OK and Cancel; kYouTubeTab is the page index whose first showing
// fetches the API key.
constexpr int kIdTabs = 501;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kYouTubeTab = 8;

// The value of a drop-down list is given to the screen reader from its first focus on: set up
// for all of them at opening, their selection events held up the dialog's first focus event
// by the time a reader took to go through them.
class ExposeOnFocus : public QObject {
public:
    // The filter is a child of the combo, so it goes away with it if focus never comes.
    explicit ExposeOnFocus(QComboBox* combo) : QObject(combo), combo_(combo) { combo->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            // Only the first focus matters: the filter detaches itself and is deleted once the
            // value has been exposed.
            combo_->removeEventFilter(this);
            dialogkit::exposeComboValue(combo_);
            deleteLater();
        }
        // Returning false lets the focus event still reach the combo.
        return false;
    }

private:
    QComboBox* combo_;
};

void exposeValueOnFocus(QComboBox* combo) {
    // The property guard keeps repeated calls, such as showForm re-filling the device list, from
    // stacking filters on one combo.
    if (combo->property("valueExposed").isNull()) {
        combo->setProperty("valueExposed", true);
        new ExposeOnFocus(combo);
    }
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* owner, OptionsPorts& ports) : QDialog(owner), ports_(ports) {
    dialogkit::setUpDialog(*this, "Options");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("optionsTabs");
    add(kIdTabs, -1, tabs_);
    // Each page starts empty and is filled by buildPage below.
    for (const char* name : kTabNames) tabs_->addTab(new QWidget, qtr(name));

    for (int tab = 0; tab < kTabCount; ++tab) buildPage(tab);
    // The device combo comes from the table like any other, so this must follow the page building;
    // at() throws if the table has no such row.
    device_ = combos_.at(kIdDevice);
    // connectButtons looks widgets up by id, so it has to run after every page exists.
    connectButtons();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    dialogkit::translateButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK and Cancel are registered under tab -1, meaning on no page.
    add(kIdOk, -1, buttons->button(QDialogButtonBox::Ok));
    add(kIdCancel, -1, buttons->button(QDialogButtonBox::Cancel));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);

    // Ctrl+Tab and Ctrl+Shift+Tab change the tab from any control; the keyboard then stays
    // on the tab bar, where the screen reader reads the new tab's name.
    // The bar takes the keyboard first, so the page leaving does not move it elsewhere.
    auto step = [this](int by) {
        tabs_->tabBar()->setFocus(Qt::TabFocusReason);
        // The index wraps both ways: with 10 tabs, stepping -1 from tab 0 gives (0 - 1 + 10) % 10
        // = 9, the last one.
        tabs_->setCurrentIndex((tabs_->currentIndex() + by + tabs_->count()) % tabs_->count());
    };
    // The bar's scroll arrows are for the mouse: Tab goes from the tabs to the page.
    for (QWidget* arrow : tabs_->tabBar()->findChildren<QWidget*>()) arrow->setFocusPolicy(Qt::NoFocus);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(+1); });
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });

    // Opening: an empty recording folder becomes the Music folder, in the record too (so it
    // stays even when the dialog is cancelled).
    storage::Settings& s = storage::settings();
    // A writable Music folder is preferred, then the home folder.
    if (s.recording.path.empty()) {
        QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        if (music.isEmpty()) music = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        s.recording.path = u8(music);
    }
    // The YouTube key may have to be asked of the keyring, which can take a while: that is
    // done when its tab is first shown (until then the field holds the key already known).
    opened_ = formFromSettings(s, ports_.outputDevices(), ports_.currentDevice(), s.youTube.apiKey);
    showForm(opened_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        // The keyring is asked at most once, and a field the user has already filled is left as it
        // is.
        if (tab != kYouTubeTab || apiKeyAsked_) return;
        apiKeyAsked_ = true;
        QLineEdit* field = edits_.at(kIdApiKey);
        if (field->text().isEmpty()) field->setText(qs(storage::youTubeApiKey()));
    });
    // The hotkey list is filled from the shared hotkey set, not from the form.
    fillHotkeys(-1);

    // The size is designed in dialog units, turned into pixels for the current font, and grown if
    // the layout needs more.
    const QSize designed = dialogUnitsToPixels({kDialogWidthUnits, kDialogHeightUnits}, dialogBaseUnits(fontMetrics()));
    resize(designed.expandedTo(minimumSizeHint()));
    tabs_->setCurrentIndex(0);
    // The keyboard starts on the tab bar, which showEvent relies on to announce the first tab.
    tabs_->tabBar()->setFocus();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A screen reader is told the selected tab when the bar has the keyboard at opening, as
    // it is after every change of tab (Qt names only the bar itself then).
    QTimer::singleShot(0, this, [this] {
        QTabBar* bar = tabs_->tabBar();
        if (!bar->hasFocus() || !QAccessible::isActive()) return;
        QAccessibleEvent event(bar, QAccessible::Focus);
        // Naming the current tab as the child makes the reader speak the tab, not only the bar.
        event.setChild(bar->currentIndex());
        QAccessible::updateAccessibility(&event);
    });
}

// The id is also set as a widget property, so it can be read from the widget itself.
void OptionsDialog::add(int id, int tab, QWidget* widget) {
    widget->setProperty("controlId", id);
    controls_.push_back({id, tab, widget});
}

QWidget* OptionsDialog::control(int id) const {
    // The search is linear and returns the first widget with the id, or nullptr when there is
    // none.
    for (const OptionsControl& c : controls_)
        if (c.id == id) return c.widget;
    return nullptr;
}

// ---- Pages ----

void OptionsDialog::buildPage(int tab) {
    QWidget* page = tabs_->widget(tab);
    auto* layout = new QVBoxLayout(page);
    QHBoxLayout* lastRow = nullptr;
    const auto placed = [&](const Control& c, QWidget* widget) {
        layout->addWidget(widget);
        add(c.id, tab, widget);
    };
    // A label and the control it names, on one row.
    const auto labelled = [&](const Control& c, QWidget* control) {
        QLabel* label = dialogkit::buddyLabel(c.label, control, page);
        lastRow = new QHBoxLayout;
        lastRow->addWidget(label);
        lastRow->addWidget(control, 1);
        layout->addLayout(lastRow);
        add(c.labelId, tab, label);
        add(c.id, tab, control);
    };
    for (const Control& c : pageControls(tab)) {
        switch (c.kind) {
        case ControlKind::kText: {
            auto* words = new QLabel(qtr(c.label), page);
            words->setWordWrap(true);
            placed(c, words);
            break;
        }
        case ControlKind::kCheck:
            // Each check box, combo and field is kept by its id so that showForm and readForm can
            // find it.
            placed(c, checks_[c.id] = new QCheckBox(qtr(c.label), page));
            break;
        case ControlKind::kCombo:
            labelled(c, combos_[c.id] = new QComboBox(page));
            break;
        case ControlKind::kEdit:
        case ControlKind::kDigits:
        case ControlKind::kReadOnly:
        case ControlKind::kPassword: {
            auto* field = new QLineEdit(page);
            if (c.kind == ControlKind::kDigits)
                field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
            field->setReadOnly(c.kind == ControlKind::kReadOnly);
            if (c.kind == ControlKind::kPassword) field->setEchoMode(QLineEdit::Password);
            labelled(c, edits_[c.id] = field);
            break;
        }
        case ControlKind::kButton:
            placed(c, dialogkit::button(c.label, page));
            break;
        case ControlKind::kBeside: {
            QPushButton* b = dialogkit::button(c.label, page);
            lastRow->addWidget(b);
            add(c.id, tab, b);
            break;
        }
        case ControlKind::kHotkeyList:
            buildHotkeyList(c, tab, layout);
            break;
        }
    }
    // The stretch keeps the rows packed at the top of the page.
    layout->addStretch(1);
}

void OptionsDialog::buildHotkeyList(const Control& row, int tab, QVBoxLayout* layout) {
    QWidget* page = tabs_->widget(tab);
    hotkeyList_ = new dialogkit::ListWidget(page);
    hotkeyList_->setAccessibleName(qtr(row.label));
    layout->addWidget(hotkeyList_, 1);
    add(row.id, tab, hotkeyList_);
    auto* buttons = new QHBoxLayout;
    QPushButton* addButton = nullptr;
    // The three hotkey buttons take ids 541, 542 and 543.
    for (auto [id, key] : {std::pair {541, "&Add..."}, std::pair {542, "&Edit..."}, std::pair {543, "&Remove"}}) {
        QPushButton* b = dialogkit::button(key, page);
        if (id == 541) addButton = b;
        buttons->addWidget(b);
        add(id, tab, b);
        // The binding is copied into id because a C++17 lambda cannot capture a structured
        // binding. addButton is already set here, since Add comes first in the loop.
        connect(b, &QPushButton::clicked, this, [this, id = id, addButton] {
            if (id == 541) addHotkey();
            else if (id == 542) editHotkey();
            else removeHotkey();
            // The keyboard goes where the next step is (a mnemonic presses a button without
            // focusing it): back to Add after adding, to the list after an edit or a removal,
            // or to Add when the list is empty.
            if (id == 541 || hotkeyList_->count() == 0) addButton->setFocus(Qt::OtherFocusReason);
            else hotkeyList_->setFocus(Qt::OtherFocusReason);
        });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* keys = new dialogkit::ListKeys(hotkeyList_);
    // The Delete key on the list does the same as the Remove button.
    keys->on(Qt::Key_Delete, Qt::NoModifier, [this] {
        removeHotkey();
        return true;
    });
}

// What the controls that act at once do.
void OptionsDialog::connectButtons() {
    // The cast assumes every id passed here names a push button.
    const auto onClick = [this](int id, std::function<void()> action) {
        connect(static_cast<QPushButton*>(control(id)), &QPushButton::clicked, this, std::move(action));
    };
    onClick(kIdRecordingBrowse, [this] { chooseFolder(kIdRecordingPath, "Select recording output folder"); });
    onClick(kIdDownloadsBrowse, [this] { chooseFolder(kIdDownloadsPath, "Select downloads folder"); });
    onClick(kIdIrChoose, [this] { chooseImpulseResponse(); });
    onClick(kIdResetOrder, [this] { resetOrder(); });
    onClick(kIdSoundFontBrowse, [this] { chooseSoundFont(); });
    control(kIdIrChoose)->setAccessibleName(qtr("Select Impulse Response file"));
    // The bitrate choice follows the recording format as soon as it changes, not only at opening.
    connect(combos_.at(kIdRecordingFormat), &QComboBox::currentIndexChanged, this, [this] { updateBitrateEnabled(); });
    connect(checks_.at(kIdHotkeysEnabled), &QCheckBox::clicked, this, [this] { hotkeysEnabledClicked(); });
}

// ---- Form ----

void OptionsDialog::showForm(const OptionsForm& f) {
    forEachControl([&](const Control& c) {
        visitValue(c, [&](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Flag>) {
                checks_.at(c.id)->setChecked(value.form.in(f));
            } else if constexpr (std::is_same_v<V, Choice>) {
                QComboBox* box = combos_.at(c.id);
                // Items are added only while the combo is empty, so another call to showForm
                // changes just the selection.
                if (box->count() == 0) {
                    for (const ComboItem& item : comboItems(value.items)) box->addItem(qs(item.text), item.value);
                    exposeValueOnFocus(box);
                }
                box->setCurrentIndex(comboIndex(value.items, value.form.in(f)));
            } else {
                edits_.at(c.id)->setText(qs(value.form.in(f)));
            }
        });
    });
    // The field shows only the file name; the full path stays in the "path" property, which
    // readForm and the chooser read.
    edits_.at(kIdIrFile)->setText(qs(std::string(pathtext::fileName(f.convolutionIR))));
    edits_.at(kIdIrFile)->setProperty("path", qs(f.convolutionIR));
    device_->clear();
    for (const DeviceChoice& d : f.devices) device_->addItem(qs(d.name), d.number);
    // The device is selected by its number; when it is not in the list, findData gives -1 and
    // nothing is selected.
    device_->setCurrentIndex(device_->findData(f.device));
    exposeValueOnFocus(device_);
    updateBitrateEnabled();
}

OptionsForm OptionsDialog::readForm() const {
    // Starting from opened_ carries over the values that no control holds, such as the device list
    // and the device at opening.
    OptionsForm f = opened_;
    forEachControl([&](const Control& c) {
        visitValue(c, [&](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Flag>) {
                value.form.at(f) = checks_.at(c.id)->isChecked();
            } else if constexpr (std::is_same_v<V, Choice>) {
                const QComboBox* box = combos_.at(c.id);
                // A combo with no selection leaves the opened value unchanged.
                if (box->currentIndex() >= 0) value.form.at(f) = box->currentData().toInt();
            } else {
                value.form.at(f) = u8(edits_.at(c.id)->text());
            }
        });
    });
    f.convolutionIR = u8(edits_.at(kIdIrFile)->property("path").toString());
    // -1 stands for no device, and applyOptions switches only for a number above 0.
    f.device = device_->currentIndex() >= 0 ? device_->currentData().toInt() : -1;
    return f;
}

void OptionsDialog::updateBitrateEnabled() {
    const int format = combos_.at(kIdRecordingFormat)->currentData().toInt();
    // Only formats 1 and 2 use a bitrate.
    combos_.at(kIdRecordingBitrate)->setEnabled(format == 1 || format == 2);
}

void OptionsDialog::layOutAllPages() {
    // Every page is given the current page's area and laid out, so pages not yet shown also get
    // their sizes.
    layout()->activate();
    const QRect area = tabs_->currentWidget()->geometry();
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget* page = tabs_->widget(i);
        page->setGeometry(area);
        page->layout()->invalidate();
        page->layout()->activate();
    }
}

void OptionsDialog::accept() {
    // The settings are written before QDialog::accept, so they are in place by the time exec
    // returns.
    applyOptions(readForm(), storage::settings(), ports_);
    QDialog::accept();
}

// ---- Buttons that act at once ----

void OptionsDialog::chooseFolder(int editId, const char* titleKey) {
    QLineEdit* field = edits_.at(editId);
    const QString folder = QFileDialog::getExistingDirectory(this, qtr(titleKey), field->text());
    // Cancelling the folder chooser gives an empty string, which keeps the field's text.
    if (!folder.isEmpty()) field->setText(folder);
}

void OptionsDialog::chooseSoundFont() {
    QLineEdit* field = edits_.at(kIdSoundFont);
    const QString file = QFileDialog::getOpenFileName(
        this, qtr("Select SoundFont file"), field->text(),
        QStringLiteral("SoundFont Files (*.sf2 *.sf3 *.sfz);;All Files (*)"));
    if (!file.isEmpty()) field->setText(file);
}

void OptionsDialog::chooseImpulseResponse() {
    QLineEdit* field = edits_.at(kIdIrFile);
    const QString file = QFileDialog::getOpenFileName(this, qtr("Select Impulse Response file"),
                                                      field->property("path").toString(),
                                                      QStringLiteral("IR Files (*.wav *.flac *.ogg *.mp3)"));
    if (file.isEmpty()) return;
    // Taken at once, and kept when the dialog is cancelled.
    storage::settings().dspEffects.convolutionIR = u8(file);
    field->setProperty("path", file);
    field->setText(qs(std::string(pathtext::fileName(u8(file)))));
    opened_.convolutionIR = u8(file);
    ports_.loadImpulseResponse(u8(file));
}

void OptionsDialog::resetOrder() {
    ports_.resetStoredOrder();
    speech::speak(i18n::tr("Order reset to alphabetical"), true);
}

// ---- Global Hotkeys ----

void OptionsDialog::fillHotkeys(int caret) {
    // Each line reads as the key text, " - ", and the action's name, and the check box is synced
    // to the set's switch.
    const hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    checks_.at(kIdHotkeysEnabled)->setChecked(set.enabled);
    QStringList lines;
    for (const hotkeys::HotkeyBinding& b : set.bindings)
        lines << qs(ports_.hotkeyText(b.modifiers, b.virtualKey) + " - " + hotkeys::actionTable()[b.action].name);
    dialogkit::showRows(hotkeyList_, lines, caret);
}

void OptionsDialog::addHotkey() {
    hotkeys::HotkeyBinding binding;
    if (!askHotkey(this, binding, false, ports_)) return;
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    const hotkeys::HotkeyBinding& added = hotkeys::addBinding(set, binding.modifiers, binding.virtualKey, binding.action);
    // The binding is registered only while hotkeys are on, but it is saved either way.
    if (set.enabled) ports_.registerHotkey(added);
    ports_.saveHotkeys();
    // The caret goes to the last row.
    fillHotkeys(static_cast<int>(set.bindings.size()) - 1);
}

void OptionsDialog::editHotkey() {
    const int row = hotkeyList_->currentRow();
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    // With no selection currentRow is -1, so nothing is edited.
    if (row < 0 || row >= static_cast<int>(set.bindings.size())) return;
    hotkeys::HotkeyBinding binding = set.bindings[row];
    if (!askHotkey(this, binding, true, ports_)) return;
    // The old registration goes first; the edited binding keeps its id and is registered again
    // only when hotkeys are on.
    ports_.unregisterHotkey(binding.id);
    set.bindings[row] = binding;
    if (set.enabled) ports_.registerHotkey(binding);
    ports_.saveHotkeys();
    fillHotkeys(row);
}

void OptionsDialog::removeHotkey() {
    const int row = hotkeyList_->currentRow();
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    if (row < 0 || row >= static_cast<int>(set.bindings.size())) return;
    ports_.unregisterHotkey(set.bindings[row].id);
    set.bindings.erase(set.bindings.begin() + row);
    ports_.saveHotkeys();
    // For example, removing row 2 of 3 leaves 2 bindings, so the caret goes to min(2, 1) = 1, the
    // new last row. Removing the only binding gives -1.
    fillHotkeys(std::min(row, static_cast<int>(set.bindings.size()) - 1));
}

void OptionsDialog::hotkeysEnabledClicked() {
    hotkeys::HotkeySet& set = hotkeys::hotkeySet();
    const bool on = checks_.at(kIdHotkeysEnabled)->isChecked();
    // A click that leaves the switch as the set already has it asks nothing of the ports.
    if (on == set.enabled) return;
    set.enabled = on;
    if (on) ports_.registerHotkeys();
    else ports_.unregisterHotkeys();
    ports_.saveHotkeys();
}

std::unique_ptr<OptionsDialog> buildOptionsDialog(QWidget* owner, OptionsPorts& ports) {
    // The caller owns the dialog and decides how to show it.
    return std::make_unique<OptionsDialog>(owner, ports);
}

void showOptionsDialog(QWidget* owner, OptionsPorts& ports) {
    // The dialog runs modally and is destroyed when exec returns.
    OptionsDialog dialog(owner, ports);
    dialog.exec();
}

}  // namespace options
