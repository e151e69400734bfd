// The picture: libmpv's render API drawing into an OpenGL widget. The widget asks libmpv to
// draw whenever libmpv says a new frame is due; the render context lives as long as the widget
// and is freed, with its GL context current, before the player is destroyed.
#pragma once

#include <QOpenGLWidget>

#include <atomic>

struct mpv_render_context;

namespace video {

class VideoSurface : public QOpenGLWidget {
public:
    explicit VideoSurface(QWidget* parent);
    ~VideoSurface() override;

    // The render context exists (GL initialised and libmpv accepted it).
    bool ready() const { return context_ != nullptr; }
    // Frames drawn with a picture in them so far.
    long long framesDrawn() const { return framesDrawn_; }
    void release();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    mpv_render_context* context_ = nullptr;
    long long framesDrawn_ = 0;
};

}  // namespace video
