#include "shell/app_wiring.h"

#include "engine/playback_engine.h"
#include "platform/ui_bridge.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/status_refresh.h"
#include "storage/database.h"
#include "storage/settings.h"

#include <QMessageBox>

namespace shell {
namespace {

QMessageBox::Icon qtIcon(ui::Icon icon) {
    switch (icon) {
    case ui::Icon::kInformation: return QMessageBox::Information;
    case ui::Icon::kWarning: return QMessageBox::Warning;
    case ui::Icon::kQuestion: return QMessageBox::Question;
    case ui::Icon::kError: break;
    }
    return QMessageBox::Critical;
}

void showMessageBox(const std::string& text, ui::Icon icon, const std::string& caption) {
    QMessageBox box(qtIcon(icon), qs(caption), qs(text), QMessageBox::Ok, mainWindow());
    box.exec();
}

}  // namespace

void installUiHooks() {
    ui::installHooks({postMessage, showMessageBox});
    engine::EngineHooks& h = engine::hooks();
    h.refreshStatusBar = refreshStatusBar;
    h.refreshWindowTitle = refreshWindowTitle;
    h.saveSettings = [] { storage::saveSettings(); };
    h.setShuffleCheck = [](bool on) {
        if (MainWindow* w = mainWindow()) w->setShuffleChecked(on);
    };
}

void openDatabase() { db::OpenDatabase(); }
void closeDatabase() { db::CloseDatabase(); }

}  // namespace shell
