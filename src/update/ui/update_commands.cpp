/*
 * Runs the update flow on the UI side. A check on a worker thread posts its result to the main
 * window, and handleUpdateCheckResult reports it or asks whether to update. downloadAndInstall
 * runs the download on another worker while a modal progress window polls the shared counts. The
 * download thread's report reaches onDownloadFinished through the window's message, which ends the
 * dialog held in openProgress; exec then returns and the outcome decides whether the install
 * script is started. openProgress both links that message to the dialog and marks a download as
 * under way.
 */
#include "update/ui/update_commands.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/text.h"
#include "net/service_urls.h"
#include "platform/build_info.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "update/update_check.h"
#include "update/update_install.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace update {
namespace {

// Delay between startAutomaticUpdateCheck and the silent check.
constexpr int kStartDelayMs = 3000;
// How often the progress window rereads the shared counts.
constexpr int kProgressPollMs = 100;

// The base URL and build are read on the UI thread and copied into the worker. The second callable
// given to threads::start cancels the token, and a check whose token reports cancelled posts
// nothing.
void startCheck(bool silent) {
    const std::string base = net::serviceUrl(net::Service::kGitHubApi);
    const Build build = currentBuild();
    net::CancelToken cancel;
    threads::start(
        threads::Kind::kWorker,
        [base, build, cancel, silent] {
            UpdateCheckResult result = checkLatestRelease(base, build, cancel);
            result.silent = silent;
            if (!cancel.cancelled()) ui::postPayloadToMainWindow(ui::kMsgUpdateCheckResult, 0, std::move(result));
        },
        [cancel] { cancel.cancel(); });
}

// "Downloading Update": the label and bar follow the shared counts; Cancel (or Escape) asks the
// download to stop and the window stays until the download thread has reported.
class ProgressDialog : public QDialog {
public:
    // The timer is a child of the dialog, so polling ends when the dialog is destroyed.
    ProgressDialog(QWidget* owner, std::shared_ptr<DownloadProgress> progress) : QDialog(owner), progress_(std::move(progress)) {
        dialogkit::setUpDialog(*this, "Downloading Update");
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(dialogkit::qtr("Preparing download..."), this);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 100);
        // The bar is announced under the window title.
        bar_->setAccessibleName(windowTitle());
        cancel_ = dialogkit::button("Cancel", this);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addWidget(cancel_);
        // Cancel goes to the overridden reject, so clicking it only asks the download to stop;
        // Escape reaches the same reject through QDialog.
        connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ProgressDialog::refresh);
        timer->start(kProgressPollMs);
        cancel_->setFocus();
    }

    // The button stays enabled: disabling it would move the keyboard to the window itself,
    // which a screen reader announces as an unnamed object until the window closes.
    void reject() override { progress_->cancel.cancel(); }

    // Stores the outcome before done() makes exec return, so downloadAndInstall reads it
    // afterwards.
    void finish(DownloadOutcome outcome) {
        outcome_ = outcome;
        done(QDialog::Accepted);
    }
    DownloadOutcome outcome() const { return outcome_; }

private:
    // Nothing changes until the first progress callback has reported. With an unknown total of 0
    // the bar stays at 0 percent. Example: 52428800 of 104857600 bytes shows 50.0 MB / 100.0 MB
    // (50%).
    void refresh() {
        const std::uint64_t total = progress_->totalBytes, received = progress_->receivedBytes;
        if (received == 0 && total == 0) return;
        const int percent = total > 0 ? int(received * 100 / total) : 0;
        bar_->setValue(percent);
        char text[256];
        // The translated text is the format string, so a translation must keep two %.1f and then
        // one %d, in that order.
        std::snprintf(text, sizeof text, i18n::tr("Downloading: %.1f MB / %.1f MB (%d%%)").c_str(), double(received) / 1048576.0,
                      double(total) / 1048576.0, percent);
        label_->setText(QString::fromUtf8(text));
    }

    std::shared_ptr<DownloadProgress> progress_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // Stays kFailed unless finish sets it, so an exec that ends any other way is reported as a
    // failed download.
    DownloadOutcome outcome_ = DownloadOutcome::kFailed;
};

// A QPointer, so it becomes null by itself when the dialog is destroyed; it is set only while a
// download runs.
QPointer<ProgressDialog> openProgress;

