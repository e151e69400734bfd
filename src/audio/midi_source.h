// A MIDI file rendered offline by FluidSynth at the device rate, in stereo.
#pragma once

#include "audio/midi_file.h"
#include "audio/source.h"

#include <memory>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace audio::detail {

class MidiSource : public Source {
public:
    // `font` is a sound font path (checked by the caller). Null with `error` set on failure.
    static std::unique_ptr<MidiSource> open(const std::string& path, const std::string& font, int rate,
                                            bool sinc, int& error);
    ~MidiSource() override;

    int rate() const override { return rate_; }
    int channels() const override { return 2; }
    int read(float* out, int frames) override;
    std::int64_t lengthFrames() const override { return length_; }
    double position() const override { return static_cast<double>(position_); }
    bool seek(std::int64_t frame) override;
    void describe(ChannelInfo& info) const override;
    bool setFont(const std::string& font);

private:
    MidiSource() = default;
    bool startPlayer(std::int64_t tick);

    MidiTiming timing_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    int fontId_ = -1;
    int rate_ = 44100;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

// The sound font a MIDI stream uses when none was given: the layer's default font, else the
// system's General MIDI font. Empty when there is none.
std::string defaultMidiFont();

}  // namespace audio::detail
