/*
 * Keeps one process-wide record of the main window, the black panel, the picture surface, the
 * caller's hooks and the full-screen state, and every function here reads or changes it.
 * installVideoWindow must run first. It builds the panel inside the host, attaches a mouse filter
 * and registers showPicture and hidePicture as the picture hooks that the opening code calls.
 * showPicture makes the window visible, creates the surface on first use and enlarges a small
 * window. Full screen saves the maximized state and geometry on entry and restores them on leave,
 * hiding the menu and status bars in between.
 */
#include "video/ui/video_window.h"

#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "video/ui/video_surface.h"
#include "video/video_open.h"

#include <QCursor>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace video {
namespace {

// Passed as the command's parameter in the message posted to the main window on a left double
// click over the picture.
constexpr int kFullscreenCommand = 1200;
// showPicture sets kVideoWindowSize when the window is below kMinimumVideoSize in either
// dimension. hidePicture sets kAudioWindowSize unless the window is maximized.
constexpr QSize kVideoWindowSize {854, 530};
constexpr QSize kMinimumVideoSize {640, 400};
constexpr QSize kAudioWindowSize {500, 150};

// A QPointer becomes null once its widget is deleted, so each use checks it before touching the
// widget.
struct WindowState {
    QPointer<QMainWindow> window;
    QPointer<QWidget> panel;
    QPointer<VideoSurface> surface;
    VideoWindowHooks hooks;
    bool fullScreen = false;
    // Written only by toggleFullScreen on entry and read only by leaveFullScreen.
    QRect savedGeometry;
    bool savedMaximized = false;
};

// A function-local static, created on the first call and shared by the filter, the hooks and the
// public functions.
WindowState& state() {
    static WindowState instance;
    return instance;
}

// The mouse over the picture: double click, popup, and the pointer in full screen.
class PanelMouse : public QObject {
protected:
    // Returning true swallows the event. Every case that does not act falls through to the base
    // filter, which lets the event go on. Clicks act only while the engine reports active video,
    // and the popup only if a hook was given.
    bool eventFilter(QObject* watched, QEvent* e) override {
        WindowState& s = state();
        switch (e->type()) {
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && engine::engine().videoActive) {
                ui::postToMainWindow(ui::kMsgCommand, kFullscreenCommand, 0);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton && engine::engine().videoActive && s.hooks.popup) {
                s.hooks.popup(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                return true;
            }
            break;
        case QEvent::MouseMove:
            // The panel has mouse tracking on, so moves reach this filter without a button held.
            // Each move in full screen shows the pointer again, which hidePointerIfResting later
            // reverses.
            if (s.fullScreen) {
                if (s.window) s.window->unsetCursor();
                if (s.hooks.pointerMoved) s.hooks.pointerMoved();
            }
            break;
        default: break;
        }
        return QObject::eventFilter(watched, e);
    }
};

// Does nothing unless in full screen with a live window. The saved geometry is reapplied only when
// the window was not maximized before.
void leaveFullScreen() {
    WindowState& s = state();
    if (!s.fullScreen || !s.window) return;
    s.fullScreen = false;
    // The pointer may have been blanked by hidePointerIfResting; this brings it back.
    s.window->unsetCursor();
    if (s.savedMaximized) s.window->showMaximized();
    else s.window->showNormal();
    if (!s.savedMaximized && s.savedGeometry.isValid()) s.window->setGeometry(s.savedGeometry);
    s.window->statusBar()->show();
    s.window->menuBar()->show();
}

// Returns whether the surface can draw. The caller in video_open treats false as a failure to
// initialise.
bool showPicture() {
    WindowState& s = state();
    if (!s.panel || !s.window) return false;
    // The surface can only make its GL context inside a shown window (the command line's
    // first item opens before the window is shown).
    if (!s.window->isVisible()) s.window->show();
    // The surface is created once and reused for later videos. It gets its own filter so clicks on
    // the picture itself are handled too.
    if (!s.surface) {
        s.surface = new VideoSurface(s.panel);
        s.surface->installEventFilter(new PanelMouse);
        s.panel->layout()->addWidget(s.surface);
    }
    s.panel->show();
    s.surface->show();
    // Example: a window at the audio size 500x150 is below 640x400 and becomes 854x530, while a
    // 1000x700 window keeps its size.
    if (s.window->width() < kMinimumVideoSize.width() || s.window->height() < kMinimumVideoSize.height())
        s.window->resize(kVideoWindowSize);
    // The surface initialises its GL context when it is first shown; it cannot draw without one.
    return s.surface->ready();
}

// Leaves full screen first, so the window that is resized is the restored one.
void hidePicture() {
    WindowState& s = state();
    leaveFullScreen();
    if (s.panel) s.panel->hide();
    if (s.window && !s.window->isMaximized()) s.window->resize(kAudioWindowSize);
}

}  // namespace

// Until this runs, the panel and window are null and showPicture returns false. The host and the
// panel each get a margin-free layout, and showPicture later adds the surface to the panel's. A
// black window palette with auto-fill paints the space around the picture black.
void installVideoWindow(QMainWindow& window, QWidget& host, VideoWindowHooks hooks) {
    WindowState& s = state();
    s.window = &window;
    s.hooks = std::move(hooks);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(&host);
    panel->setObjectName("videoPanel");
    panel->setAccessibleName("Video");
    panel->setFocusPolicy(Qt::NoFocus);
    panel->setAutoFillBackground(true);
    QPalette black = panel->palette();
    black.setColor(QPalette::Window, Qt::black);
    panel->setPalette(black);
    panel->setMouseTracking(true);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    panel->installEventFilter(new PanelMouse);
    layout->addWidget(panel);
    panel->hide();
    s.panel = panel;
    // From here on, start() in video_open shows and hides the picture through these two functions.
    setPictureHooks({showPicture, hidePicture});
}

QWidget* videoPanel() { return state().panel; }

// Zero until the first picture creates the surface.
long long framesDrawn() { return state().surface ? state().surface->framesDrawn() : 0; }

bool isFullScreen() { return state().fullScreen; }

// Refused, with nothing spoken, when there is no window or no active video. The maximized state
// and geometry are saved before anything changes, so leaving can restore them.
void toggleFullScreen() {
    WindowState& s = state();
    if (!s.window || !engine::engine().videoActive) return;
    if (s.fullScreen) {
        leaveFullScreen();
        speech::speak(i18n::tr("Windowed"), true);
        return;
    }
    s.savedMaximized = s.window->isMaximized();
    s.savedGeometry = s.window->geometry();
    s.window->statusBar()->hide();
    s.window->menuBar()->hide();
    s.window->showFullScreen();
    // Without a window manager nobody else gives the window the screen.
    if (QScreen* screen = s.window->screen()) s.window->setGeometry(screen->geometry());
    s.fullScreen = true;
    // Starts the caller's pointer timer at once, so the pointer hides even if the mouse never
    // moves.
    if (s.hooks.pointerMoved) s.hooks.pointerMoved();
    speech::speak(i18n::tr("Fullscreen"), true);
}

void hidePointerIfResting() {
    WindowState& s = state();
    if (!s.fullScreen || !s.window) return;
    // Blanks the pointer only while it is inside the window's frame; the next move in full screen
    // unsets it through the filter.
    if (s.window->frameGeometry().contains(QCursor::pos())) s.window->setCursor(Qt::BlankCursor);
}

void releasePicture() {
    // Does nothing when no surface was ever created.
    if (VideoSurface* surface = state().surface) surface->release();
}

}  // namespace video
