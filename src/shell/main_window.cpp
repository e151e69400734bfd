#include "shell/main_window.h"

#include "engine/recent_files.h"
#include "platform/speech_queue.h"
#include "shell/busy_wait.h"
#include "shell/command_ids.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/key_normalizer.h"
#include "shell/lifecycle.h"
#include "shell/posted_message.h"
#include "shell/qt_text.h"
#include "shell/status_refresh.h"
#include "storage/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <atomic>

namespace shell {
namespace {

std::atomic<MainWindow*> theWindow {nullptr};

constexpr int kTimerIds[5] = {kTimerStatus, kTimerBatchOpen, kTimerScheduler, kTimerSchedulerEnd, kTimerHideCursor};

int timerIndex(int id) {
    for (int i = 0; i < 5; ++i)
        if (kTimerIds[i] == id) return i;
    return -1;
}

// Menu actions keep their English text so translation can always look it up again.
const char* kEnglishText = "vireonEnglishText";

void translateAction(QAction* a) {
    const QVariant english = a->property(kEnglishText);
    if (english.isValid()) a->setText(qtr(english.toString()));
}

QAction* addCommandAction(QMenu* menu, int id, const char* text) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setProperty(kEnglishText, QString::fromUtf8(text));
    QObject::connect(a, &QAction::triggered, a, [id] { dispatchCommand(id, 0); });
    return a;
}

}  // namespace

MainWindow* mainWindow() { return theWindow.load(); }

void postMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
    if (MainWindow* w = theWindow.load()) QCoreApplication::postEvent(w, new PostedMessage(message, wParam, lParam));
}

MainWindow::MainWindow() {
    setObjectName("VireonWindow");
    setWindowTitle("Vireon");
    resize(500, 150);

    videoHost_ = new QWidget(this);
    videoHost_->setObjectName("videoHost");
    videoHost_->setFocusPolicy(Qt::StrongFocus);
    videoHost_->setAccessibleName("Vireon");
    setCentralWidget(videoHost_);

    auto* bar = new QStatusBar(this);
    const int widths[3] = {200, 100, 0};
    for (int i = 0; i < 3; ++i) {
        statusParts_[i] = new QLabel(bar);
        statusParts_[i]->setObjectName(QString("statusPart%1").arg(i));
        if (widths[i] > 0) statusParts_[i]->setFixedWidth(widths[i]);
        bar->addWidget(statusParts_[i], widths[i] > 0 ? 0 : 1);
    }
    setStatusBar(bar);
    buildMenus();

    for (int i = 0; i < 5; ++i) {
        const int id = kTimerIds[i];
        connect(&timers_[i], &QTimer::timeout, this, [this, id] { onTimer(id); });
    }
    qApp->installEventFilter(this);
    theWindow.store(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    theWindow.store(nullptr);
}

void MainWindow::buildMenus() {
    for (const MenuPopup& popup : menuBarLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.title));
        menu->menuAction()->setProperty(kEnglishText, QString::fromUtf8(popup.title));
        connect(menu, &QMenu::aboutToShow, this, [this] { rebuildRecentMenu(); });
        for (const MenuItem& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
            } else if (item.id == kRecentFilesSubmenu) {
                recentMenu_ = menu->addMenu(QString::fromUtf8(item.text));
                recentMenu_->menuAction()->setProperty(kEnglishText, QString::fromUtf8(item.text));
            } else {
                QAction* a = addCommandAction(menu, item.id, item.text);
                if (item.id == kCmdShuffle) {
                    a->setCheckable(true);
                    shuffleAction_ = a;
                }
            }
        }
    }
    rebuildRecentMenu();
}

