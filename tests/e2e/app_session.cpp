/*
 * Adds program-level helpers on top of AppFixture: closing or restarting the program, copying
 * media, pressing keys, answering modal windows, waiting on speech and running one test in an
 * unprivileged child process. Modal answers are queued with whenModalOpens or given in bulk by
 * closeEveryMessageBox; both start the same single watcher timer, which hands each new modal its
 * answer. TearDown deletes that watcher and fails the test if any queued answer was never used.
 * quit drops the window, empties the play queue and replaces the engine with a default one, so a
 * following start begins from scratch.
 */
#include "app_session.h"

#include "engine/playback_engine.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "storage/settings.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

// The process environment, copied for the child process in runTestAsUnprivileged.
extern char** environ;

namespace apptest {
namespace {

// How often, in milliseconds, the watcher looks for an active modal window.
constexpr int kModalPollMs = 15;
// How long a modal may stay open after its answer returned before it counts as a failure.
constexpr int kModalGraceMs = 5000;
// A child test still running after this many seconds is killed and reported as -1.
constexpr int kChildTimeoutSeconds = 90;

// Closes a modal widget whatever kind it is.
void dismiss(QWidget* modal) {
    // A dialog is rejected, as Escape or Cancel would do; any other modal widget is simply closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
}

}  // namespace

// The base teardown runs first, then the watcher stops; queued answers left over mean an expected
// dialog never appeared.
void AppSession::TearDown() {
    AppFixture::TearDown();
    delete modalPoll_;
    modalPoll_ = nullptr;
    EXPECT_TRUE(pendingAnswers_.empty()) << pendingAnswers_.size() << " expected dialog(s) never opened";
}

// Does nothing when no window is open; otherwise it resets the queue and the engine so nothing of
// this run leaks into the next start.
void AppSession::quit() {
    if (!window) return;
    window->close();
    window.reset();
    playlist::queue().clear();
    engine::engine() = engine::PlaybackEngine {};
}

// Resetting paths and settings makes the new start read them from disk again, as a real second
// launch would.
bool AppSession::restart(const std::vector<std::string>& args) {
    quit();
    paths::resetForTests();
    storage::resetSettingsForTests();
    return start(args);
}

// The copy replaces any file of that name; on failure the test is marked failed, but the path is
// still returned.
std::string AppSession::copyAs(const std::string& path, const std::string& name) const {
    const std::string copy = dir.file(name);
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec))
        << ec.message();
    return copy;
}

void AppSession::pressIn(QWidget* target, int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(target, Qt::Key(key), mods);
}

// The widget that has focus inside the modal, or the modal itself when none does, as the target
// for key presses.
QWidget* AppSession::focusOf(QWidget* modal) {
    QWidget* focus = modal->focusWidget();
    return focus ? focus : modal;
}

// Queued answers are used in the order modals open: the first modal gets the first answer.
void AppSession::whenModalOpens(std::function<void(QWidget*)> answer) {
    pendingAnswers_.push_back(std::move(answer));
    watchModals();
}

void AppSession::closeEveryMessageBox() {
    answerEveryMessageBox_ = true;
    watchModals();
}

