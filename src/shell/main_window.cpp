#include "shell/main_window.h"

#include "engine/recent_files.h"
#include "platform/desktop/global_keys.h"
#include "platform/speech_queue.h"
#include "scheduler/schedule_run.h"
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
#include "video/ui/video_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <atomic>
#include <ctime>
#include <map>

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

// A menu item's text without the key written after its tab: the key is the action's shortcut,
// which the menu shows (in the user's language) and exposes to screen readers itself.
QString menuLabel(const QString& text) { return text.section(u'\t', 0, 0); }

void translateAction(QAction* a) {
    const QVariant english = a->property(kEnglishText);
    if (english.isValid()) a->setText(menuLabel(qtr(english.toString())));
}

QAction* commandAction(QObject* owner, int id, const char* text) {
    auto* a = new QAction(menuLabel(QString::fromUtf8(text)), owner);
    a->setProperty(kEnglishText, QString::fromUtf8(text));
    QObject::connect(a, &QAction::triggered, a, [id] { dispatchCommand(id, 0); });
    return a;
}

QKeySequence keyOf(const Accelerator& a) { return QKeySequence(QKeyCombination(a.modifiers, Qt::Key(a.key))); }

// An open menu holds the X keyboard grab, so the window's X focus leaves when a menu opens and
// comes back when it closes. Qt reports each of these moves to the screen reader as the window
// being activated, which a reader announces as if the menu had closed. The moves are kept from
// this window's accessibility while a menu is open and on the return from it; nothing else
// depends on them (Qt keeps the window active throughout).
class MenuFocusFilter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut && QApplication::activePopupWidget()) {
            leftForMenu_ = true;
            return true;
        }
        if (e->type() == QEvent::FocusIn && leftForMenu_) {
            leftForMenu_ = false;
            return true;
        }
        return false;
    }

private:
    bool leftForMenu_ = false;
};

}  // namespace

MainWindow* mainWindow() { return theWindow.load(); }

MainWindow::MainWindow() {
    setObjectName("VireonWindow");
    setWindowTitle("Vireon");
    resize(500, 150);

    videoHost_ = new QWidget(this);
    videoHost_->setObjectName("videoHost");
    videoHost_->setFocusPolicy(Qt::StrongFocus);
    videoHost_->setAccessibleName("Vireon");
    setCentralWidget(videoHost_);
    // The keyboard given back to the window goes to the video host.
    setFocusProxy(videoHost_);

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

    winId();  // the native window exists from here on
    auto* menuFocus = new MenuFocusFilter;
    menuFocus->setParent(this);
    windowHandle()->installEventFilter(menuFocus);

    for (int i = 0; i < 5; ++i) {
        const int id = kTimerIds[i];
        connect(&timers_[i], &QTimer::timeout, this, [this, id] { onTimer(id); });
    }
    theWindow.store(this);
    setMessageReceiver(this);
}

MainWindow::~MainWindow() {
    // Messages still queued for the window are deleted with it, payloads included.
    setMessageReceiver(nullptr);
    theWindow.store(nullptr);
}

void MainWindow::buildMenus() {
    std::map<int, QAction*> byCommand;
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
                QAction* a = commandAction(menu, item.id, item.text);
                menu->addAction(a);
                // Also the window's own, so that its key works while the menu bar is hidden
                // (full screen).
                addAction(a);
                byCommand[item.id] = a;
                if (item.id == kCmdShuffle) {
                    a->setCheckable(true);
                    shuffleAction_ = a;
                }
                // An item whose command has no key in the table shows the key written in its
                // text (Exit: Alt+F4).
                const QString written = QString::fromUtf8(item.text).section(u'\t', 1);
                if (!written.isEmpty()) a->setShortcut(QKeySequence::fromString(written, QKeySequence::PortableText));
            }
        }
    }
    installAccelerators(byCommand);
    rebuildRecentMenu();
}

