/*
 * Builds the effect presets popup from the saved preset names. Each action carries a command id: a
 * range base plus the name's index. The chosen id is sent through the dispatcher, and the load and
 * delete commands read the list again and act on the name at that index.
 */
#include "shell/presets_menu.h"

#include "player/effect_presets.h"
#include "platform/speech_queue.h"
#include "shell/command_ids.h"
#include "shell/dialogs.h"
#include "shell/dispatcher.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>

namespace shell {
namespace {

// Caps the shown names at kMaxPresetMenuItems so each command id stays inside its range; names
// past the cap are not listed.
int listedCount(const std::vector<std::string>& names) {
    return std::min<int>(int(names.size()), effects::kMaxPresetMenuItems);
}

}  // namespace

void showPresetsMenu() {
    MainWindow* w = mainWindow();
    const std::vector<std::string> names = effects::listPresets();
    QMenu menu(w);
    if (names.empty()) {
        menu.addAction(qtr("(No presets saved)"))->setEnabled(false);
    } else {
        // The third name, for example, gets kCmdPresetLoadFirst + 2, and its delete entry
        // kCmdPresetDeleteFirst + 2.
        for (int i = 0; i < listedCount(names); ++i) menu.addAction(qs(names[i]))->setData(kCmdPresetLoadFirst + i);
        menu.addSeparator();
        QMenu* remove = menu.addMenu(qtr("&Delete preset"));
        for (int i = 0; i < listedCount(names); ++i) remove->addAction(qs(names[i]))->setData(kCmdPresetDeleteFirst + i);
    }
    menu.addSeparator();
    menu.addAction(qtr("&Save current as new preset..."))->setData(kCmdPresetSave);

    const QPoint cursor = QCursor::pos();
    // When the cursor lies outside the window, the menu opens 20 px right of and 40 px below the
    // window's top-left corner.
    const QPoint at = w->frameGeometry().contains(cursor) ? cursor : w->frameGeometry().topLeft() + QPoint(20, 40);
    const int id = w->execPopup(menu, at);
    // An id of 0 is not dispatched.
    if (id != 0) dispatchCommand(id, 0);
}

void loadPresetCommand(int index) {
    const std::vector<std::string> names = effects::listPresets();
    // The index maps to a name in the list as it is now; an out-of-range index does nothing.
    if (index < 0 || index >= int(names.size())) return;
    // Speaks only when loading succeeded.
    if (effects::loadPreset(names[index])) speech::speak("Loaded preset " + names[index], true);
}

void deletePresetCommand(int index) {
    const std::vector<std::string> names = effects::listPresets();
    if (index < 0 || index >= int(names.size())) return;
    if (effects::deletePreset(names[index])) speech::speak("Deleted preset " + names[index], true);
}

void savePresetCommand() {
    const QString typed = askPresetName(mainWindow());
    // A name that sanitizes to empty saves nothing and says nothing.
    const std::string name = effects::sanitizePresetName(u8(typed));
    if (name.empty()) return;
    if (effects::savePreset(name)) speech::speak(i18n::tr("Saved preset") + " " + name, true);
}

}  // namespace shell
