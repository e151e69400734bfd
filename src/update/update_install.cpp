/*
 * Installs a verified download through a shell script that outlives this process.
 * currentInstallPlan decides the program folder and the file to replace. startInstall writes the
 * embedded script into that folder and starts it detached with this process's id, and the caller
 * then closes the window. The script waits for that id to end, unpacks an archive over the folder
 * or moves an AppImage over the program, starts the new copy and deletes itself.
 */
#include "update/update_install.h"

#include "platform/paths.h"
#include "platform/private_file.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace update {
namespace {

namespace fs = std::filesystem;

// How long the script waits for this process to end after the window has closed: File > Exit
// takes well under a second, so only a copy stuck in its shutdown reaches it.
constexpr int kOldCopyWaitSeconds = 60;

// Polls five times a second after a 2 s pause, so a wait of 60 seconds allows 300 checks. An
// archive whose top level is one real folder is copied from inside that folder, so a release
// packed under a folder name still lands in the program folder.
constexpr const char* kScript = R"(#!/bin/sh
# Replaces Vireon with a verified update once the running copy has ended, then starts it.
#   update.sh archive|appimage PID DOWNLOADED PROGRAM_DIR PROGRAM WAIT_SECONDS
mode=$1 pid=$2 file=$3 dir=$4 program=$5 limit=$6
# Whether process $1 still runs. A zombie has ended: only its parent has not collected it yet,
# and a parent that never does must not hold the update.
running() {
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed -n 's/^.*) \([A-Za-z]\).*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ "$state" != Z ] && [ "$state" != X ]
}
sleep 2
# A copy still there after WAIT_SECONDS is stuck in its shutdown: its files are replaced anyway
# (it keeps the ones it has open).
ticks=$((limit * 5))
while [ "$ticks" -gt 0 ] && running "$pid"; do sleep 0.2; ticks=$((ticks - 1)); done
if [ "$mode" = archive ]; then
    tmp=$dir/update_temp
    rm -rf "$tmp"
    if mkdir "$tmp" && tar -xf "$file" -C "$tmp" --no-same-owner; then
        from=$tmp
        set -- "$tmp"/*
        if [ "$#" -eq 1 ] && [ -d "$1" ] && [ ! -L "$1" ]; then from=$1; fi
        # Each file is made anew with the archive's mode (a running copy keeps the old one).
        cp -R --preserve=mode,timestamps --remove-destination "$from"/. "$dir"/
    fi
    rm -rf "$tmp"
    rm -f "$file"
else
    chmod 755 "$file" && mv -f "$file" "$program"
fi
"$program" </dev/null >/dev/null 2>&1 &
rm -f "$0"
)";

// The folder takes new files: root passes access() everywhere, so a file is made and removed.
bool writableFolder(const std::string& dir) {
    // access() gives a quick refusal; the probe file then catches folders that access() lets
    // through but that cannot take a new file.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return false;
    const std::string probe = dir + "/.vireon-update-probe";
    const int fd = files::createPrivate(probe);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool writeScript(const std::string& path) {
    const int fd = files::createPrivate(path);
    if (fd < 0) return false;
    const std::size_t length = std::strlen(kScript);
    // Success needs the whole script written and made owner-executable, and the close must succeed
    // too.
    const bool written = ::write(fd, kScript, length) == static_cast<ssize_t>(length) && ::fchmod(fd, 0700) == 0;
    return ::close(fd) == 0 && written;
}

}  // namespace

const char* updateScript() { return kScript; }

InstallPlan currentInstallPlan(const std::string& downloaded, bool archive) {
    InstallPlan plan;
    plan.downloaded = downloaded;
    plan.archive = archive;
    const char* appImage = std::getenv("APPIMAGE");
    // A running AppImage, named by APPIMAGE, is itself the file replaced, in its own folder.
    if (!archive && appImage && *appImage) {
        plan.program = appImage;
        plan.programDir = fs::path(appImage).parent_path().string();
        return plan;
    }
    plan.programDir = paths::executableDir();
    // An AppImage downloaded by a copy not running as one goes to Vireon.AppImage beside the
    // executable.
    plan.program = archive ? paths::executablePath() : plan.programDir + "/Vireon.AppImage";
    return plan;
}

bool startInstall(const InstallPlan& plan, std::string& reason) {
    if (plan.programDir.empty() || !writableFolder(plan.programDir)) {
        reason = "the program folder " + plan.programDir + " cannot be written";
        return false;
    }
    // The script is placed in the program folder just found writable.
    const std::string script = plan.programDir + "/update.sh";
    if (!writeScript(script)) {
        reason = std::string("cannot write ") + script + ": " + std::strerror(errno);
        ::unlink(script.c_str());
        return false;
    }
    // The script path comes first, so sh runs it and the remaining six become its $1 to $6, in the
    // order the script reads them.
    const QStringList arguments = {QString::fromStdString(script), plan.archive ? "archive" : "appimage",
                                   QString::number(::getpid()), QString::fromStdString(plan.downloaded),
                                   QString::fromStdString(plan.programDir), QString::fromStdString(plan.program),
                                   QString::number(kOldCopyWaitSeconds)};
    // Runs with the program folder as working directory. The script is removed here only if it
    // fails to start; once running, it deletes itself.
    if (!QProcess::startDetached("/bin/sh", arguments, QString::fromStdString(plan.programDir))) {
        reason = "cannot start " + script;
        ::unlink(script.c_str());
        return false;
    }
    return true;
}

}  // namespace update
