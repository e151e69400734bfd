// Episode downloads in the background: at most three at a time, each on a download thread of
// the thread owner (platform/owned_threads.h). A worker writes the body to "<path>.part" and renames it to the path only after a
// whole 2xx transfer; anything else (an error page, a cut connection, a full disk,
// cancellation) leaves no file. Workers report by posting the download-finished message
// (id, 1 or 0) to the main window, which calls onDownloadFinished on the UI thread; the end of
// a batch is announced there.
#pragma once

#include "podcasts/download_names.h"

#include <vector>

namespace podcasts {

// One job; nothing happens when the URL is queued or running already or the file exists.
void enqueueDownload(const DownloadJob& job);
// A batch of jobs, each under the same conditions. Both start a new batch count.
void enqueueDownloads(const std::vector<DownloadJob>& jobs);

// UI thread: a worker ended.
void onDownloadFinished(int id, bool succeeded);

// At exit: cancels every running download and empties the queue, without waiting. The thread
// owner's exit then waits for the cancelled downloads (3 s at most), which remove their
// partial files as they end.
void cancelAllDownloads();

// Downloads queued or running (for tests and the exit path).
int pendingDownloads();

}  // namespace podcasts
