#include "recording/recording_file.h"

#include "recording/recording_name.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace recording {
namespace {

// How many numbered names are tried before giving up on a folder full of them.
constexpr int kMaxNumberedTries = 9999;

}  // namespace

CreatedFile createRecordingFile(const std::string& folder, const std::string& fileName) {
    CreatedFile made;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int n = 1; n <= kMaxNumberedTries; ++n) {
        made.path = base + (n == 1 ? fileName : numberedFileName(fileName, n));
        made.fd = ::open(made.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (made.fd >= 0) return made;
        made.error = errno;
        if (made.error != EEXIST) break;
    }
    made.path.clear();
    return made;
}

}  // namespace recording
