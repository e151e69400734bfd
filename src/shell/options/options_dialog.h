// The Options dialog: thirteen tabs over the settings record, OK and Cancel.
//
// Opening reads the record into the controls (formFromSettings); OK reads them back and
// applies them in a fixed order (applyOptions), then saves; Cancel writes nothing. A few
// controls act at once: the folder and file choosers, the order reset and the Global Hotkeys
// tab.
//
// Every control carries its dialog control id (controls()), in the order of the tabs and,
// within a tab, in the order the user meets them with Tab. buildOptionsDialog() makes the
// dialog without showing it, for code that measures it (the layout audit).
#pragma once

#include "shell/options/options_fields.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QVBoxLayout;

namespace options {

class OptionsPorts;

// The dialog's size in dialog units.
inline constexpr int kDialogWidthUnits = 340;
inline constexpr int kDialogHeightUnits = 260;

// One control with its id; `tab` is its tab's index (-1 for the tab control, OK and Cancel).
struct OptionsControl {
    int id;
    int tab;
    QWidget* widget;
};

class OptionsDialog : public QDialog {
public:
    OptionsDialog(QWidget* owner, OptionsPorts& ports);
    ~OptionsDialog() override;

    QTabWidget* tabs() const { return tabs_; }
    const std::vector<OptionsControl>& controls() const { return controls_; }
    // The control with `id`, or nullptr.
    QWidget* control(int id) const;

    // The controls' values now, and putting values into them.
    OptionsForm readForm() const;
    void showForm(const OptionsForm& form);

    // Gives every page, shown or not, the geometry of the page area and runs its layout, so
    // that every control of every tab has its final size while the dialog stays hidden.
    void layOutAllPages();

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The controls of tab `tab`, from its rows (options_fields.h).
    void buildPage(int tab);
    void buildHotkeyList(const Control& row, int tab, QVBoxLayout* layout);
    void connectButtons();
    void add(int id, int tab, QWidget* widget);

    // Buttons that act at once.
    void chooseFolder(int editId, const char* titleKey);
    void chooseSoundFont();
    void chooseImpulseResponse();
    void resetOrder();
    void updateBitrateEnabled();

    // The Global Hotkeys tab.
    void fillHotkeys(int caret);
    void addHotkey();
    void editHotkey();
    void removeHotkey();
    void hotkeysEnabledClicked();

    OptionsPorts& ports_;
    OptionsForm opened_;  // what the controls showed at opening (the device list and choice)
    QTabWidget* tabs_;
    std::vector<OptionsControl> controls_;
    std::map<int, QCheckBox*> checks_;
    std::map<int, QComboBox*> combos_;
    std::map<int, QLineEdit*> edits_;
    QComboBox* device_ = nullptr;
    QListWidget* hotkeyList_ = nullptr;
    bool apiKeyAsked_ = false;
};

// The dialog with its controls filled and translated, not shown.
std::unique_ptr<OptionsDialog> buildOptionsDialog(QWidget* owner, OptionsPorts& ports);
// The modal dialog; returns when it closes.
void showOptionsDialog(QWidget* owner, OptionsPorts& ports);

}  // namespace options