// Every key of the accelerator table is a shortcut of this window: on the menu item of its
// command when there is one (the table decides which key an item shows, e.g. Ctrl+Up for
// Volume Up), else on an action of the window alone. Shortcuts apply while this window is the
// active one and no menu is open; the menu bar with the keyboard keeps every key (see
// eventFilter). The digit row is matched by place instead (see event()).
void MainWindow::installAccelerators(std::map<int, QAction*>& byCommand) {
    std::map<QAction*, QList<QKeySequence>> keys;
    for (const Accelerator& a : acceleratorTable()) {
        if (a.key >= Qt::Key_0 && a.key <= Qt::Key_9) continue;
        QAction*& action = byCommand[a.command];
        if (!action) {
            action = new QAction(this);
            const int id = a.command;
            connect(action, &QAction::triggered, action, [id] { dispatchCommand(id, 0); });
            addAction(action);
        }
        keys[action].append(keyOf(a));
    }
    for (auto& [action, sequences] : keys) action->setShortcuts(sequences);

    auto* firstMenu = new QAction(this);
    firstMenu->setShortcut(Qt::Key_F10);
    connect(firstMenu, &QAction::triggered, this, [this] { openFirstMenu(); });
    addAction(firstMenu);
    menuBar()->installEventFilter(this);
}

// F10, as in other desktop programs: the first menu opens with its first item active (so the
// screen reader announces it); Escape then leaves the menu bar with the keyboard, as after Alt+F.
void MainWindow::openFirstMenu() {
    const QList<QAction*> top = menuBar()->actions();
    if (top.isEmpty() || !top.front()->menu()) return;
    QMenu* menu = top.front()->menu();
    menuBar()->setActiveAction(top.front());
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isEnabled()) {
            menu->setActiveAction(a);
            break;
        }
    }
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
    case kTimerStatus:
        refreshStatusBar();
        hotkeys::refreshMediaPlayer();
        break;
    case kTimerBatchOpen:
        stopTimer(kTimerBatchOpen);
        flushPendingOpen();
        break;
    case kTimerScheduler: scheduler::checkSchedule(std::time(nullptr)); break;
    case kTimerSchedulerEnd: scheduler::endTimerFired(std::time(nullptr)); break;
    case kTimerHideCursor:
        stopTimer(kTimerHideCursor);
        video::hidePointerIfResting();
        break;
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
        // Messages that arrive after the shut-down sequence find nothing left to act on; Qt
        // deletes the event, and with it what the message carries, either way.
        if (!closing_) handleMessage(static_cast<PostedMessage*>(e)->take());
        return true;
    }
    // The digit row is kept from shortcuts, which would match the characters of the layout
    // (on a French keyboard the key of 6 types "-", and Ctrl+6 would be Ctrl+-).
    if (e->type() == QEvent::ShortcutOverride && digitRowCommand(*static_cast<QKeyEvent*>(e)) != 0) {
        e->accept();
        return true;
    }
    return QMainWindow::event(e);
}

// While the menu bar has the keyboard (after Alt, F10 or Escape out of a menu), every key
// belongs to it: no shortcut of the window takes one.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == menuBar() && e->type() == QEvent::ShortcutOverride && menuBar()->hasFocus()) {
        e->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// The digit row's commands, matched by the keys' place (see onDigitRow), for keys that reach
// the window: neither a menu nor the menu bar has the keyboard then.
int MainWindow::digitRowCommand(const QKeyEvent& key) const {
    if (!onDigitRow(key) || QApplication::activePopupWidget() || menuBar()->hasFocus()) return 0;
    return commandForKey(key.modifiers(), normalizedKey(key));
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    if (const int command = digitRowCommand(*e)) {
        e->accept();
        dispatchCommand(command, 0);
        return;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && video::isFullScreen()) {
        e->accept();
        dispatchCommand(kCmdFullscreen, 0);
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!closing_ && !unwindNestedLoops()) {
        // A wait or a modal window is ended first; the close comes back once the code that
        // opened it has returned.
        e->ignore();
        QTimer::singleShot(10, this, &QWidget::close);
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
    // Qt gives the keyboard back to the window's control without telling the screen reader.
    if (!chosen && QAccessible::isActive()) {
        if (QWidget* back = QApplication::focusWidget()) {
            QAccessibleEvent event(back, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace shell
