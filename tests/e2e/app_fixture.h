// Runs the real main window in this process on Qt's offscreen platform, with its output on
// SDL's disk driver (paced in real time) and its announcements in a speech log, all inside a
// temporary portable folder.
#pragma once

#include "shell/main_window.h"
#include "support/temp_dir.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Vireon.ini into the portable folder before start().
    void writeSettings(const std::string& ini);
    std::string makeSine(const std::string& name, double hz, double seconds);
    bool start(const std::vector<std::string>& args);

    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Lets the event loop run until `done` holds or `seconds` pass; returns `done()`.
    bool waitUntil(const std::function<bool()>& done, double seconds = 10.0);
    // Waits until the speech log holds a line whose text is `text`.
    bool waitForSpeech(const std::string& text, double seconds = 10.0);
    // Waits until `text` has been said alone or as one of the texts of an utterance (the
    // speech queue joins what comes in one burst with ", ").
    bool waitForSaid(const std::string& text, double seconds = 10.0);
    std::vector<std::string> spokenTexts() const;
    // Bytes the disk device has written so far.
    long long outputBytes() const;
    // Peak absolute sample of the output between two byte offsets.
    float outputPeak(long long from, long long to) const;
    // Frames of the output from byte offset `from` on where the left channel rises above
    // `threshold` after 10 ms of quiet (the clicks of a click train, and their echoes),
    // counted from `from`.
    std::vector<long> outputOnsets(float threshold, long long from = 0) const;

    testsupport::TempDir dir;
    std::unique_ptr<shell::MainWindow> window;
};

}  // namespace apptest
