// The video's place in the main window: a black panel named "Video" over the window's central
// widget (hidden unless a picture is shown), the picture surface created in it by the first
// video, full screen, the pointer hidden while it rests in full screen, and the mouse's
// double click and popup over the picture.
#pragma once

#include <functional>

class QMainWindow;
class QPoint;
class QWidget;

namespace video {

struct VideoWindowHooks {
    std::function<void(const QPoint&)> popup;  // right button released over the picture
    std::function<void()> pointerMoved;        // in full screen: (re)start the hiding timer
};

// Puts the panel into `host` (the window's central widget) and installs the picture hooks.
void installVideoWindow(QMainWindow& window, QWidget& host, VideoWindowHooks hooks);

// The panel (nullptr before installVideoWindow).
QWidget* videoPanel();
// Frames drawn so far (0 without a surface), for measurements.
long long framesDrawn();

bool isFullScreen();
// Enters or leaves full screen (only while a picture is shown), saying "Fullscreen" or
// "Windowed".
void toggleFullScreen();
// The hiding timer ran out: hide the pointer while it rests over the window in full screen.
void hidePointerIfResting();

// Frees the render context (exit, before the player is destroyed).
void releasePicture();

}  // namespace video
