// 3D audio for headphones: the stereo signal is placed on virtual speakers around the
// listener and each speaker is rendered through the head-related impulse responses of the
// default HRTF data set (hrtf_data_set.h).
//
// Layouts: binaural (the two channels as two speakers at -(W + R) and W - R degrees, W the
// width, R the rotation) or 5.1 surround (FL, FR, C, SL, SR and, with the rear speaker on, RC,
// fed by an up-mix of the two channels). Work goes in blocks of 128 frames through an input
// and an output FIFO; the output FIFO starts with 128 frames of silence, so the rendered
// sound lags the input by 128 frames. Per block and speaker the direction picks the nearest
// stored response for each ear, applied with its whole-sample delay; when a speaker's
// response changes, the block crossfades from the old one to the new. A change of layout
// crossfades the two layouts' outputs across four blocks.
//
// Threads: start() runs on the UI thread, holds the lock and allocates everything; render()
// runs on the audio thread, only tries the lock (the buffer stays dry while it is held), and
// allocates nothing.
#pragma once

#include "effects/hrtf_data_set.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace effects {

struct SpatialParams {
    float blend = 1.0f;     // 0 .. 1, the rendered share
    float width = 45.0f;    // degrees
    float rotation = 0.0f;  // degrees
    int layout = 0;         // 0 binaural, 1 5.1 surround
    bool rearCenter = true;
    float listener[3] = {0.0f, 0.0f, 0.0f};
};

struct VirtualSpeaker {
    float angle;  // degrees, 0 ahead, positive to the right
    float gain;
};
constexpr int kMaxSpeakers = 6;

// The speakers of a layout (binaural: L, R; 5.1: FL, FR, C, SL, SR and RC when the rear
// speaker is on); returns how many.
int placeSpeakers(const SpatialParams& p, std::array<VirtualSpeaker, kMaxSpeakers>& out);

// Azimuth (clockwise from the front) and elevation, in degrees, of a speaker at `angle` seen
// from the listener's offset.
struct Direction {
    float azimuth;
    float elevation;
};
Direction speakerDirection(float angle, const float listener[3]);

class SpatialRenderer {
public:
    static constexpr int kBlock = 128;

    // UI thread. Loads the data set for `rate` (again only when the rate changes) and clears
    // the FIFOs. On failure the renderer is stopped and errorText() says why, for the user.
    bool start(int rate);
    void stop();
    bool ready();
    const std::string& errorText() const { return error_; }

    // Audio thread. Interleaved stereo, in place.
    void render(float* stereo, int frames, const SpatialParams& p);

private:
    struct Voice {
        std::vector<float> history;  // pad samples of earlier feed, then the current block
        HrtfSet::Pick pick[2] = {{-1, 0}, {-1, 0}};
    };
    static constexpr int kVoices = 10;  // binaural L, R; the 5.1 speakers; SL, SR without RC

    void reset();
    void renderBlock(const SpatialParams& p);
    void renderLayout(const SpatialParams& p, float* out);
    void addVoice(Voice& v, const Direction& d, float gain, float* out);
    void convolve(const Voice& v, HrtfSet::Pick pick, float* y) const;

    std::mutex lock_;
    HrtfSet set_;
    int rate_ = 0;
    bool ready_ = false;
    std::string error_;
    int pad_ = 0;  // longest delay + taps - 1
    std::array<Voice, kVoices> voices_;
    std::array<float, 2 * kBlock> input_{};
    int inputFill_ = 0;
    std::array<float, 4 * kBlock> output_{};  // ring of 2 blocks, stereo
    int outputRead_ = 0;
    int outputCount_ = 0;
    std::array<float, 2 * kBlock> mix_{}, previous_{};
    std::array<float, kBlock> wet_{}, old_{};
    int lastLayout_ = -1;
    bool lastRear_ = true;
    // A layout or rear-speaker switch crossfades over this many blocks (about 10 ms).
    static constexpr int kSwitchBlocks = 4;
    int fromLayout_ = 0;
    bool fromRear_ = true;
    int switchBlock_ = kSwitchBlocks;
};

}  // namespace effects
