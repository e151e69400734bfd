/*
 * Draws libmpv's picture in a QOpenGLWidget through the render API. initializeGL creates a render
 * context on the current player's handle and registers onRenderUpdate, which queues a repaint on
 * the widget's thread; paintGL then renders into the widget's framebuffer and counts frames that
 * carry a picture, and each frameSwapped is reported back to libmpv. release frees the context
 * with the widget's GL context current and is also run by the destructor.
 */
#include "video/ui/video_surface.h"

#include "platform/logger.h"
#include "video/mpv_library.h"
#include "video/mpv_player.h"

#include <QOpenGLContext>

#include <mpv/render_gl.h>

namespace video {
namespace {

// libmpv looks up GL functions through this callback while the widget's context is current.
void* procAddress(void*, const char* name) {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? reinterpret_cast<void*>(c->getProcAddress(name)) : nullptr;
}

// Called by libmpv on any of its threads: only a repaint is queued here.
void onRenderUpdate(void* surface) {
    auto* self = static_cast<VideoSurface*>(surface);
    // Queued, so the lambda runs on the widget's thread; update() only schedules a paintGL.
    QMetaObject::invokeMethod(self, [self] { self->update(); }, Qt::QueuedConnection);
}

}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName("videoSurface");
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (context_) mpv().renderReportSwap(context_);
    });
}

VideoSurface::~VideoSurface() { release(); }

void VideoSurface::initializeGL() {
    mpv_handle* h = playerHandle();
    // Without a player no context is made and paintGL draws nothing until initializeGL runs again.
    if (!h || context_) return;
    mpv_opengl_init_params gl {procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv().renderCreate(&context_, h, params);
    if (rc < 0) {
        logger::logFormat("MPV", "render context refused: %s", mpv().errorString(rc));
        context_ = nullptr;
        return;
    }
    mpv().renderSetUpdateCallback(context_, onRenderUpdate, this);
}

void VideoSurface::paintGL() {
    if (!context_) return;
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels, e.g. 640×360 at ratio 1.5 gives 960×540; format 0 lets libmpv
    // pick one.
    mpv_opengl_fbo fbo {static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * ratio),
                        static_cast<int>(height() * ratio), 0};
    // Flipped because the widget's framebuffer has its origin at the bottom left.
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // renderUpdate is asked before rendering to learn whether a new frame is among the pending
    // updates.
    const bool frame = (mpv().renderUpdate(context_) & MPV_RENDER_UPDATE_FRAME) != 0;
    mpv().renderRender(context_, params);
    if (frame && videoIsLoaded()) {
        ++framesDrawn_;
        noteFrameDrawn();
    }
}

void VideoSurface::release() {
    if (!context_) return;
    // libmpv's GL objects must be deleted with this widget's context current.
    makeCurrent();
    mpv().renderFree(context_);
    context_ = nullptr;
    doneCurrent();
}

}  // namespace video
