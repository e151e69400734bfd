#include "audio/midi_source.h"

#include "audio/config.h"
#include "audio/layer.h"
#include "platform/logger.h"
#include "platform/regular_file.h"

#include <fluidsynth.h>

#include <cmath>
#include <mutex>

namespace audio::detail {
namespace {

// Notes ringing on after the last event are rendered for this long.
constexpr double kReleaseTailSeconds = 1.0;

constexpr const char* kSystemFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

void logFluid(int level, const char* message, void*) {
    if (level <= FLUID_WARN) logger::logFormat("MIDI", "%s", message);
}

void routeFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, logFluid, nullptr);
    });
}

}  // namespace

std::string defaultMidiFont() {
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.fonts.find(l.defaultFont);
        if (it != l.fonts.end()) return it->second;
    }
    for (const char* f : kSystemFonts)
        if (fluid_is_soundfont(f)) return f;
    return {};
}

std::unique_ptr<MidiSource> MidiSource::open(const std::string& path, const std::string& font, int rate,
                                             bool sinc, int& error) {
    routeFluidLog();
    std::string bytes;
    if (files::readWholeFile(path, kMaxMidiFileBytes, bytes) != files::Status::kOk) return error = kErrFileOpen, nullptr;
    auto timing = MidiTiming::parse(bytes);
    if (!timing) return error = kErrFileForm, nullptr;
    if (font.empty()) return error = kErrCodec, nullptr;

    std::unique_ptr<MidiSource> s(new MidiSource);
    s->timing_ = std::move(*timing);
    s->rate_ = rate;
    s->settings_ = new_fluid_settings();
    if (!s->settings_) return error = kErrMem, nullptr;
    fluid_settings_setnum(s->settings_, "synth.sample-rate", rate);
    fluid_settings_setint(s->settings_, "synth.polyphony", configValue(Config::kMidiVoices));
    fluid_settings_setint(s->settings_, "synth.lock-memory", 0);
    fluid_settings_setstr(s->settings_, "player.timing-source", "sample");
    s->synth_ = new_fluid_synth(s->settings_);
    if (!s->synth_) return error = kErrMem, nullptr;
    if (sinc) fluid_synth_set_interp_method(s->synth_, -1, FLUID_INTERP_HIGHEST);
    if (!s->setFont(font)) return error = kErrCodec, nullptr;
    if (!s->startPlayer(0)) return error = kErrFileForm, nullptr;
    s->length_ = static_cast<std::int64_t>(std::ceil((s->timing_.durationSeconds() + kReleaseTailSeconds) * rate));
    error = kOk;
    return s;
}

MidiSource::~MidiSource() {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

bool MidiSource::setFont(const std::string& font) {
    if (!files::isRegularFile(font)) return false;
    const int id = fluid_synth_sfload(synth_, font.c_str(), 1);
    if (id == FLUID_FAILED) return false;
    if (fontId_ >= 0) fluid_synth_sfunload(synth_, fontId_, 1);
    fontId_ = id;
    return true;
}

// A fresh player from `tick`: FluidSynth's player cannot be restarted once done.
bool MidiSource::startPlayer(std::int64_t tick) {
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    player_ = new_fluid_player(synth_);
    if (!player_) return false;
    const std::string& smf = timing_.smf();
    if (fluid_player_add_mem(player_, smf.data(), smf.size()) != FLUID_OK) return false;
    if (fluid_player_play(player_) != FLUID_OK) return false;
    if (tick > 0) fluid_player_seek(player_, static_cast<int>(tick));
    return true;
}

int MidiSource::read(float* out, int frames) {
    if (position_ >= length_) return -1;
    frames = static_cast<int>(std::min<std::int64_t>(frames, length_ - position_));
    fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
    position_ += frames;
    return frames;
}

bool MidiSource::seek(std::int64_t frame) {
    fluid_synth_all_sounds_off(synth_, -1);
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
