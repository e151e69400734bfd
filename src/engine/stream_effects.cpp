/*
 * Applies pitch, tempo and rate to what plays now; each does nothing without an output stream, and
 * tempo and rate skip live streams while pitch still applies to them.
 */
#include "engine/stream_effects.h"

#include "audio/audio.h"
#include "engine/playback_engine.h"
#include "tempo/tempo_processor.h"

namespace engine {

bool playingLive() {
    const PlaybackEngine& e = engine();
    return e.outputStream != 0 && e.isLive;
}

void setPlayingPitch(float semitones) {
    if (engine().outputStream != 0) tempo::currentTempoProcessor()->setPitch(semitones);
}

void setPlayingTempo(float percent) {
    if (engine().outputStream != 0 && !playingLive()) tempo::currentTempoProcessor()->setTempo(percent);
}

void setPlayingRate(float rate) {
    const PlaybackEngine& e = engine();
    // Example: rate 1.5 on a 44100 Hz source sets the output frequency to 66150.
    if (e.outputStream != 0 && !e.isLive) audio::channelSetAttribute(e.outputStream, audio::Attrib::kFreq, rate * e.sourceRate);
}

}  // namespace engine
