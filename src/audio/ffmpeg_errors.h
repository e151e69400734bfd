// Maps FFmpeg error numbers to the layer's error codes.
#pragma once

namespace audio::detail {

// An error from opening a file or URL. `timedOut` tells that our own deadline expired. A local
// file that exists but does not open is taken to be in a format FFmpeg does not read.
int openErrorCode(int averror, bool network, bool timedOut);

}  // namespace audio::detail
