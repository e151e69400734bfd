// The one top-level window: menu bar, three-part status bar, the video host, the timers, and
// the hub through which every command and posted message passes.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <map>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace shell {

enum TimerId : int {
    kTimerStatus = 400,
    kTimerBatchOpen = 401,
    kTimerScheduler = 402,
    kTimerSchedulerEnd = 403,
    kTimerHideCursor = 410,
};

class MainWindow : public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    // Timers keep the numbers the rest of the program uses for them.
    void startTimer(int id, int periodMs);
    void stopTimer(int id);

    void setStatusTexts(const QString& time, const QString& volume, const QString& state);
    QString statusText(int part) const;
    QWidget* videoHost() const { return videoHost_; }

    void setShuffleChecked(bool on);
    // Re-applies translations to every menu and item (texts are looked up by their English
    // originals, so this works after a language switch too).
    void translateMenus();

    void hideToTray();
    void toggleWindow();
    void restore();
    void removeTrayIcon();
    bool trayIconShown() const { return tray_ != nullptr; }

    // Shows `menu` as a popup, its first item active so the screen reader announces it, and
    // returns the chosen command id (0 when dismissed).
    int execPopup(QMenu& menu, const QPoint& at);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildMenus();
    void installAccelerators(std::map<int, QAction*>& byCommand);
    void openFirstMenu();
    int digitRowCommand(const QKeyEvent& key) const;
    void rebuildRecentMenu();
    void onTimer(int id);
    void showTrayMenu();

    QLabel* statusParts_[3] {};
    QWidget* videoHost_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* shuffleAction_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer timers_[5];
    bool closing_ = false;
};

// The main window, once created (nullptr before and after).
MainWindow* mainWindow();

}  // namespace shell