std::string questionText(const UpdateCheckResult& r) {
    std::string text = i18n::tr("A new version of Vireon is available!") + "\n\n" + i18n::tr("Current version: ") + build::version() +
                       " (" + build::commit() + ")\n" + i18n::tr("Latest version: ") + r.latestVersion;
    if (!r.latestCommit.empty()) text += " (" + r.latestCommit.substr(0, 7) + ")";
    return text + "\n\n" + i18n::tr("Do you want to download and install the update?");
}

// The downloaded path is recomputed with downloadTarget, the same name downloadUpdate wrote to. If
// the script cannot start, the download is removed and an error shown.
void install(QWidget* owner, const DownloadRequest& request) {
    const InstallPlan plan = currentInstallPlan(downloadTarget(request.archive), request.archive);
    std::string reason;
    if (!startInstall(plan, reason)) {
        logger::log("UPDATE", "Not installed: " + reason);
        ::unlink(plan.downloaded.c_str());
        dialogkit::showMessage(owner, QMessageBox::Critical, dialogkit::qtr("Update Error"),
                               dialogkit::qtr("Failed to launch update script."));
        return;
    }
    logger::log("UPDATE", "The update script runs; closing");
    // The window closes as File > Exit closes it: the session is saved before the files change.
    QTimer::singleShot(0, owner->window(), [w = QPointer<QWidget>(owner->window())] {
        if (w) w->close();
    });
}

void downloadAndInstall(QWidget* owner, const UpdateCheckResult& r) {
    DownloadRequest request;
    request.url = r.downloadUrl;
    request.assetName = r.assetName;
    request.sumsUrl = r.sumsUrl;
    // Any chosen URL other than the AppImage's is treated as an archive.
    request.archive = r.downloadUrl != r.appImageUrl;
    auto progress = std::make_shared<DownloadProgress>();
    // The dialog lives in this stack frame, while the worker holds its own share of progress and
    // keeps it alive after the frame ends.
    ProgressDialog dialog(owner, progress);
    openProgress = &dialog;
    const bool started = threads::start(
        threads::Kind::kWorker,
        [request, progress] {
            std::string reason;
            const DownloadOutcome outcome = downloadUpdate(request, *progress, reason);
            if (outcome == DownloadOutcome::kFailed) logger::log("UPDATE", "Download failed: " + reason);
            ui::postPayloadToMainWindow(ui::kMsgUpdateDownloaded, 0, DownloadReport{outcome});
        },
        [progress] { progress->cancel.cancel(); });
    // Without a thread no report would ever end exec, so the dialog is not shown.
    if (!started) return;
    // exec runs a nested event loop; the download report arrives through it and finish ends it.
    dialog.exec();
    openProgress = nullptr;
    switch (dialog.outcome()) {
    case DownloadOutcome::kVerified: install(owner, request); break;
    case DownloadOutcome::kCancelled: break;
    case DownloadOutcome::kFailed:
        dialogkit::showMessage(owner, QMessageBox::Critical, dialogkit::qtr("Error"), dialogkit::qtr("Failed to download update."));
        break;
    }
}

}  // namespace

void startAutomaticUpdateCheck() {
    // The application object owns the timer, so the check does not fire once that object is gone.
    QTimer::singleShot(kStartDelayMs, QCoreApplication::instance(), [] { startCheck(true); });
}

void checkForUpdatesCommand() { startCheck(false); }

void handleUpdateCheckResult(QWidget* owner, const UpdateCheckResult& result) {
    // A silent check shows neither errors nor an up-to-date answer; only an available update is
    // told.
    if (!result.errorText.empty()) {
        if (!result.silent)
            dialogkit::showMessage(owner, QMessageBox::Critical, dialogkit::qtr("Check for Updates"), QString::fromStdString(result.errorText));
        return;
    }
    if (!result.updateAvailable) {
        if (result.silent) return;
        const std::string text = i18n::tr("No updates available. You are running the latest version.");
        speech::speak(text, true);
        dialogkit::showMessage(owner, QMessageBox::Information, dialogkit::qtr("Check for Updates"), QString::fromStdString(text));
        return;
    }
    // One download at a time: a second answer while one runs is left.
    if (openProgress) return;
    // Spoken before the question so a screen reader user hears the version at once.
    speech::speak(i18n::tr("Update available. ") + result.latestVersion, true);
    if (!dialogkit::askYesNo(owner, dialogkit::qtr("Update Available"), QString::fromStdString(questionText(result)))) return;
    downloadAndInstall(owner, result);
}

void onDownloadFinished(const DownloadReport& report) {
    // A report with no open dialog is dropped.
    if (openProgress) openProgress->finish(report.outcome);
}

}  // namespace update
