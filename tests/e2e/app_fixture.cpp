/*
 * Drives the real main window inside the test process. SetUp points the program's portable folder,
 * its speech log and SDL's disk audio output at the temporary folder, and makes the one
 * QApplication, so start() then opens the window against that setup. The helpers let the Qt event
 * loop run through waitUntil and read results back from files: spokenTexts from speech.log, the
 * output helpers from out.raw, read as interleaved stereo 32-bit floats. TearDown closes the
 * window and clears the queue and engine state.
 */
#include "app_fixture.h"

#include "engine/playback_engine.h"
#include "platform/paths.h"
#include "playlist/playlist.h"
#include "shell/lifecycle.h"
#include "shell/main_window.h"
#include "storage/settings.h"
#include "support/media.h"
#include "support/speech_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace apptest {
namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "vireon";
    static char* argv[] = {name, nullptr};
    // Made on the first call and never deleted, so every test in the process shares this one
    // QApplication; Qt allows only one per process.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace

void AppFixture::SetUp() {
    // Set before the window starts, since these variables decide where the program keeps its files
    // and speech and where SDL writes its audio.
    setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
    setenv("VIREON_SPEECH", ("log:" + dir.file("speech.log")).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // paced in real time, like a sound card
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    paths::resetForTests();
    storage::resetSettingsForTests();
    app();
}

void AppFixture::TearDown() {
    if (window) {
        window->close();
        window.reset();
    }
    playlist::queue().clear();
    // A default-constructed engine replaces the old one so that no playback state carries into the
    // next test.
    engine::engine() = engine::PlaybackEngine {};
}

void AppFixture::writeSettings(const std::string& ini) { dir.write("Vireon.ini", ini); }

std::string AppFixture::makeSine(const std::string& name, double hz, double seconds) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(testsupport::makeSine(path, hz, seconds)) << path;
    return path;
}

bool AppFixture::start(const std::vector<std::string>& args) {
    window = shell::startMainWindow(args);
    // Keys reach the window's shortcuts once it is the active window, as on a desktop.
    return window != nullptr && waitUntil([&] { return window->isActiveWindow(); }, 5.0);
}

void AppFixture::press(int key, Qt::KeyboardModifiers mods) {
    // As a user does, after the window has the keyboard back (a dialog that just closed
    // gives it back through the event loop).
    waitUntil([&] { return window->isActiveWindow(); }, 2.0);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key(key), mods);
}

bool AppFixture::waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // done() is checked before any waiting, so a condition that already holds returns true at
        // once; with a condition that never holds, this serves as a plain sleep of `seconds`.
        if (t.elapsed() > seconds * 1000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::vector<std::string> AppFixture::spokenTexts() const {
    std::vector<std::string> out;
    for (const auto& u : testsupport::parseSpeechLog(testsupport::readFile(dir.file("speech.log")))) out.push_back(u.text);
    return out;
}

bool AppFixture::waitForSpeech(const std::string& text, double seconds) {
    return waitUntil([&] {
        for (const auto& t : spokenTexts())
            if (t == text) return true;
        return false;
    }, seconds);
}

bool AppFixture::waitForSaid(const std::string& text, double seconds) {
    return waitUntil([&] {
        for (const auto& t : spokenTexts())
            for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) {
                const std::size_t end = at + text.size();
                if ((at == 0 || t.compare(at - 2, 2, ", ") == 0) && (end == t.size() || t.compare(end, 2, ", ") == 0))
                    return true;
            }
        return false;
    }, seconds);
}

long long AppFixture::outputBytes() const {
    std::ifstream in(dir.file("out.raw"), std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : 0;
}

float AppFixture::outputPeak(long long from, long long to) const {
    std::ifstream in(dir.file("out.raw"), std::ios::binary);
    // Rounds down to a whole 4-byte sample, so 10 becomes 8; samples of both channels count toward
    // the peak.
    from -= from % 4;
    in.seekg(from);
    float peak = 0, v = 0;
    for (long long pos = from; pos + 4 <= to && in.read(reinterpret_cast<char*>(&v), 4); pos += 4)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

std::vector<long> AppFixture::outputOnsets(float threshold, long long from) const {
    std::ifstream in(dir.file("out.raw"), std::ios::binary);
    in.seekg(from - from % 8);
    std::vector<long> out;
    float frame[2];
    long index = 0, lastLoud = -100000;
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        if (std::fabs(frame[0]) > threshold) {
            // 441 frames is 10 ms at 44100 Hz: the 4 loud frames of one click give a single onset,
            // and the next click 22050 frames later starts a new one.
            if (index - lastLoud > 441) out.push_back(index);
            lastLoud = index;
        }
        ++index;
    }
    return out;
}

}  // namespace apptest
