// Help > Check for Updates, the check a few seconds after start-up, and what follows an answer:
// the question, the progress window of the download, and the install.
#pragma once

#include "update/release_check.h"
#include "update/update_download.h"

class QWidget;

namespace update {

// What the download thread reports to the window (message kMsgUpdateDownloaded).
struct DownloadReport {
    DownloadOutcome outcome = DownloadOutcome::kFailed;
};

// With CheckForUpdates on: a silent check 3 s from now.
void startAutomaticUpdateCheck();
// The menu command: a check whose every outcome is told.
void checkForUpdatesCommand();

// The window's handlers of the check's result and of the download's end (UI thread).
void handleUpdateCheckResult(QWidget* owner, const UpdateCheckResult& result);
void onDownloadFinished(const DownloadReport& report);

}  // namespace update
