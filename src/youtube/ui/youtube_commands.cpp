/*
 * Implements the two YouTube help commands. The test checks the tool in use, asks it for its
 * version on a worker, and reports the path, the version, libmpv and whether a JavaScript runtime
 * exists. Clearing the cache first shows its size for confirmation, then reports how many files
 * went.
 */
#include "youtube/ui/youtube_commands.h"

#include "dialogkit/boxes.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "youtube/cache.h"
#include "youtube/playback.h"
#include "youtube/tool_arguments.h"
#include "youtube/tool_path.h"
#include "youtube/tool_run.h"
#include "video/mpv_library.h"
#include "youtube/tool_wait.h"


#include <cstdio>
#include <memory>

namespace youtube {
namespace {

using dialogkit::qs;
using i18n::tr;

// A JavaScript runtime on PATH, which current YouTube pages need yt-dlp to have.
bool javaScriptRuntimeAvailable() {
    // A runtime counts only when it is found on the search path and checkTool reports no problem
    // with it. The first good one ends the search.
    const std::string searchPath = environmentSearchPath();
    for (const char* name : {"deno", "node", "nodejs", "bun", "qjs"}) {
        const std::string found = findOnSearchPath(name, searchPath);
        if (!found.empty() && checkTool(found, searchPath).problem == ToolProblem::kNone) return true;
    }
    return false;
}

std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Only two problems have a text; any other gives an empty string, and no extra paragraph is shown.
// The interpreter's name is cut off if the formatted text passes 511 characters.
std::string problemText(const ToolCheck& check) {
    switch (check.problem) {
    case ToolProblem::kNotExecutable: return tr("The file is not executable.");
    case ToolProblem::kNoInterpreter: {
        char text[512];
        std::snprintf(text, sizeof text, tr("It needs %s, which is not installed.").c_str(), check.interpreter.c_str());
        return text;
    }
    default: return {};
    }
}

}  // namespace

void testYouTubeCommand(QWidget* owner) {
    const QString caption = dialogkit::qtr("Test YouTube playback");
    const std::string path = toolPath();
    const ToolCheck check = checkToolInUse();
    if (check.problem == ToolProblem::kMissing) {
        dialogkit::showMessage(owner, QMessageBox::Warning, caption,
                               qs(tr("yt-dlp not found.\n\nVireon looks for it in:\n"
                                     "  - %LOCALAPPDATA%\\Vireon\\yt-dlp.exe\n"
                                     "  - <install>\\lib\\yt-dlp.exe\n"
                                     "  - system PATH")));
        return;
    }
    // Shared, because a cancelled job may still write its result after this function has returned.
    auto run = std::make_shared<RunResult>();
    // The version run happens only when the check found no problem. Otherwise `run` stays at
    // kNotStarted and the failure box below is shown. A cancel by Escape shows nothing.
    if (check.problem == ToolProblem::kNone &&
        !waitForTool([run](const net::CancelToken& cancel) { *run = runTool(versionArguments(), kVersionLimits, cancel); }, ""))
        return;
    const std::string version = trimmedEnd(run->output);
    // Any of these counts as failure: a check problem, a run that did not finish by itself, or an
    // empty version line.
    if (check.problem != ToolProblem::kNone || run->status != RunStatus::kFinished || version.empty()) {
        std::string text = tr("yt-dlp is present but failed to run.\n\nPath: ") + path;
        const std::string why = problemText(check);
        if (!why.empty()) text += "\n\n" + why;
        dialogkit::showMessage(owner, QMessageBox::Critical, caption, qs(text));
        return;
    }
    std::string text = tr("yt-dlp is working.\n\nPath: ") + path + "\n" + tr("Version: ") + version + "\n\n" +
                       tr("libmpv (for video / fallback): ") + tr(video::isLibmpvAvailable() ? "available" : "not available");
    if (!javaScriptRuntimeAvailable())
        text += "\n\n" + tr("No JavaScript runtime (deno or node) was found: current YouTube pages need one, "
                            "with a recent yt-dlp.");
    text += "\n\n" + tr("If a YouTube video still fails, check the log file at:\n") + logger::path();
    dialogkit::showMessage(owner, QMessageBox::Information, caption, qs(text));
}

void clearYouTubeCacheCommand(QWidget* owner) {
    const QString caption = dialogkit::qtr("Clear YouTube cache");
    char size[64];
    // Bytes are shown in MiB with one decimal place, e.g. 5,242,880 bytes gives "5.0 MB".
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(cacheSizeBytes()) / 1048576.0);
    if (!dialogkit::askYesNo(owner, caption, qs(tr("Clear all cached YouTube audio?") + "\n\n" + size))) return;
    // The file now playing is passed along with the request to clear the cache. The count shown is
    // whatever clearCache returns.
    const int removed = clearCache(playingCacheFile());
    char text[128];
    std::snprintf(text, sizeof text, tr("Removed %d cached files.").c_str(), removed);
    dialogkit::showMessage(owner, QMessageBox::Information, caption, qs(text));
}

}  // namespace youtube
