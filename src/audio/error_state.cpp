/*
 * Keeps one error code per thread: setError writes it, lastError reads it back.
 */
#include "audio/error_state.h"

namespace audio {
namespace {
thread_local int threadError = kOk;
}

int lastError() { return threadError; }

namespace detail {
void setError(int code) { threadError = code; }
}  // namespace detail

}  // namespace audio
