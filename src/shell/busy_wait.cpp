#include "shell/busy_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include <memory>
#include <mutex>
#include <thread>

namespace shell {
namespace {

struct Job {
    std::mutex lock;
    bool finished = false;
    bool abandoned = false;
    std::function<void()> onAbandoned;
};

QEventLoop* activeLoop = nullptr;
bool cancelled = false;

// Swallows user input while a wait runs; Escape ends the wait.
class InputGate : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) cancelWork();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

bool waitingForWork() { return activeLoop != nullptr; }

void cancelWork() {
    cancelled = true;
    if (activeLoop) activeLoop->quit();
}

bool waitForWork(std::function<void()> work, std::function<void()> abandoned) {
    auto job = std::make_shared<Job>();
    job->onAbandoned = std::move(abandoned);
    QEventLoop loop;
    QEventLoop* loopPtr = &loop;
    std::thread([job, work = std::move(work), loopPtr] {
        work();
        std::lock_guard<std::mutex> g(job->lock);
        job->finished = true;
        if (job->abandoned) {
            if (job->onAbandoned) job->onAbandoned();
            return;
        }
        // The loop lives on the UI thread's stack until the job is marked abandoned.
        QMetaObject::invokeMethod(loopPtr, "quit", Qt::QueuedConnection);
    }).detach();

    InputGate gate;
    qApp->installEventFilter(&gate);
    QEventLoop* outer = activeLoop;
    const bool outerCancelled = cancelled;
    activeLoop = &loop;
    cancelled = false;
    {
        std::unique_lock<std::mutex> g(job->lock);
        if (!job->finished) {
            g.unlock();
            loop.exec();
        }
    }
    qApp->removeEventFilter(&gate);
    activeLoop = outer;

    const bool wasCancelled = cancelled;
    cancelled = outerCancelled;
    std::unique_lock<std::mutex> g(job->lock);
    if (!wasCancelled) return true;
    if (!job->finished) {
        job->abandoned = true;
    } else {
        g.unlock();
        if (job->onAbandoned) job->onAbandoned();
    }
    return false;
}

}  // namespace shell
