// What the longer in-process scenarios need beyond AppFixture: quitting and starting again in
// the same portable folder, answering the modal dialogs and message boxes the program opens,
// reading the speech log from a given point, and running one scenario again in a child process
// as an unprivileged user (root writes read-only files regardless of their mode).
#pragma once

#include "app_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

class AppSession : public AppFixture {
protected:
    void TearDown() override;

    // Closes the window the way File > Exit does (the destruction sequence saves the queue,
    // the position and the settings) and forgets everything a process would forget.
    void quit();
    // quit() when running, then starts again in the same portable folder.
    bool restart(const std::vector<std::string>& args);

    // A copy of `path` in the portable folder under `name` (one ffmpeg run serves several
    // queue entries).
    std::string copyAs(const std::string& path, const std::string& name) const;

    // A key press and release sent to `target`.
    static void pressIn(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The widget of `modal` that has the keyboard focus (the dialog itself when none has).
    static QWidget* focusOf(QWidget* modal);

    // Arranges for `answer` to run with the next modal widget that opens, from inside its own
    // event loop. `answer` is expected to close it; one that stays open is closed after a few
    // seconds and counted as a failure, so a test never hangs in a dialog.
    void whenModalOpens(std::function<void(QWidget*)> answer);
    // Answers every message box of the run with Escape, keeping their texts in `messageBoxes`.
    void closeEveryMessageBox();
    std::vector<std::string> messageBoxes;

    // Index into spokenTexts() where the next announcement will land.
    std::size_t speechMark() const { return spokenTexts().size(); }
    // Waits for `text` among the announcements from `mark` on.
    bool waitForSpeechAfter(std::size_t mark, const std::string& text, double seconds = 10.0);
    int timesSpoken(const std::string& text) const;
    // Presses 0 (speak the file name) and waits for it to be spoken: everything said before it
    // has been said by then, so a missing announcement can be checked without waiting.
    void flushSpeech();

    bool stillInModal() const { return QApplication::activeModalWidget() != nullptr; }

private:
    void watchModals();

    std::vector<std::function<void(QWidget*)>> pendingAnswers_;
    bool answerEveryMessageBox_ = false;
    QTimer* modalPoll_ = nullptr;
};

// Runs test `testName` of this executable in a child process with `env` ("NAME=value")
// added, as the user "nobody" when this process is root. Returns the child's exit status
// (0 when the test passed), or -1 when it could not be started.
int runTestAsUnprivileged(const std::string& testName, const std::vector<std::string>& env);

}  // namespace apptest
