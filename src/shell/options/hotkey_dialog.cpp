/*
 * Runs the modal add or edit dialog for one global hotkey, which has a ChordEdit for the
 * combination and a combo box of actions. askHotkey builds the dialog from a binding. The
 * overridden accept checks the entry with hotkeyEntryProblem and keeps the dialog open when there
 * is a problem. store writes the chosen values back only after the dialog is accepted.
 */
#include "shell/options/hotkey_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/text.h"
#include "shell/options/chord_edit.h"
#include "shell/options/options_ports.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace options {
namespace {

constexpr HotkeyProblem kNoKey {"Please enter a hotkey.", false};
constexpr HotkeyProblem kNoModifier {"Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).", false};
// Only this message goes through translation when shown; the other two are displayed as written.
constexpr HotkeyProblem kTaken {"This combination is already assigned to another global hotkey.", true};

class HotkeyDialog : public QDialog {
public:
    // The callbacks capture ports by reference, so ports must outlive the dialog; in askHotkey the
    // dialog is a local that ends before ports' caller returns.
    HotkeyDialog(QWidget* owner, const hotkeys::HotkeyBinding& binding, bool isEdit, OptionsPorts& ports)
        : QDialog(owner), id_(binding.id) {
        // The caption is not translated.
        dialogkit::setUpDialog(*this, QString::fromLatin1(isEdit ? "Edit Global Hotkey" : "Add Global Hotkey"));
        chord_ = new ChordEdit([&ports](std::uint32_t m, std::uint32_t vk) { return ports.hotkeyText(m, vk); },
                               [&ports](std::uint32_t scanCode) { return ports.keysymsOnKey(scanCode); }, this);
        chord_->setObjectName("hotkeyChord");
        // Only Ctrl, Alt and Shift of the stored modifiers are shown and kept; any other bit is
        // dropped when the binding is stored again.
        chord_->setChord(binding.modifiers & (hotkeys::kModAlt | hotkeys::kModControl | hotkeys::kModShift),
                         binding.virtualKey);
        action_ = new QComboBox(this);
        action_->setObjectName("hotkeyAction");
        for (const hotkeys::HotkeyAction& a : hotkeys::actionTable()) action_->addItem(QString::fromLatin1(a.name));
        // An action index out of range selects the first action.
        action_->setCurrentIndex(binding.action >= 0 && binding.action < hotkeys::kActionCount ? binding.action : 0);
        dialogkit::exposeComboValue(action_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        dialogkit::translateButtons(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(dialogkit::buddyLabel("&Hotkey:", chord_, this));
        layout->addWidget(chord_);
        layout->addWidget(dialogkit::buddyLabel("&Action:", action_, this));
        layout->addWidget(action_);
        layout->addWidget(buttons);
        chord_->setFocus();
    }

    void accept() override {
        // When there is a problem, the warning is shown, focus returns to the field and the dialog
        // stays open.
        if (const HotkeyProblem* p = hotkeyEntryProblem(chord_->modifiers(), chord_->virtualKey(), hotkeys::hotkeySet(), id_)) {
            const QString caption = QString::fromLatin1("Error");
            dialogkit::showMessage(this, QMessageBox::Warning, caption,
                                   p->translated ? dialogkit::qtr(p->message) : QString::fromLatin1(p->message));
            chord_->setFocus();
            return;
        }
        QDialog::accept();
    }

    void store(hotkeys::HotkeyBinding& binding) const {
        binding.action = action_->currentIndex();
        binding.modifiers = chord_->modifiers();
        binding.virtualKey = chord_->virtualKey();
    }

private:
    int id_;
    ChordEdit* chord_;
    QComboBox* action_;
};

}  // namespace

const HotkeyProblem* hotkeyEntryProblem(std::uint32_t modifiers, std::uint32_t virtualKey, const hotkeys::HotkeySet& set,
                                        int editedId) {
    // The checks run in order, so an empty entry reports the missing key even when modifiers are
    // missing too.
    if (virtualKey == 0) return &kNoKey;
    if ((modifiers & (hotkeys::kModAlt | hotkeys::kModControl | hotkeys::kModShift)) == 0) return &kNoModifier;
    for (const hotkeys::HotkeyBinding& b : set.bindings)
        if (b.id != editedId && b.modifiers == modifiers && b.virtualKey == virtualKey) return &kTaken;
    return nullptr;
}

bool askHotkey(QWidget* owner, hotkeys::HotkeyBinding& binding, bool isEdit, OptionsPorts& ports) {
    HotkeyDialog dialog(owner, binding, isEdit, ports);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Cancel leaves binding untouched; store never changes its id.
    dialog.store(binding);
    return true;
}

}  // namespace options
