#include "history/resume_positions.h"

#include "storage/database.h"

namespace history {

bool remembersPosition(const StreamState& stream, int rememberPosMinutes) {
    if (rememberPosMinutes <= 0 || !stream.open || stream.live) return false;
    // Written so that a NaN length (a stream that could not report one) does not qualify.
    return stream.length >= rememberPosMinutes * 60.0;
}

void SaveResumePosition(const std::string& path, const StreamState& stream, int rememberPosMinutes) {
    if (remembersPosition(stream, rememberPosMinutes)) db::SavePosition(path, stream.position);
}

double GetResumePosition(const std::string& path, const StreamState& stream, int rememberPosMinutes) {
    if (!remembersPosition(stream, rememberPosMinutes)) return 0.0;
    const double stored = db::LoadPosition(path);
    // A position at the very end, or beyond a file that has since become shorter, would end
    // playback at once: start from the beginning instead.
    return stored > 0.0 && stored < stream.length ? stored : 0.0;
}

}  // namespace history
