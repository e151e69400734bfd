/*
 * Renders a MIDI file through FluidSynth into interleaved stereo float frames at the device rate.
 * open() reads and parses the file, then builds the settings, the synth, the font and a player in
 * that order; each early return frees whatever was built through the destructor. read() pulls
 * frames from the synth until the precomputed length, and seek() silences the synth and replaces
 * the player at the tick matching the target frame. position_ and length_ alone decide when the
 * stream ends, not the player's own state.
 */
#include "audio/midi_source.h"

#include "audio/config.h"
#include "audio/fluid_library.h"
#include "audio/layer.h"
#include "platform/regular_file.h"

#include <cmath>
#include <mutex>
#include <string_view>

namespace audio::detail {
namespace {

// Notes ringing on after the last event are rendered for this long.
constexpr double kReleaseTailSeconds = 1.0;

constexpr const char* kSystemFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

}  // namespace

// Only the first 12 bytes are checked: "RIFF" at offset 0 and the form type at offset 8. A missing
// file or a short read gives false.
bool isSoundFontFile(const std::string& path) {
    // A RIFF file of form "sfbk" (SF2, and SF3 with compressed samples) or "DLS ", the kinds
    // FluidSynth loads; read here so that checking a font does not load FluidSynth.
    const files::RegularFile f = files::RegularFile::open(path);
    char head[12];
    if (!f || f.readAt(0, head, sizeof head) != sizeof head) return false;
    const std::string_view h(head, sizeof head);
    return h.substr(0, 4) == "RIFF" && (h.substr(8, 4) == "sfbk" || h.substr(8, 4) == "DLS ");
}

// The layer's font map is read under its lock. The lock is released before the system fonts are
// probed on disk, and the first valid one in list order wins.
std::string defaultMidiFont() {
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.fonts.find(l.defaultFont);
        if (it != l.fonts.end()) return it->second;
    }
    for (const char* f : kSystemFonts)
        if (isSoundFontFile(f)) return f;
    return {};
}

std::unique_ptr<MidiSource> MidiSource::open(const std::string& path, const std::string& font, int rate,
                                             bool sinc, int& error) {
    std::string bytes;
    // Each "error = ..., nullptr" sets the error code and returns null in one statement. The read
    // is capped at kMaxMidiFileBytes.
    if (files::readWholeFile(path, kMaxMidiFileBytes, bytes) != files::Status::kOk) return error = kErrFileOpen, nullptr;
    auto timing = MidiTiming::parse(bytes);
    if (!timing) return error = kErrFileForm, nullptr;
    // An empty font fails here, before the FluidSynth library is looked up.
    if (font.empty()) return error = kErrCodec, nullptr;
    const FluidLibrary* fluid = fluidLibrary();
    if (!fluid) return error = kErrCodec, nullptr;

    // The constructor is private, so make_unique cannot reach it. From here on the destructor
    // frees the partial object on every failure path.
    std::unique_ptr<MidiSource> s(new MidiSource(*fluid));
    s->timing_ = std::move(*timing);
    s->rate_ = rate;
    s->settings_ = fluid->new_fluid_settings();
    if (!s->settings_) return error = kErrMem, nullptr;
    fluid->fluid_settings_setnum(s->settings_, "synth.sample-rate", rate);
    fluid->fluid_settings_setint(s->settings_, "synth.polyphony", configValue(Config::kMidiVoices));
    fluid->fluid_settings_setint(s->settings_, "synth.lock-memory", 0);
    // A sample timing source moves the player by frames rendered rather than by wall-clock time,
    // which keeps offline rendering in step with read().
    fluid->fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    s->synth_ = fluid->new_fluid_synth(s->settings_);
    if (!s->synth_) return error = kErrMem, nullptr;
    // Channel -1 applies the interpolation to every channel.
    if (sinc) fluid->fluid_synth_set_interp_method(s->synth_, -1, FLUID_INTERP_HIGHEST);
    if (!s->setFont(font)) return error = kErrCodec, nullptr;
    if (!s->startPlayer(0)) return error = kErrFileForm, nullptr;
    // For example, 10.2 s of events at 44100 Hz gives ceil(11.2 × 44100) = 493920 frames, which
    // includes the release tail.
    s->length_ = static_cast<std::int64_t>(std::ceil((s->timing_.durationSeconds() + kReleaseTailSeconds) * rate));
    error = kOk;
    return s;
}

MidiSource::~MidiSource() {
    if (player_) {
        fluid_.fluid_player_stop(player_);
        fluid_.delete_fluid_player(player_);
    }
    if (synth_) fluid_.delete_fluid_synth(synth_);
    if (settings_) fluid_.delete_fluid_settings(settings_);
}

// The new font is loaded before the old one is unloaded, so a failed load keeps the current font
// in place.
bool MidiSource::setFont(const std::string& font) {
    if (!files::isRegularFile(font)) return false;
    const int id = fluid_.fluid_synth_sfload(synth_, font.c_str(), 1);
    if (id == FLUID_FAILED) return false;
    if (fontId_ >= 0) fluid_.fluid_synth_sfunload(synth_, fontId_, 1);
    fontId_ = id;
    return true;
}

// A fresh player from `tick`: FluidSynth's player cannot be restarted once done.
bool MidiSource::startPlayer(std::int64_t tick) {
    // A finished player cannot be replayed, so any previous one is stopped and deleted first.
    if (player_) {
        fluid_.fluid_player_stop(player_);
        fluid_.delete_fluid_player(player_);
    }
    player_ = fluid_.new_fluid_player(synth_);
    if (!player_) return false;
    const std::string& smf = timing_.smf();
    if (fluid_.fluid_player_add_mem(player_, smf.data(), smf.size()) != FLUID_OK) return false;
    if (fluid_.fluid_player_play(player_) != FLUID_OK) return false;
    // A seek happens only past tick 0, and the tick is narrowed to int.
    if (tick > 0) fluid_.fluid_player_seek(player_, static_cast<int>(tick));
    return true;
}

int MidiSource::read(float* out, int frames) {
    // Returns -1 once the full length, including the tail, has been rendered.
    if (position_ >= length_) return -1;
    // This clamps the last block to the length. For example, with length 1000, position 900 and a
    // request of 256, it writes 100.
    frames = static_cast<int>(std::min<std::int64_t>(frames, length_ - position_));
    // Left goes to out[0], out[2], … and right to out[1], out[3], …, giving interleaved stereo.
    fluid_.fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
    position_ += frames;
    return frames;
}

bool MidiSource::seek(std::int64_t frame) {
    // This cuts every ringing voice on all channels so that notes from the old position do not
    // carry over.
    fluid_.fluid_synth_all_sounds_off(synth_, -1);
    // The frame is converted to seconds, then through the tempo map to a tick. position_ changes
    // only if the new player starts.
    if (!startPlayer(timing_.tickAt(static_cast<double>(frame) / rate_))) return false;
    position_ = frame;
    return true;
}

void MidiSource::describe(ChannelInfo& info) const {
    info.freq = rate_;
    info.channels = 2;
    info.type = ChannelType::kMidi;
    info.codec = "midi";
    info.container = "midi";
}

}  // namespace audio::detail
