// Costs of the main window that a user can feel, measured on the real window (Qt offscreen)
// while a generated file plays on SDL's disk device, paced like a sound card:
//  - from a key press reaching the window to its announcement handed to the speech backend
//    (target: under 20 ms). The backend is the speech log, which writes the line at once, so
//    the figure runs from the key event to the line being in the file: the accelerator table,
//    the command, the speech queue, the posted message that drains it and the log write.
//  - the status bar refresh that runs four times a second (target: under 1 % of one core),
//    alone and with the repaint that follows a changed text.
#include "engine/transport.h"
#include "shell/lifecycle.h"
#include "shell/main_window.h"
#include "shell/status_refresh.h"
#include "storage/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStatusBar>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kToneSeconds = 120;  // longer than any run, so the file plays throughout

long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

double threadCpuSeconds() {
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool makeTone(const std::string& path) {
    const std::string source = "sine=frequency=440:duration=" + std::to_string(kToneSeconds);
    const char* argv[] = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source.c_str(), "-ac", "2",
                          path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program as the benchmarks see it: a portable folder under /tmp, the window playing a
// tone, announcements in a speech log. Made once, on first use, and closed by main() once the
// benchmarks have run (the window's exit sequence, then the application), never by a static
// destructor at exit, when what they use is being torn down.
class PlayingWindow {
public:
    static PlayingWindow& get() {
        if (!instance_) instance_ = new PlayingWindow;
        return *instance_;
    }
    static void close() {
        delete instance_;
        instance_ = nullptr;
    }
    bool ready() const { return window_ != nullptr; }
    shell::MainWindow& window() { return *window_; }
    const std::string& speechLog() const { return speechLog_; }

    // Sends a key press and release the way the platform delivers them (the shortcut check
    // first), then runs the event loop until the speech log has grown. Returns the seconds
    // taken, or a negative value when nothing was said within a second.
    double pressUntilSpoken(int key, Qt::KeyboardModifiers mods) {
        QWidget* target = window_->focusWidget() ? window_->focusWidget() : window_.get();
        const long long before = fileSize(speechLog_);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, mods);
        QApplication::sendEvent(target, &shortcut);
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
        while (fileSize(speechLog_) == before) {
            if (timer.nsecsElapsed() > 1'000'000'000) return -1.0;
            QApplication::processEvents();
        }
        return double(timer.nsecsElapsed()) * 1e-9;
    }

    ~PlayingWindow() {
        if (window_) window_->close();
        window_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    PlayingWindow() {
        std::string tmpl = (fs::temp_directory_path() / "vireon-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        speechLog_ = dir_ + "/speech.log";
        ::setenv("VIREON_PORTABLE_DIR", dir_.c_str(), 1);
        ::setenv("VIREON_SPEECH", ("log:" + speechLog_).c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", (dir_ + "/out.raw").c_str(), 1);
        ::unsetenv("SDL_DISKAUDIODELAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "vireon";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        const std::string tone = dir_ + "/tone.flac";
        if (!makeTone(tone)) return;
        window_ = shell::startMainWindow({tone});
        QElapsedTimer timer;
        timer.start();
        while (window_ && !engine::isPlaying() && timer.elapsed() < 10'000) QApplication::processEvents();
        if (!engine::isPlaying()) window_.reset();
    }

    static inline PlayingWindow* instance_ = nullptr;
    std::string dir_, speechLog_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<shell::MainWindow> window_;
};

// Key to announcement, for a few commands that speak at once.
void keyToSpeech(benchmark::State& state, int key, Qt::KeyboardModifiers mods) {
    PlayingWindow& p = PlayingWindow::get();
    if (!p.ready()) {
        state.SkipWithError("the window could not start playing a tone (is ffmpeg installed?)");
        return;
    }
    for (auto _ : state) {
        const double seconds = p.pressUntilSpoken(key, mods);
        if (seconds < 0) {
            state.SkipWithError("the key was not announced");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(keyToSpeech, speak_total_ctrl_shift_t, int(Qt::Key_T), Qt::ControlModifier | Qt::ShiftModifier)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keyToSpeech, speak_duration_9, int(Qt::Key_9), Qt::NoModifier)
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

// The share of one core that `cpuSecondsPerCall` costs at four calls a second, in percent.
double corePercentAtFourPerSecond(double cpuSecondsPerCall) { return cpuSecondsPerCall * 4 * 100; }

// One refresh as the timer makes it: reading the engine, building the texts, setting the
// labels (unchanged texts are not set again).
void BM_RefreshStatusBar(benchmark::State& state) {
    if (!PlayingWindow::get().ready()) {
        state.SkipWithError("the window could not start playing a tone");
        return;
    }
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) shell::refreshStatusBar();
    const double perCall = (threadCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["core_pct_at_4_per_s"] = corePercentAtFourPerSecond(perCall);
}
BENCHMARK(BM_RefreshStatusBar)->Unit(benchmark::kMicrosecond);

// The worst refresh: one text changes every time (the volume part, flipped between two
// values) and the status bar is repainted before the next. In use the time part changes once
// a second and the other three refreshes of that second change nothing.
void BM_RefreshStatusBarWithRepaint(benchmark::State& state) {
    PlayingWindow& p = PlayingWindow::get();
    if (!p.ready()) {
        state.SkipWithError("the window could not start playing a tone");
        return;
    }
    float& volume = storage::settings().playback.volume;
    const float saved = volume;
    QStatusBar* bar = p.window().statusBar();
    const double cpuStart = threadCpuSeconds();
    bool flip = false;
    for (auto _ : state) {
        volume = (flip = !flip) ? 0.99f : 1.0f;
        shell::refreshStatusBar();
        bar->repaint();
    }
    const double perCall = (threadCpuSeconds() - cpuStart) / double(state.iterations());
    volume = saved;
    state.counters["core_pct_at_4_per_s"] = corePercentAtFourPerSecond(perCall);
}
BENCHMARK(BM_RefreshStatusBarWithRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlayingWindow::close();
    return 0;
}
