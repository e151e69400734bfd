// Where the keyboard is after commands that take it away from the main window, on the real
// window in-process. The same is checked under X with a screen reader's view in
// main_window_a11y_test.py; these cases run everywhere.
#include "app_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>

namespace apptest {
namespace {

// Closes the dialog about to be opened as soon as it is up (Escape, as a user would).
void closeTheNextDialog() {
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
}

class AppFocus : public AppFixture {};

TEST_F(AppFocus, ClosedDialogsGiveTheKeyboardBackToTheWindow) {
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    // Jump to Time, Open URL
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_J, Qt::NoModifier}, {Qt::Key_U, Qt::ControlModifier}};
    for (const auto& [key, mods] : keys) {
        closeTheNextDialog();
        press(key, mods);
        EXPECT_TRUE(waitUntil([&] {
            return window->isActiveWindow() && QApplication::focusWidget() == window->centralWidget();
        }, 2.0)) << "after the dialog of key " << key << " the keyboard is on "
                 << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    }
}

TEST_F(AppFocus, HideToTrayWithoutANotificationAreaMinimizesAndComesBack) {
    ASSERT_TRUE(start({}));
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a notification area";
    press(Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible()) << "with no tray icon to come back through, the window stays reachable";
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->trayIconShown());
    window->toggleWindow();  // the Toggle Window hotkey
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, 2.0));
}

}  // namespace
}  // namespace apptest
