#include "audio/config.h"

#include "audio/error_state.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace audio {
namespace {

struct Limits {
    int low, high;
};

constexpr int kOptionCount = static_cast<int>(Config::kMidiVoices) + 1;

constexpr Limits kLimits[kOptionCount] = {
    {100, 5000},     // kBufferMs
    {5, 500},        // kUpdatePeriodMs
    {0, 1},          // kVolumeCurveLog
    {500, 600000},   // kNetTimeoutMs
    {500, 60000},    // kNetBufferMs
    {0, 100},        // kNetPrebufferPct
    {1, 1000},       // kMidiVoices
};

// The values in force, in the order above; these are the defaults.
std::atomic<int> values[kOptionCount] = {500, 100, 0, 30000, 10000, 50, 128};

std::mutex agentLock;
std::string agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36";

// The logarithmic curve spans this many decibels between volume 0+ and 1.
constexpr float kLogRangeDb = 60.0f;

}  // namespace

void setConfig(Config option, int value) {
    const int i = static_cast<int>(option);
    if (i < 0 || i >= kOptionCount) return detail::setError(kErrIllParam);
    values[i] = std::clamp(value, kLimits[i].low, kLimits[i].high);
    detail::setError(kOk);
}

int getConfig(Config option) {
    const int i = static_cast<int>(option);
    if (i < 0 || i >= kOptionCount) return -1;
    return values[i];
}

void setUserAgent(const std::string& value) {
    std::lock_guard<std::mutex> g(agentLock);
    agent = value;
}

namespace detail {

int configValue(Config option) { return getConfig(option); }

std::string userAgent() {
    std::lock_guard<std::mutex> g(agentLock);
    return agent;
}

float volumeGain(float volume) {
    if (volume <= 0.0f) return 0.0f;
    if (!values[static_cast<int>(Config::kVolumeCurveLog)]) return volume;
    return std::pow(10.0f, (volume - 1.0f) * kLogRangeDb / 20.0f);
}

}  // namespace detail
}  // namespace audio
