#include "youtube/workers.h"

#include "youtube/tool_run.h"

#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace youtube {
namespace {

struct Worker {
    std::thread thread;
    std::atomic<bool> done {false};
};

std::mutex lock;
std::list<Worker> workers;
std::atomic<bool> stopping {false};

// Joins the workers that have ended (under `lock`).
void reapFinished() {
    for (auto it = workers.begin(); it != workers.end();) {
        if (it->done) {
            it->thread.join();
            it = workers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

bool startWorker(std::function<void(const std::atomic<bool>& stop)> work) {
    std::lock_guard<std::mutex> g(lock);
    if (stopping) return false;
    reapFinished();
    Worker& w = workers.emplace_back();
    try {
        w.thread = std::thread([&w, work = std::move(work)] {
            work(stopping);
            w.done = true;
        });
    } catch (const std::system_error&) {
        workers.pop_back();
        return false;
    }
    return true;
}

void joinWorkers() {
    std::list<Worker> all;
    {
        std::lock_guard<std::mutex> g(lock);
        stopping = true;
        stopAllRuns();
        all.splice(all.end(), workers);
    }
    for (Worker& w : all) w.thread.join();
}

void allowWorkersAgain() {
    stopping = false;
    allowRunsAgain();
}

}  // namespace youtube
