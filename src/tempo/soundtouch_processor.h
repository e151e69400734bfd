// The SoundTouch tempo stream of the audio layer as a TempoProcessor. The output stream owns
// its source: freeing the output frees the source too.
#pragma once

#include "storage/setting_keys.h"
#include "tempo/tempo_processor.h"

namespace tempo {

// The [SoundTouch] options, applied to each tempo stream when it is created.
struct SoundTouchOptions {
    bool antiAliasFilter = storage::keys::soundTouch::kAntiAliasFilter.def;
    int aaFilterLength = storage::keys::soundTouch::kAAFilterLength.def;
    bool quickAlgorithm = storage::keys::soundTouch::kQuickAlgorithm.def;
    int sequenceMs = storage::keys::soundTouch::kSequenceMs.def;
    int seekWindowMs = storage::keys::soundTouch::kSeekWindowMs.def;
    int overlapMs = storage::keys::soundTouch::kOverlapMs.def;
    bool preventClick = storage::keys::soundTouch::kPreventClick.def;
};
void setSoundTouchOptions(const SoundTouchOptions& options);

class SoundTouchProcessor final : public TempoProcessor {
public:
    ~SoundTouchProcessor() override { freeStream(); }

    audio::Handle createStream(audio::Handle source, float sourceRate) override;
    void freeStream() override;
    void setTempo(float percent) override;
    void setPitch(float semitones) override;
    void setRate(float factor) override;
    float getTempo() const override { return tempo_; }
    float getPitch() const override { return pitch_; }
    float getRate() const override { return rate_; }
    bool hasStream() const override { return output_ != 0; }
    int kind() const override { return kSoundTouch; }
    double getLength() const override;
    double getPosition() const override;
    bool setPosition(double seconds) override;
    audio::Handle getSourceHandle() const override { return source_; }
    audio::Handle getOutputHandle() const override { return output_; }

private:
    audio::Handle source_ = 0;
    audio::Handle output_ = 0;
    float sourceRate_ = 44100.0f;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
};

}  // namespace tempo
