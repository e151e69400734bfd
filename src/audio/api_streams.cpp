// Creating and freeing streams.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/file_source.h"
#include "audio/layer.h"
#include "audio/midi_file.h"
#include "audio/tempo_source.h"
#include "audio/user_source.h"

#include <exception>

namespace audio {

using namespace detail;

namespace {

// The flag is read under the layer lock because init and free change it under that same lock.
bool initialised() {
    Layer& l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    return l.initialised;
}

// Each stream gets a fresh handle from the layer's counter. The optional upstream channel is
// handed to the new channel, and a 0 from adopt is passed through without a further error code.
Handle adoptNew(std::uint32_t flags, ChannelType type, std::unique_ptr<Source> source,
                std::shared_ptr<Channel> upstream = nullptr) {
    Layer& l = layer();
    auto channel = Channel::create(l.newHandle(), flags, type, std::move(source), std::move(upstream));
    const Handle h = l.adopt(channel);
    return h ? ok(h) : Handle{0};
}

}  // namespace

Handle streamCreateFile(const std::string& path, std::uint32_t flags) {
    if (!initialised()) return fail(kErrInit, Handle{0});
    // MIDI files leave here for midiStreamCreateFile, which checks initialisation again and opens
    // its own source.
    if (looksLikeMidi(path)) return midiStreamCreateFile(path, flags);
    int error = kOk;
    auto source = FileSource::open(path, error);
    if (!source) return fail(error, Handle{0});
    return adoptNew(flags, ChannelType::kFile, std::move(source));
}

Handle streamCreateUser(int rate, int channels, std::uint32_t flags, StreamProc proc) {
    if (!initialised()) return fail(kErrInit, Handle{0});
    // Allowed ranges are 1000-768000 Hz and 1-32 channels. For example, rate 500 or channels 0
    // fails with kErrIllParam before any source is made.
    if (rate < 1000 || rate > 768000 || channels < 1 || channels > 32 || !proc) return fail(kErrIllParam, Handle{0});
    return adoptNew(flags, ChannelType::kUser, std::make_unique<UserSource>(rate, channels, std::move(proc)));
}

Handle tempoCreate(Handle source, std::uint32_t flags) {
    auto up = channelOrFail(source);
    if (!up) return 0;
    // The tempo stream pulls its source, so the source must be a decoding one.
    if (!up->decodeOnly()) return fail(kErrIllParam, Handle{0});
    std::unique_ptr<TempoSource> tempo;
    // Only a std::exception from the constructor is turned into kErrFormat.
    try {
        tempo = std::make_unique<TempoSource>(up);
    } catch (const std::exception&) {
        // SoundTouch refuses rates above 192 kHz and more than 16 channels.
        return fail(kErrFormat, Handle{0});
    }
    // The source channel goes both into the TempoSource and to the new channel as its upstream.
    return adoptNew(flags, ChannelType::kTempo, std::move(tempo), up);
}

// The initialisation check comes first, so after free every handle gives kErrInit rather than
// kErrHandle.
bool streamFree(Handle stream) {
    if (!initialised()) return fail(kErrInit, false);
    if (!layer().release(stream)) return fail(kErrHandle, false);
    return ok(true);
}

}  // namespace audio
