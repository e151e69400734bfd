#include "dialogkit/focus_return.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace dialogkit {
namespace {

// The window goes back to `owner` unless another window has taken the keyboard meanwhile (a
// box opened right after, a menu up) or the owner itself is gone, hidden or minimized.
void giveKeyboardBack(QWidget* owner) {
    if (!owner->isVisible() || owner->isMinimized() || QApplication::activePopupWidget()) return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != owner && active->isVisible()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != owner && modal->isVisible()) return;
    // Asked of the window itself: QWidget::activateWindow() does nothing while Qt still counts
    // the owner as active, which it can while the X focus is already elsewhere.
    if (QWindow* handle = owner->windowHandle()) handle->requestActivate();
    if (!owner->focusWidget()) owner->setFocus(Qt::ActiveWindowFocusReason);
}

class FocusReturn : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* closed = static_cast<QWidget*>(watched);
        if (!closed->isWindow() || closed->windowType() == Qt::Popup || closed->windowType() == Qt::ToolTip) return false;
        QWidget* parent = closed->parentWidget();
        if (!parent) return false;
        QPointer<QWidget> owner(parent->window());
        QTimer::singleShot(0, owner, [owner] {
            if (owner) giveKeyboardBack(owner);
        });
        return false;
    }
};

}  // namespace

void installFocusReturn() {
    static FocusReturn* watcher = nullptr;
    if (watcher) return;
    watcher = new FocusReturn;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

}  // namespace dialogkit
