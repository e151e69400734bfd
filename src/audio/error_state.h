// The per-thread error code behind audio::lastError(), and small helpers that set it.
#pragma once

#include "audio/audio.h"

namespace audio::detail {

void setError(int code);

// Sets `code` and returns `result`, so failing paths read `return fail(kErrHandle, false);`.
template <typename T>
T fail(int code, T result) {
    setError(code);
    return result;
}

// Marks the call as successful and returns `result`.
template <typename T>
T ok(T result) {
    setError(kOk);
    return result;
}

}  // namespace audio::detail
