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
    net::CancelToken stop;
    std::atomic<bool> done {false};
};

std::mutex lock;
std::list<Worker> workers;
bool stopping = false;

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

bool startWorker(std::function<void(const net::CancelToken& stop)> work) {
    std::lock_guard<std::mutex> g(lock);
    if (stopping) return false;
    reapFinished();
    Worker& w = workers.emplace_back();
    try {
        w.thread = std::thread([&w, work = std::move(work)] {
            work(w.stop);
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
        for (Worker& w : workers) w.stop.cancel();
        all.splice(all.end(), workers);
    }
    for (Worker& w : all) w.thread.join();
}

void allowWorkersAgain() {
    std::lock_guard<std::mutex> g(lock);
    stopping = false;
    allowRunsAgain();
}

}  // namespace youtube
