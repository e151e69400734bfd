/*
 * Runs one job on a worker thread while a nested Qt event loop keeps the UI thread handling paint
 * and other events, with keys and clicks filtered out until the worker quits the loop or a cancel
 * ends it. A shared Job block, guarded by its mutex, tells the worker whether the loop it would
 * quit still exists. The globals activeLoop, cancelled and cancelledByUser describe the innermost
 * wait. waitForWork saves them before its loop runs and restores them afterwards, so a wait
 * started inside another wait leaves the outer one's state as it was.
 */
#include "shell/busy_wait.h"

#include "platform/localization.h"
#include "platform/owned_threads.h"
#include "platform/speech_queue.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <mutex>

namespace shell {
namespace {

// Delay before startedText is spoken, so jobs that finish sooner stay silent.
constexpr int kStartedAfterMs = 1000;

// Shared by the worker and the UI thread through a shared_ptr, so it lives until the later of the
// two lets go; both flags are read and written only under lock.
struct Job {
    std::mutex lock;
    bool finished = false;
    bool abandoned = false;
};

QEventLoop* activeLoop = nullptr;
bool cancelled = false;
bool cancelledByUser = false;

// The user flag is set only while a wait runs; cancelWork still sets cancelled either way.
void cancelByUser() {
    if (activeLoop) cancelledByUser = true;
    cancelWork();
}

// Swallows user input while a wait runs; Escape ends the wait.
class InputGate : public QObject {
protected:
    // Returning true drops the event before any widget sees it; event types not listed pass
    // through untouched.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) cancelByUser();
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

bool waitForWork(std::function<void()> work, std::function<void()> cancel, const std::string& startedText) {
    auto job = std::make_shared<Job>();
    QEventLoop loop;
    QEventLoop* loopPtr = &loop;
    const bool running = threads::start(
        threads::Kind::kWorker,
        [job, work = std::move(work), loopPtr] {
            work();
            std::lock_guard<std::mutex> g(job->lock);
            job->finished = true;
            // The loop lives on the UI thread's stack until the job is marked abandoned.
            if (!job->abandoned) QMetaObject::invokeMethod(loopPtr, "quit", Qt::QueuedConnection);
        },
        cancel);
    if (!running) {
        // The program is closing: the work is not done.
        if (cancel) cancel();
        return false;
    }

    QTimer started;
    started.setSingleShot(true);
    QObject::connect(&started, &QTimer::timeout, [&startedText] {
        if (!startedText.empty()) speech::speak(startedText, true);
    });
    started.start(kStartedAfterMs);

    InputGate gate;
    qApp->installEventFilter(&gate);
    // A wait started from inside another wait's loop overwrites these globals, so the outer values
    // are kept here and put back after exec.
    QEventLoop* outer = activeLoop;
    const bool outerCancelled = cancelled;
    const bool outerByUser = cancelledByUser;
    activeLoop = &loop;
    cancelled = false;
    cancelledByUser = false;
    {
        // Checking finished under the lock lets a job that ended before this point skip exec; the
        // lock is released before exec so the worker can take it to mark itself finished.
        std::unique_lock<std::mutex> g(job->lock);
        if (!job->finished) {
            g.unlock();
            loop.exec();
        }
    }
    started.stop();
    qApp->removeEventFilter(&gate);
    activeLoop = outer;

    const bool wasCancelled = cancelled;
    const bool byUser = cancelledByUser;
    cancelled = outerCancelled;
    cancelledByUser = outerByUser;
    {
        std::lock_guard<std::mutex> g(job->lock);
        if (!wasCancelled) return true;
        // Marking an unfinished job abandoned stops the worker from queuing quit to this loop,
        // which is destroyed when the function returns.
        if (!job->finished) job->abandoned = true;
    }
    if (cancel) cancel();
    if (byUser) speech::speak(i18n::tr("Cancelled"), true);
    return false;
}

}  // namespace shell
