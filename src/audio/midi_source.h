// A MIDI file rendered offline by FluidSynth at the device rate, in stereo.
#pragma once

#include "audio/fluid_library.h"
#include "audio/midi_file.h"
#include "audio/source.h"

#include <memory>
#include <string>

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
    explicit MidiSource(const FluidLibrary& fluid) : fluid_(fluid) {}
    bool startPlayer(std::int64_t tick);

    const FluidLibrary& fluid_;
    MidiTiming timing_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    int fontId_ = -1;
    int rate_ = 44100;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

// True when `path` is a regular file that begins like a sound font FluidSynth loads.
bool isSoundFontFile(const std::string& path);

// The sound font a MIDI stream uses when none was given: the layer's default font, else the
// system's General MIDI font. Empty when there is none.
std::string defaultMidiFont();

}  // namespace audio::detail
