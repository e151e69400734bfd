/*
 * Connects the process-wide convolver to the settings, the log and the effect chain. A response
 * file is decoded and, only when that succeeds, handed to the convolver. makeConvolutionProc
 * reports the late blocks counted since its previous call, prepares the convolver for the new
 * stream and returns the procedure the audio thread calls per buffer.
 */
#include "effects/convolution.h"

#include "effects/effect_values.h"
#include "effects/impulse_response_file.h"
#include "platform/logger.h"
#include "storage/settings.h"

#include <cstdint>
#include <string>

namespace effects {

Convolver& convolver() {
    // A function-local static, built on the first call and shared by every caller afterwards.
    static Convolver instance;
    return instance;
}

bool loadImpulseResponse(const std::string& path) {
    ImpulseResponse ir;
    const IrLoadResult result = readImpulseResponse(path, ir);
    if (result != IrLoadResult::kOk) {
        // Indexed by the result's integer value, so the entries must follow the order of
        // IrLoadResult's enumerators.
        constexpr const char* kWhy[] = {"", "unreadable", "over 100 MiB decoded", "no frames", "truncated",
                                         "NaN or infinite samples"};
        logger::log("EFFECTS", "impulse response not loaded (" + std::string(kWhy[static_cast<int>(result)]) + "): " + path);
        return false;
    }
    convolver().setImpulseResponse(ir);
    return true;
}

void loadConvolutionSetting() {
    const std::string& path = storage::settings().dspEffects.convolutionIR;
    if (!path.empty()) loadImpulseResponse(path);
}

audio::DspProc makeConvolutionProc(int sampleRate) {
    // The audio thread cannot log: what it counted since the last stream is told here.
    static std::uint64_t told = 0;
    const std::uint64_t late = convolver().lateBlocks();
    if (late > told)
        logger::log("EFFECTS", "convolution: " + std::to_string(late - told) +
                                   " output blocks played without their later partitions (the worker fell behind)");
    told = late;
    convolver().prepare(sampleRate);
    // Captures nothing and reads the parameter values on each call, so a change to mix or gain is
    // heard from the next buffer.
    return [](float* buffer, int frames, int channels) {
        const EffectValues& v = effectValues();
        convolver().process(buffer, frames, channels, v.get(kIdConvMix), v.get(kIdConvGain));
    };
}

}  // namespace effects