void MainWindow::translateMenus() {
    for (QAction* top : menuBar()->actions()) {
        translateAction(top);
        if (QMenu* m = top->menu()) {
            for (QAction* a : m->actions()) {
                translateAction(a);
                if (a->menu()) translateAction(a->menu()->menuAction());
            }
        }
    }
    rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu() {
    if (!recentMenu_) return;
    recentMenu_->clear();
    const auto& list = storage::settings().recentFiles;
    if (list.empty()) {
        recentMenu_->addAction(qtr("(Empty)"))->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < list.size() && i < engine::kMaxRecentFiles; ++i) {
        const int id = kCmdRecentFirst + static_cast<int>(i);
        QAction* a = recentMenu_->addAction(qs(engine::recentMenuText(i, list[i])));
        connect(a, &QAction::triggered, a, [id] { dispatchCommand(id, 0); });
    }
}

void MainWindow::setShuffleChecked(bool on) {
    if (shuffleAction_) shuffleAction_->setChecked(on);
}

void MainWindow::startTimer(int id, int periodMs) {
    const int i = timerIndex(id);
    if (i < 0) return;
    timers_[i].setSingleShot(id == kTimerBatchOpen || id == kTimerSchedulerEnd || id == kTimerHideCursor);
    timers_[i].start(periodMs);
}

void MainWindow::stopTimer(int id) {
    const int i = timerIndex(id);
    if (i >= 0) timers_[i].stop();
}

void MainWindow::onTimer(int id) {
    switch (id) {
    case kTimerStatus: refreshStatusBar(); break;
    case kTimerBatchOpen:
        stopTimer(kTimerBatchOpen);
        flushPendingOpen();
        break;
    case kTimerSchedulerEnd: stopTimer(kTimerSchedulerEnd); break;
    default: break;
    }
}

void MainWindow::setStatusTexts(const QString& time, const QString& volume, const QString& state) {
    const QString texts[3] = {time, volume, state};
    for (int i = 0; i < 3; ++i)
        if (statusParts_[i]->text() != texts[i]) statusParts_[i]->setText(texts[i]);
}

QString MainWindow::statusText(int part) const {
    return (part >= 0 && part < 3) ? statusParts_[part]->text() : QString();
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == PostedMessage::eventType()) {
        // Messages that arrive after the shut-down sequence find nothing left to act on.
        if (!closing_) {
            auto* m = static_cast<PostedMessage*>(e);
            handleMessage(m->message, m->wParam, m->lParam);
        }
        return true;
    }
    return QMainWindow::event(e);
}

// The accelerator table applies to key presses aimed at this window or its children, not to
// dialogs or open menus (which are windows of their own).
// It also notices this window's dialogs closing, to take the keyboard back.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Hide) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->parentWidget() && dialog->parentWidget()->window() == this)
            QTimer::singleShot(0, this, [this] { takeFocusBack(); });
        return false;
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const int command = commandForKey(key->modifiers(), normalizedKey(*key));
    if (command == 0) return false;
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();  // keep Qt's own shortcuts (menu mnemonics) from taking it
        return true;
    }
    dispatchCommand(command, 0);
    return true;
}

// A dialog of this window has closed. Window managers usually hand the keyboard back to the
// window that owned it, but not all do (and without one the focus is left on no window at
// all, where the screen reader falls silent), so the window takes it back itself: activated,
// with the keyboard on its central widget unless a child of it already has it. Nothing is
// taken from another window of the program, while a dialog or a menu is up, or while the
// window is hidden or closing.
void MainWindow::takeFocusBack() {
    if (closing_ || !isVisible() || isMinimized() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    if (QWidget* active = QApplication::activeWindow(); active && active != this) return;
    activateWindow();
    if (!focusWidget()) centralWidget()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (waitingForWork()) {
        // Stop the wait first; the close comes back once the waiting code has returned.
        cancelWork();
        e->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (!closing_) {
        closing_ = true;
        onMainWindowDestroy();
    }
    e->accept();
    QApplication::quit();
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        storage::settings().playback.minimizeToTray)
        QTimer::singleShot(0, this, [this] { hideToTray(); });
}

void MainWindow::hideToTray() {
    if (!tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_MediaPlay), this);
        tray_->setToolTip("Vireon");
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) restore();
            else if (r == QSystemTrayIcon::Context) showTrayMenu();
        });
        tray_->show();
    }
    // Without a notification area (many desktops have none) there would be no icon to come
    // back through: the window is minimized instead, so it stays in the task list.
    if (tray_) hide();
    else showMinimized();
}

void MainWindow::toggleWindow() {
    if (isVisible() && !isMinimized()) hideToTray();
    else restore();
}

void MainWindow::restore() {
    show();
    if (isMinimized()) showNormal();
    raise();
    // Asked of the window itself: activateWindow() does nothing while Qt still counts the
    // window as active, which it does for a moment after the window was hidden, and a restore
    // in that moment would leave it without the keyboard.
    if (QWindow* handle = windowHandle()) handle->requestActivate();
    else activateWindow();
}

void MainWindow::removeTrayIcon() {
    delete tray_;
    tray_ = nullptr;
}

void MainWindow::showTrayMenu() {
    QMenu menu(this);
    for (const MenuItem& item : trayMenuLayout()) {
        if (item.id == 0) menu.addSeparator();
        else menu.addAction(qtr(item.text))->setData(item.id);
    }
    activateWindow();
    const int id = execPopup(menu, QCursor::pos());
    if (id != 0) dispatchCommand(id, 0);
}

int MainWindow::execPopup(QMenu& menu, const QPoint& at) {
    // Screen readers announce a popup only once an item is active.
    QTimer::singleShot(0, &menu, [&menu] {
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator() && a->isEnabled()) {
                menu.setActiveAction(a);
                break;
            }
        }
    });
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace shell