// One timer watches for modal widgets for the whole test. Each new one is answered once, from
// a zero-time timer of its own, so that a dialog which the answer opens in turn is seen by the
// watcher too. Every answered window is remembered: a dialog is active again once the box its
// answer opened has closed, and must not count as new. One that is still open a while after
// its answer is closed, as a failure.
void AppSession::watchModals() {
    // Only one watcher ever exists; later calls just add answers or switch on answering every
    // message box.
    if (modalPoll_) return;
    modalPoll_ = new QTimer;
    struct Answered {
        QPointer<QWidget> widget;
        std::shared_ptr<QElapsedTimer> since;  // started when the answer returned
    };
    auto answered = std::make_shared<std::vector<Answered>>();
    // The answered list is shared with the lambda, so it outlives this call and lasts as long as
    // the timer.
    QObject::connect(modalPoll_, &QTimer::timeout, [this, answered] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Windows that were destroyed since the last tick are dropped, so a new window at the same
        // address is not mistaken for one already answered.
        answered->erase(std::remove_if(answered->begin(), answered->end(), [](const Answered& a) { return !a.widget; }),
                        answered->end());
        for (const Answered& a : *answered) {
            if (a.widget != modal) continue;
            // `since` stays invalid until the answer returns; an answer that opened a nested box
            // has not returned yet, so the dialog under it is not failed early.
            if (a.since->isValid() && a.since->elapsed() > kModalGraceMs) {
                ADD_FAILURE() << "modal window \"" << modal->windowTitle().toStdString()
                              << "\" stayed open after its answer";
                dismiss(modal);
            }
            return;
        }
        auto since = std::make_shared<QElapsedTimer>();
        answered->push_back({modal, since});
        auto* box = qobject_cast<QMessageBox*>(modal);
        std::function<void(QWidget*)> answer;
        // With closeEveryMessageBox on, message boxes are logged and escaped before any queued
        // answer is used; other modals still use the queue.
        if (box && answerEveryMessageBox_) {
            messageBoxes.push_back(box->text().toStdString());
            answer = [](QWidget* w) { pressIn(w, Qt::Key_Escape); };
        } else if (!pendingAnswers_.empty()) {
            answer = std::move(pendingAnswers_.front());
            pendingAnswers_.erase(pendingAnswers_.begin());
        } else {
            ADD_FAILURE() << "unexpected modal window \"" << modal->windowTitle().toStdString() << "\""
                          << (box ? ": " + box->text().toStdString() : std::string());
            answer = dismiss;
        }
        QPointer<QWidget> target = modal;
        // The answer runs from its own zero-time timer, so the watcher keeps ticking and can see
        // any box that the answer opens.
        QTimer::singleShot(0, [answer, target, since] {
            if (target) answer(target);
            since->start();
        });
    });
    modalPoll_->start(kModalPollMs);
}

// Only utterances at index `mark` or later count, and only exact matches.
bool AppSession::waitForSpeechAfter(std::size_t mark, const std::string& text, double seconds) {
    return waitUntil([&] {
        const auto all = spokenTexts();
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i] == text) return true;
        return false;
    }, seconds);
}

int AppSession::timesSpoken(const std::string& text) const {
    int n = 0;
    for (const auto& t : spokenTexts()) n += t == text ? 1 : 0;
    return n;
}

void AppSession::flushSpeech() {
    const std::size_t mark = speechMark();
    press(Qt::Key_0);  // speaks the file name, or "Nothing playing"
    // Once that marker is heard after `mark`, everything spoken before the key press has been
    // delivered.
    EXPECT_TRUE(waitUntil([&] {
        const auto all = spokenTexts();
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i].rfind("Filename: ", 0) == 0 || all[i] == "Nothing playing") return true;
        return false;
    }));
}

// Reruns this test binary with a gtest filter for one test and returns its exit code, 128 plus the
// signal number if it was killed by a signal, or -1 when it cannot be started, waited on, or times
// out.
int runTestAsUnprivileged(const std::string& testName, const std::vector<std::string>& env) {
    char self[PATH_MAX];
    // One byte is kept free for the terminator, since readlink does not write one.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';

    // Everything is prepared before fork: the child only changes user and execs.
    std::vector<std::string> envText;
    // GTEST_ variables are left out so the parent's filter and output options don't override the
    // child's own filter; the extra entries follow the copied ones.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0) envText.emplace_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self, filter.data(), nullptr};
    // Switching user is only attempted when running as root.
    const bool drop = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    // Fallback ids, used when no "nobody" account exists.
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;

    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Groups and gid are dropped before the uid, because after setuid the process may no
        // longer change them; 126 means the switch failed, 127 that exec failed.
        if (drop && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
        execve(self, argv, envp.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildTimeoutSeconds);
    int status = 0;
    // Polls without blocking every 20 ms until the child ends or the deadline passes; EINTR just
    // retries.
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child killed by a signal gives 128 plus the signal number, so it never looks like a
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace apptest
