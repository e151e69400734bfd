// The layout audit as the user meets it: from Help > Audit dialog layout to its box on screen
// (target: under 500 ms). The Options dialog is built, laid out tab by tab and measured off
// screen, then the box opens; the figure is the time until the box is the active modal window.
#include "platform/localization.h"
#include "platform/paths.h"
#include "shell/layout_audit.h"
#include "storage/settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_AuditCommandToBox(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        double seconds = 0;
        // Fires in the box's own event loop, once the box is up.
        QTimer::singleShot(0, [&] {
            seconds = clock.nsecsElapsed() * 1e-9;
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        clock.start();
        shell::runLayoutAudit();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_AuditCommandToBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = std::filesystem::temp_directory_path() / "vireon-bench-audit";
    std::filesystem::create_directories(dir);
    ::setenv("VIREON_PORTABLE_DIR", dir.c_str(), 1);
    ::setenv("VIREON_SPEECH", "none", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    paths::resetForTests();
    storage::loadSettings();
    i18n::setLanguage("en");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
