#include "support/media.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace testsupport {

bool ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeSine(const std::string& path, double hz, double seconds, int rate, int channels,
              const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(hz) + ":sample_rate=" + std::to_string(rate) +
                                         ":duration=" + std::to_string(seconds),
                                     "-ac", std::to_string(channels)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return ffmpeg(args);
}

}  // namespace testsupport
