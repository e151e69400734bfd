/*
 * Collects what the engine knows about the current item into a TrackFacts value and hands it to
 * the track-info formatter for speech, the title and the Tag window. currentTrackFacts builds a
 * new value on each call, so every spoken or shown field reflects the streams at that moment.
 * currentTitle and announceTrack decide from the formatter's text whether a real title exists and
 * otherwise fall back to the queue entry's name.
 */
#include "shell/track_facts.h"

#include "engine/playback_engine.h"
#include "engine/tags/stream_tags.h"
#include "engine/transport.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "playlist/playlist.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"

namespace shell {
namespace {

// A zero handle or a failed info query yields no format; every format that is returned has 32 as
// its third field.
std::optional<trackinfo::StreamFormat> formatOf(audio::Handle stream) {
    audio::ChannelInfo info;
    if (stream == 0 || !audio::channelGetInfo(stream, info)) return std::nullopt;
    return trackinfo::StreamFormat {info.freq, info.channels, 32};
}

}  // namespace

trackinfo::TrackFacts currentTrackFacts() {
    const engine::PlaybackEngine& e = engine::engine();
    trackinfo::TrackFacts f;
    const audio::Handle tagStream = e.sourceStream != 0 ? e.sourceStream : (e.tagStream != 0 ? e.tagStream : e.outputStream);
    // hasStream depends only on the output stream, while tags may still be read from a source or
    // tag stream.
    f.hasStream = e.outputStream != 0;
    if (tagStream != 0) f.tags = tags::readTagSet(tagStream);
    if (const playlist::QueueEntry* item = playlist::queue().currentItem()) f.currentItem = item->location;
    f.output = formatOf(e.outputStream);
    f.tagStream = formatOf(e.tagStream);
    float kbps = 0;
    // The bitrate and the stream's own length are taken from the tag stream only; a length of 0 or
    // below leaves ownLength unset.
    if (e.tagStream != 0 && audio::channelGetAttribute(e.tagStream, audio::Attrib::kBitrate, kbps)) f.bitrateKbps = kbps;
    f.length = engine::currentLength();
    if (e.tagStream != 0) {
        const std::int64_t bytes = audio::channelGetLength(e.tagStream);
        if (bytes > 0) f.ownLength = audio::channelBytes2Seconds(e.tagStream, bytes);
    }
    return f;
}

TitleText currentTitle() {
    const std::string text = trackinfo::speakText(trackinfo::Info::kTitle, currentTrackFacts());
    // The formatter returns translated placeholder texts rather than an empty string, so matching
    // "No title" or "Nothing playing" also counts as missing.
    const bool missing = text.empty() || text == i18n::tr("No title") || text == i18n::tr("Nothing playing");
    return {text, missing};
}

void announceTrack() {
    const TitleText title = currentTitle();
    if (!title.missing) {
        speech::speak(title.text, true);
    } else if (const playlist::QueueEntry* item = playlist::queue().currentItem()) {
        // Without a usable title the entry's display name is spoken; with no current item nothing
        // is said.
        speech::speak(std::string(playlist::displayName(*item)), true);
    }
}

void speakTrackInfo(int command) {
    // A command that maps to no field speaks nothing.
    if (const auto info = trackinfo::infoForSpeakCommand(command))
        speech::speak(trackinfo::speakText(*info, currentTrackFacts()), true);
}

void showTrackInfo(int command) {
    const auto info = trackinfo::infoForViewCommand(command);
    if (!info) return;
    const trackinfo::TrackFacts facts = currentTrackFacts();
    if (const auto content = trackinfo::viewContent(*info, facts)) {
        showTagWindow(mainWindow(), qs(content->caption), qs(content->text));
        return;
    }
    // Nothing to read: the window opens all the same, under the field's caption, holding the
    // reader's text for that case ("Nothing playing"). The caption is the one any loaded item
    // gives the field.
    trackinfo::TrackFacts loaded;
    loaded.hasStream = true;
    loaded.currentItem = "-";
    const auto caption = trackinfo::viewContent(*info, loaded);
    // Only the caption comes from the loaded-item facts; the body text is speakText on the real,
    // empty facts.
    showTagWindow(mainWindow(), caption ? qs(caption->caption) : QString(), qs(trackinfo::speakText(*info, facts)));
}

}  // namespace shell
