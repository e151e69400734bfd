// Layer-wide settings (setConfig / setUserAgent), readable from any thread.
#pragma once

#include "audio/audio.h"

#include <string>

namespace audio::detail {

int configValue(Config option);
std::string userAgent();

// The gain a volume attribute value stands for, following the configured curve.
float volumeGain(float volume);

}  // namespace audio::detail
