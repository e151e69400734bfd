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

constexpr const char* kScript = R"(#!/bin/sh
# Replaces Vireon with a verified update once the running copy has ended, then starts it.
#   update.sh archive|appimage PID DOWNLOADED PROGRAM_DIR PROGRAM
mode=$1 pid=$2 file=$3 dir=$4 program=$5
sleep 2
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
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
    if (!archive && appImage && *appImage) {
        plan.program = appImage;
        plan.programDir = fs::path(appImage).parent_path().string();
        return plan;
    }
    plan.programDir = paths::executableDir();
    plan.program = archive ? paths::executablePath() : plan.programDir + "/Vireon.AppImage";
    return plan;
}

bool startInstall(const InstallPlan& plan, std::string& reason) {
    if (plan.programDir.empty() || !writableFolder(plan.programDir)) {
        reason = "the program folder " + plan.programDir + " cannot be written";
        return false;
    }
    const std::string script = plan.programDir + "/update.sh";
    if (!writeScript(script)) {
        reason = std::string("cannot write ") + script + ": " + std::strerror(errno);
        ::unlink(script.c_str());
        return false;
    }
    const QStringList arguments = {QString::fromStdString(script), plan.archive ? "archive" : "appimage",
                                   QString::number(::getpid()), QString::fromStdString(plan.downloaded),
                                   QString::fromStdString(plan.programDir), QString::fromStdString(plan.program)};
    if (!QProcess::startDetached("/bin/sh", arguments, QString::fromStdString(plan.programDir))) {
        reason = "cannot start " + script;
        ::unlink(script.c_str());
        return false;
    }
    return true;
}

}  // namespace update
