/*
 * Turns an FFmpeg error from opening a file or URL into the layer's error code. A time-out,
 * whether from our own deadline or reported by FFmpeg, takes precedence over the rest.
 */
#include "audio/ffmpeg_errors.h"

#include "audio/audio.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace audio::detail {

int openErrorCode(int averror, bool network, bool timedOut) {
    if (timedOut || averror == AVERROR(ETIMEDOUT)) return kErrTimeout;
    switch (averror) {
        case AVERROR(ENOMEM): return kErrMem;
        case AVERROR_INVALIDDATA:
        case AVERROR_DEMUXER_NOT_FOUND:
        case AVERROR_STREAM_NOT_FOUND: return kErrFileForm;
        case AVERROR_DECODER_NOT_FOUND: return kErrCodec;
        case AVERROR_PROTOCOL_NOT_FOUND: return kErrProtocol;
        // HTTP answers that refuse the request: reported as "access denied", not as a failed
        // connection, since the server was reached.
        case AVERROR_HTTP_BAD_REQUEST:
        case AVERROR_HTTP_UNAUTHORIZED:
        case AVERROR_HTTP_FORBIDDEN:
        case AVERROR_HTTP_NOT_FOUND:
        case AVERROR_HTTP_OTHER_4XX:
        case AVERROR_HTTP_SERVER_ERROR: return kErrDenied;
        // An unreachable or down network is reported apart from a refused request.
        case AVERROR(ENETUNREACH):
        case AVERROR(ENETDOWN): return kErrNoNet;
        case AVERROR(ENOENT):
        case AVERROR(EACCES):
        case AVERROR(EPERM):
        case AVERROR(EISDIR):
        case AVERROR(EIO): return kErrFileOpen;
        // Unlisted errors count as a failed open for network sources, and as an unreadable format
        // for local files.
        default: return network ? kErrFileOpen : kErrFileForm;
    }
}

}  // namespace audio::detail
