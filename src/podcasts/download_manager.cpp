/*
 * Runs podcast episode downloads through one process-wide manager whose mutex guards a waiting
 * queue, a map of running jobs by id and the counters of the current batch. Enqueuing appends jobs
 * that are new by URL and target file, then startDownloads moves jobs from the queue into the
 * running map while fewer than three run, each on its own worker thread. A worker downloads to a
 * temporary file, renames it on success and posts its id and result to the main window.
 * onDownloadFinished then drops the job, updates the batch counts, speaks a summary when nothing
 * is left and fills the freed slot.
 */
#include "podcasts/download_manager.h"

#include "net/http_client.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace podcasts {
namespace {

constexpr std::size_t kMaxRunning = 3;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kIdleSeconds = 60;

struct Job {
    int id = 0;
    DownloadJob what;
    // Shared with the worker's cancel callback; cancelling it stops the transfer from another
    // thread.
    net::CancelToken cancel;
};

struct Manager {
    std::mutex lock;
    int nextId = 1;
    std::deque<std::shared_ptr<Job>> queue;
    // Jobs are held by shared_ptr, so a worker's copy keeps its job alive after the manager drops
    // it from this map.
    std::map<int, std::shared_ptr<Job>> active;
    int batchTotal = 0;
    int batchCompleted = 0;
    int batchFailed = 0;
};

Manager& manager() {
    // A function-local static, built on first use and shared by every thread; all access goes
    // through lock.
    static Manager m;
    return m;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// True when a job for `job.url` is queued or running, or its file exists. Under the lock.
bool alreadyThere(const Manager& m, const DownloadJob& job) {
    for (const auto& q : m.queue)
        if (q->what.url == job.url) return true;
    for (const auto& [id, running] : m.active)
        if (running->what.url == job.url) return true;
    // Queued and running jobs match by URL; anything else matches only by its target file on disk.
    return fileExists(job.path);
}

void append(Manager& m, const DownloadJob& job) {
    auto j = std::make_shared<Job>();
    j->id = m.nextId++;
    j->what = job;
    m.queue.push_back(std::move(j));
}

bool transfer(const Job& job) {
    const std::filesystem::path target(job.what.path);
    std::error_code ec;
    // Errors here are not checked; only the download's result decides the outcome.
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::string part = job.what.path + std::string(kPartSuffix);
    net::Request request;
    request.url = job.what.url;
    request.maxBytes = 0;
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = 0;
    request.stallSeconds = kIdleSeconds;
    request.cancel = job.cancel;
    const net::Response response = net::download(request, part);
    // The file appears under its final name only when the whole transfer succeeded and the rename
    // worked; every other path removes the partial file and logs the request and response.
    if (response.ok() && std::rename(part.c_str(), job.what.path.c_str()) == 0) return true;
    std::remove(part.c_str());
    logger::log("PODCAST", net::describe(request, response));
    return false;
}

// Each download runs on a thread of the thread owner, which cancels it at exit and waits for
// it to remove its partial file.
void startDownloads() {
    Manager& m = manager();
    std::vector<int> failedToStart;
    {
        std::lock_guard<std::mutex> g(m.lock);
        // Example: with two running and four queued, one job starts and three stay queued.
        while (m.active.size() < kMaxRunning && !m.queue.empty()) {
            std::shared_ptr<Job> job = m.queue.front();
            m.queue.pop_front();
            // The job enters active before its thread starts, so a failed start can be reported
            // like any finished download.
            m.active.emplace(job->id, job);
            const bool started = threads::start(
                threads::Kind::kDownload,
                [job] { ui::postToMainWindow(ui::kMsgPodcastDownloadDone, job->id, transfer(*job) ? 1 : 0); },
                [job] { job->cancel.cancel(); });
            if (!started) failedToStart.push_back(job->id);
        }
    }
    // Posted after the lock is released; onDownloadFinished counts these as failures and frees
    // their slots.
    for (int id : failedToStart) ui::postToMainWindow(ui::kMsgPodcastDownloadDone, id, 0);
}

}  // namespace

void enqueueDownload(const DownloadJob& job) {
    Manager& m = manager();
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (alreadyThere(m, job)) return;
        append(m, job);
        // A single enqueue resets the counters to a batch of one.
        m.batchTotal = 1;
        m.batchCompleted = 0;
        m.batchFailed = 0;
    }
    startDownloads();
}

void enqueueDownloads(const std::vector<DownloadJob>& jobs) {
    Manager& m = manager();
    int appended = 0;
    {
        std::lock_guard<std::mutex> g(m.lock);
        m.batchCompleted = 0;
        m.batchFailed = 0;
        for (const DownloadJob& job : jobs) {
            if (alreadyThere(m, job)) continue;
            append(m, job);
            ++appended;
        }
        // Example: five jobs of which two are already there make a batch of three.
        m.batchTotal = appended;
    }
    if (appended > 0) startDownloads();
}

void onDownloadFinished(int id, bool succeeded) {
    Manager& m = manager();
    bool finished = false;
    int total = 0, completed = 0, failed = 0;
    {
        std::lock_guard<std::mutex> g(m.lock);
        auto it = m.active.find(id);
        // Ids no longer running, such as those dropped by cancelAllDownloads, return here without
        // starting further downloads.
        if (it == m.active.end()) return;
        m.active.erase(it);
        if (succeeded) ++m.batchCompleted;
        else ++m.batchFailed;
        // The batch ends only when nothing is running or waiting.
        finished = m.active.empty() && m.queue.empty();
        total = m.batchTotal;
        completed = m.batchCompleted;
        failed = m.batchFailed;
    }
    if (finished && total > 0) {
        std::string text;
        // With one job, that job's own result picks the message; with more, any failure switches
        // to the mixed count.
        if (total == 1) text = i18n::tr(succeeded ? "Download complete" : "Download failed");
        else if (failed > 0) text = i18n::trNumbers("%d complete, %d failed", {completed, failed});
        else text = i18n::countFormat(completed, "%d download complete", "%d downloads complete");
        speech::speak(text, true);
    }
    // Fills the slot this job freed from the queue.
    startDownloads();
}

void cancelAllDownloads() {
    Manager& m = manager();
    std::lock_guard<std::mutex> g(m.lock);
    m.queue.clear();
    for (auto& [id, job] : m.active) job->cancel.cancel();
    // Their finished messages are ignored from here on.
    m.active.clear();
}

int pendingDownloads() {
    Manager& m = manager();
    std::lock_guard<std::mutex> g(m.lock);
    // Waiting and running jobs together.
    return int(m.queue.size() + m.active.size());
}

}  // namespace podcasts
