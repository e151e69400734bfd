// MIDI streams and sound fonts.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"
#include "audio/midi_source.h"
#include "platform/regular_file.h"

namespace audio {

using namespace detail;

// The rate is read under the lock, and the source is opened outside it with the current default
// font; the kMidiSinc flag is passed on as a bool. If adopt yields 0, no further error code is set
// here.
Handle midiStreamCreateFile(const std::string& path, std::uint32_t flags) {
    Layer& l = layer();
    int rate;
    {
        std::lock_guard<std::mutex> g(l.lock);
        if (!l.initialised) return fail(kErrInit, Handle{0});
        rate = l.rate;
    }
    int error = kOk;
    auto source = MidiSource::open(path, defaultMidiFont(), rate, (flags & kMidiSinc) != 0, error);
    if (!source) return fail(error, Handle{0});
    auto channel = Channel::create(l.newHandle(), flags, ChannelType::kMidi, std::move(source));
    const Handle h = l.adopt(channel);
    return h ? ok(h) : Handle{0};
}

MidiFont midiFontInit(const std::string& path) {
    // FluidSynth reads the file itself: only a regular file is handed to it.
    if (!files::isRegularFile(path)) return fail(kErrFileOpen, MidiFont{0});
    // The file's form is checked here, before a handle is given out.
    if (!isSoundFontFile(path)) return fail(kErrFileForm, MidiFont{0});
    Layer& l = layer();
    // Only the path is stored under the new handle, so the file is read later, when a stream is
    // given this font.
    const Handle h = l.newHandle();
    std::lock_guard<std::mutex> g(l.lock);
    l.fonts[h] = path;
    return ok(h);
}

// Freeing the default font also resets the default to 0, so the next MIDI stream does not get a
// handle that no longer exists.
bool midiFontFree(MidiFont font) {
    Layer& l = layer();
    std::lock_guard<std::mutex> g(l.lock);
    if (!l.fonts.erase(font)) return fail(kErrHandle, false);
    if (l.defaultFont == font) l.defaultFont = 0;
    return ok(true);
}

// Stream 0 sets the default font, and font 0 clears it; for a real stream, font 0 is refused. The
// path is copied under the lock because the channel is looked up after the lock is released.
// Non-MIDI streams fail the dynamic_cast and give kErrIllParam.
bool midiStreamSetFont(Handle stream, MidiFont font) {
    Layer& l = layer();
    std::string path;
    {
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.fonts.find(font);
        if (font != 0 && it == l.fonts.end()) return fail(kErrHandle, false);
        if (stream == 0) {
            l.defaultFont = font;
            return ok(true);
        }
        if (font == 0) return fail(kErrIllParam, false);
        path = it->second;
    }
    auto channel = channelOrFail(stream);
    if (!channel) return false;
    const bool done = channel->withSource([&](Source& s) {
        auto* midi = dynamic_cast<MidiSource*>(&s);
        return midi && midi->setFont(path);
    });
    return done ? ok(true) : fail(kErrIllParam, false);
}

}  // namespace audio
