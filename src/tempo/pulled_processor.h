// The part the Speedy and Signalsmith processors share: an output stream of the audio layer
// whose procedure pulls the decoding source through a stretching kit into a FIFO, and hands
// the FIFO's frames to the layer.
//
// Threads: the procedure runs on the audio layer's update thread (never the device callback);
// every other operation runs on the UI thread. One mutex serialises them. The UI thread holds
// it only to store values: seeking the source, resetting the kit and priming it happen on the
// update thread, at the next pull. The procedure holds its own reference to the shared state,
// so a call already under way when the stream is freed does not outlive the lock.
#pragma once

#include "tempo/position_marks.h"
#include "tempo/sample_fifo.h"
#include "tempo/tempo_processor.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace tempo {

class PulledProcessor : public TempoProcessor {
public:
    ~PulledProcessor() override;

    audio::Handle createStream(audio::Handle source, float sourceRate) final;
    void freeStream() final;
    void setTempo(float percent) final;
    void setPitch(float semitones) final;
    void setRate(float factor) final;
    float getTempo() const final;
    float getPitch() const final;
    float getRate() const final;
    bool hasStream() const final;
    double getLength() const final;
    double getPosition() const final;
    // The source moves on the next pull; only URLs, which always use SoundTouch, can refuse.
    bool setPosition(double seconds) final;
    audio::Handle getSourceHandle() const final { return source_; }
    audio::Handle getOutputHandle() const final { return output_; }

    // The output stream's procedure: writes up to `frames` frames, returns how many, 0 while a
    // seek is being set up, -1 once the source and the FIFO are both spent. Public so that tests
    // can pull the processor without a device.
    int fill(float* out, int frames);

protected:
    PulledProcessor() = default;

    // Everything below runs with the lock held.
    // Creates the kit and every buffer the pulls need; false when the kit refuses the format.
    virtual bool openKit(int rate, int channels) = 0;
    virtual void closeKit() = 0;
    // The kit forgets what it holds; the next pull starts from the source's current position.
    virtual void restartKit() = 0;
    // Passes the stored tempo, pitch and rate to the kit.
    virtual void applyParameters() = 0;
    // Appends stretched frames to fifo_; false when nothing more will come.
    virtual bool pull() = 0;

    // Speed from tempo (percent) and rate (factor), held within [low, high].
    static float speedOf(float tempo, float rate, float low, float high);
    // Reads up to `frames` frames of the source into `buffer`: the frames read, or 0 at its end.
    int readSource(float* buffer, int frames);
    // After a pull: the FIFO's last frame was made from source frame `sourceFrame`.
    void markSource(double sourceFrame);

    float tempo_ = 0.0f, pitch_ = 0.0f, rate_ = 1.0f;
    int channels_ = 2;
    float sourceRate_ = 44100.0f;
    bool ended_ = false;  // the source is spent
    SampleFifo fifo_;
    double sourceFrame_ = 0.0;  // the source position after the last read

private:
    struct Shared {
        std::mutex lock;
        PulledProcessor* owner = nullptr;
    };
    enum class Seek { kNone, kHeld, kReady };

    int fillLocked(float* out, int frames);
    void startOver();
    std::int64_t heardOutputFrame() const;

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    audio::Handle source_ = 0;
    audio::Handle output_ = 0;
    bool kitOpen_ = false;

    Seek seek_ = Seek::kNone;
    std::int64_t seekFrame_ = 0;
    bool starvedWhileHeld_ = false;
    bool restart_ = false;       // the kit restarts at the next pull
    std::uint64_t handedOut_ = 0;  // frames given to the layer since the last seek
    PositionMarks marks_;
};

}  // namespace tempo
