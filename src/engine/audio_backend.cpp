/*
 * Implements the playback backend over the engine's stream handles. Loading state, transport and
 * volume act on the output handle. Position, length and seek go through the current tempo
 * processor, and only when that processor holds a stream. audioBackend() hands out one
 * function-local instance.
 */
#include "engine/audio_backend.h"

#include "engine/playback_engine.h"
#include "storage/settings.h"
#include "tempo/tempo_processor.h"

#include <utility>

namespace engine {
namespace {

// Null when nothing is loaded or when the processor has no stream, so position and length then
// read 0.
tempo::TempoProcessor* activeProcessor() {
    if (engine().outputStream == 0) return nullptr;
    tempo::TempoProcessor* p = tempo::currentTempoProcessor();
    return p->hasStream() ? p : nullptr;
}

}  // namespace

bool AudioBackend::loaded() const { return engine().outputStream != 0; }

bool AudioBackend::positioned() const { return activeProcessor() != nullptr; }

bool AudioBackend::playing() const {
    const audio::Handle output = engine().outputStream;
    return output != 0 && audio::channelIsActive(output) == audio::Active::kPlaying;
}

bool AudioBackend::play() { return audio::channelPlay(engine().outputStream, false); }

bool AudioBackend::pause() { return audio::channelPause(engine().outputStream); }

void AudioBackend::stop() { audio::channelStop(engine().outputStream); }

double AudioBackend::position() const {
    const tempo::TempoProcessor* p = activeProcessor();
    return p ? p->getPosition() : 0.0;
}

double AudioBackend::length() const {
    const tempo::TempoProcessor* p = activeProcessor();
    return p ? p->getLength() : 0.0;
}

SeekOutcome AudioBackend::seek(double seconds) {
    tempo::TempoProcessor* p = activeProcessor();
    if (!p) return SeekOutcome::kRefused;
    // A failed setPosition is sorted by the audio layer's last error: a position error reports the
    // target as not reached yet, and any other error reports a refusal.
    if (p->setPosition(seconds)) return SeekOutcome::kDone;
    return audio::lastError() == audio::kErrPosition ? SeekOutcome::kNotReachedYet : SeekOutcome::kRefused;
}

bool AudioBackend::dropIfLost() {
    PlaybackEngine& e = engine();
    // Only a stopped channel whose query failed with a handle error counts as lost. Its handles
    // are then zeroed so no other caller uses them.
    if (audio::channelIsActive(e.outputStream) != audio::Active::kStopped || audio::lastError() != audio::kErrHandle)
        return false;
    e.outputStream = 0;
    e.sourceStream = 0;
    return true;
}

void AudioBackend::setVolume(float volume, bool muted) {
    const audio::Handle output = engine().outputStream;
    // Only in legacy mode does the stream attribute carry the gain, squared as in VolumeStage, so
    // volume 0.5 sets 0.25.
    if (storage::settings().advanced.legacyVolume && output != 0)
        audio::channelSetAttribute(output, audio::Attrib::kVol, muted ? 0.0f : volume * volume);
}

void AudioBackend::watchEnd(std::function<void()> onEnd) {
    PlaybackEngine& e = engine();
    // Any earlier end sync is removed first, so at most one callback stays registered; an empty
    // function only clears it.
    if (e.endSync != 0 && e.outputStream != 0) audio::channelRemoveSync(e.outputStream, e.endSync);
    e.endSync = 0;
    if (!onEnd || e.outputStream == 0) return;
    e.endSync = audio::channelSetSync(e.outputStream, audio::kSyncEnd,
                                      [onEnd = std::move(onEnd)](audio::Handle, audio::Handle) { onEnd(); });
}

AudioBackend& audioBackend() {
    static AudioBackend instance;
    return instance;
}

}  // namespace engine
