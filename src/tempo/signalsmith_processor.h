// The Signalsmith processor (kind 2), for music: the stretch kit over the decoding source, 1024
// source frames per pull giving 1024 / speed output frames, through a FIFO to the output
// stream. The kit is primed after every start and seek, so output begins with the source frame
// played from, and at the end of the source what the kit still holds is played out.
#pragma once

#include "storage/setting_keys.h"
#include "tempo/pulled_processor.h"
#include "tempo/stretch_kit.h"

#include <vector>

namespace tempo {

struct SignalsmithOptions {
    int preset = storage::keys::signalsmith::kPreset.def;  // 0 default, 1 cheaper
    int tonalityLimit = storage::keys::signalsmith::kTonalityLimit.def;  // Hz, 0 = automatic
};
// The [Signalsmith] options, read by each processor when its stream is created.
void setSignalsmithOptions(const SignalsmithOptions& options);

class SignalsmithProcessor final : public PulledProcessor {
public:
    ~SignalsmithProcessor() override { freeStream(); }
    int kind() const override { return kSignalsmith; }

    // Speed from tempo and rate, as the pull uses it (0.1 to 10).
    static float speedFor(float tempo, float rate);
    // The tonality limit given to the kit, as a fraction of the source rate.
    float tonalityLimit() const;

private:
    bool openKit(int rate, int channels) override;
    void closeKit() override;
    void restartKit() override;
    void applyParameters() override;
    bool pull() override;
    // Reads up to `frames` (<= one block) source frames into planar_; the frames read.
    int readPlanar(int frames);
    // Reads up to one block and stretches it into `out`; the output frames, 0 at the end.
    int stretchBlock(float* out);
    // Notes the source frame the FIFO's end was made from: what the kit holds is not yet out.
    void markKitOutput();

    StretchKit kit_;
    SignalsmithOptions options_;
    std::vector<float> read_, planar_, output_;
    std::vector<const float*> planarPtr_;
};

}  // namespace tempo
