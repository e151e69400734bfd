// The Speedy processor (kind 1), for spoken word: the Sonic/Speedy kit over the decoding
// source, 2048 source frames per pull, the kit's output through a FIFO to the output stream.
// At the end of the source the kit is flushed and what it held is played out.
#pragma once

#include "storage/setting_keys.h"
#include "tempo/pulled_processor.h"
#include "tempo/speedy_kit.h"

#include <vector>

namespace tempo {

struct SpeedyOptions {
    bool nonlinearSpeedup = storage::keys::speedy::kNonlinearSpeedup.def;
};
// The [Speedy] options, read by each processor when its stream is created.
void setSpeedyOptions(const SpeedyOptions& options);

class SpeedyProcessor final : public PulledProcessor {
public:
    ~SpeedyProcessor() override { freeStream(); }
    int kind() const override { return kSpeedy; }

private:
    // Speed from tempo and rate, as the kit gets it.
    static float speedFor(float tempo, float rate);

    bool openKit(int rate, int channels) override;
    void closeKit() override;
    void restartKit() override;
    void applyParameters() override;
    bool pull() override;

    SpeedyKit kit_;
    bool nonlinear_ = true;
    bool fresh_ = false;  // the kit has had no input since it was made
    std::vector<float> read_;   // one source read
    std::vector<float> chunk_;  // one kit read
};

}  // namespace tempo
