// FFmpeg's own log messages go to the program log (warnings and worse); known noise is dropped.
#pragma once

namespace audio::detail {

// Installs the av_log callback once; cheap to call again.
void routeFfmpegLog();

}  // namespace audio::detail
