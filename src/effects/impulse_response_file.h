// Decoding an impulse-response file (any audio file the audio layer reads) for the convolver.
#pragma once

#include "effects/convolver.h"

#include <cstdint>
#include <string>

namespace effects {

// Decoded float data above this many bytes is refused before anything is allocated.
constexpr std::int64_t kMaxImpulseResponseBytes = 104857600;

enum class IrLoadResult {
    kOk,
    kUnreadable,  // missing, not audio, or no known length
    kTooLarge,    // over kMaxImpulseResponseBytes of decoded float
    kEmpty,       // no frames
    kTruncated,   // the file ends before the length it declares
    kNotFinite,   // NaN or infinite samples
};

// Reads `path` into `ir`: channel 0 to the left, channel 1 to the right (a mono file to both;
// further channels are ignored). `ir` is left as it was unless the result is kOk. Needs the
// audio layer to be initialised.
IrLoadResult readImpulseResponse(const std::string& path, ImpulseResponse& ir);

}  // namespace effects
