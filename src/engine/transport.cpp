#include "engine/transport.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/time_text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "playlist/navigation.h"
#include "playlist/playlist.h"
#include "playlist/tags/chapter_navigation.h"
#include "storage/settings.h"
#include "tempo/tempo_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {
namespace {

using i18n::tr;

constexpr double kRestartThresholdSeconds = 3.0;

void refreshBoth() {
    callHook(hooks().refreshWindowTitle);
    callHook(hooks().refreshStatusBar);
}

tempo::TempoProcessor* activeProcessor() {
    if (engine().outputStream == 0) return nullptr;
    tempo::TempoProcessor* p = tempo::currentTempoProcessor();
    return p->hasStream() ? p : nullptr;
}

// A handle the audio layer no longer knows: forget it so the next play reopens the item.
bool dropDeadOutput() {
    PlaybackEngine& e = engine();
    if (audio::channelIsActive(e.outputStream) != audio::Active::kStopped || audio::lastError() != audio::kErrHandle)
        return false;
    e.outputStream = 0;
    e.sourceStream = 0;
    return true;
}

// Moves to `t` within the item; kOk, or the audio layer's reason when the stream cannot go
// there. A target at or past the end stops there, paused: reaching the end through a seek must
// not run the end of the item, which would start the next one.
int moveWithinItem(tempo::TempoProcessor* p, double t) {
    const double length = p->getLength();
    if (length <= 0 || t < length) return p->setPosition(std::min(length, std::max(0.0, t))) ? audio::kOk : audio::lastError();
    const audio::Handle output = engine().outputStream;
    const bool wasPlaying = isPlaying();
    if (wasPlaying) audio::channelPause(output);
    if (p->setPosition(length)) return audio::kOk;
    const int why = audio::lastError();
    if (wasPlaying) audio::channelPlay(output, false);
    return why;
}

// A seek the stream refused is said, so that a key that did nothing is never silent. A place
// the download has not reached yet is told apart from a stream that cannot seek at all.
void moveOrSay(tempo::TempoProcessor* p, double t) {
    const int why = moveWithinItem(p, t);
    if (why == audio::kOk) return;
    speech::speak(tr(why == audio::kErrPosition ? "Not downloaded that far yet" : "Cannot seek in this stream"), true);
}

void followChapterJump(tempo::TempoProcessor* p, const tags::ChapterJump& jump) {
    using Kind = tags::ChapterJump::Kind;
    switch (jump.kind) {
    case Kind::kNone: return;
    case Kind::kChapter:
        p->setPosition(jump.seconds);
        speech::speak(tags::chapterAnnouncement(engine().chapters, jump.index, tr("Chapter ")), true);
        return;
    case Kind::kStart: p->setPosition(0); return;
    case Kind::kBeginning:
        p->setPosition(0);
        speech::speak(tr("Beginning"), true);
        return;
    }
}

void applyVolume() {
    PlaybackEngine& e = engine();
    const float volume = storage::settings().playback.volume;
    callHook(hooks().volumeChanged, volume, e.muted);
    if (storage::settings().advanced.legacyVolume && e.outputStream != 0)
        audio::channelSetAttribute(e.outputStream, audio::Attrib::kVol, e.muted ? 0.0f : volume * volume);
}

void speakTime(double seconds) { speech::speak(formatDuration(seconds), true); }

}  // namespace

double currentPosition() {
    tempo::TempoProcessor* p = activeProcessor();
    return p ? p->getPosition() : 0.0;
}

double currentLength() {
    tempo::TempoProcessor* p = activeProcessor();
    return p ? p->getLength() : 0.0;
}

bool isPlaying() {
    const PlaybackEngine& e = engine();
    return e.outputStream != 0 && audio::channelIsActive(e.outputStream) == audio::Active::kPlaying;
}

float effectiveVolume() { return engine().muted ? 0.0f : storage::settings().playback.volume; }

void playCommand() {
    PlaybackEngine& e = engine();
    playlist::Playlist& q = playlist::queue();
    if (e.outputStream != 0) {
        if (isPlaying()) {
            if (tempo::TempoProcessor* p = activeProcessor()) p->setPosition(0);
        }
        audio::channelPlay(e.outputStream, false);
    } else if (!q.validIndex(q.currentIndex)) {
        if (!q.empty()) playItem(0, true);
    } else {
        openMedia(playlist::openLocation(q.items[q.currentIndex], std::time(nullptr)));
    }
    refreshBoth();
}

void pauseCommand() {
    PlaybackEngine& e = engine();
    if (e.outputStream == 0) return;
    if (e.isLive) {
        speech::speak(tr("Cannot pause live stream"), true);
        return;
    }
    if (!audio::channelPause(e.outputStream) && dropDeadOutput()) return;
    const int rewindMs = storage::settings().playback.rewindOnPauseMs;
    if (rewindMs > 0 && !e.playItemBusy && !e.opening) {
        if (tempo::TempoProcessor* p = activeProcessor()) {
            const double length = p->getLength();
            if (length > 0) p->setPosition(std::min(length, std::max(0.0, p->getPosition() - rewindMs / 1000.0)));
        }
    }
    refreshBoth();
}

void playPauseCommand() {
    PlaybackEngine& e = engine();
    if (e.outputStream == 0) {
        playCommand();
        return;
    }
    if (isPlaying()) {
        if (e.isLive) stopPlayback();
        else pauseCommand();
        return;
    }
    audio::channelPlay(e.outputStream, false);
    refreshBoth();
}

void stopPlayback() {
    PlaybackEngine& e = engine();
    if (e.isLive) {
        releaseCurrentStream();
    } else if (e.outputStream != 0) {
        audio::channelStop(e.outputStream);
        if (tempo::TempoProcessor* p = activeProcessor()) p->setPosition(0);
    }
    refreshBoth();
}

void previousItem() {
    PlaybackEngine& e = engine();
    playlist::Playlist& q = playlist::queue();
    if (q.empty() || e.playItemBusy) return;
    if (tempo::TempoProcessor* p = activeProcessor(); p && p->getPosition() > kRestartThresholdSeconds) {
        p->setPosition(0);
        callHook(hooks().refreshStatusBar);
        return;
    }
    playItem(playlist::choosePrevious(q.count(), q.currentIndex), true);
}

void nextItem(bool startPlaying) {
    const auto& p = storage::settings().playback;
    const playlist::Playlist& q = playlist::queue();
    if (engine().playItemBusy) return;
    const playlist::NextChoice choice =
        playlist::chooseNext(q.count(), q.currentIndex, static_cast<playlist::RepeatMode>(p.repeatMode), p.shuffle);
    if (choice.action == playlist::NextChoice::Action::kPlay) playItem(choice.index, startPlaying);
    else if (choice.action == playlist::NextChoice::Action::kStop) stopPlayback();
}

SeekAvailability seekAvailability() {
    const auto& m = storage::settings().movement;
    SeekAvailability a;
    for (int r = 0; r < 12; ++r) a.enabled[r] = m.seekUnit(r);
    a.chapterSeekEnabled = m.chapterSeek;
    a.playlistCount = playlist::queue().count();
    a.hasChapters = !engine().chapters.empty();
    return a;
}

namespace {

void seekByUnit(int sign) {
    const int unit = storage::settings().movement.currentSeek;
    if (unit == kChapterUnit) {
        if (engine().chapters.empty()) return;
        sign < 0 ? previousChapter() : nextChapter();
        return;
    }
    if (isTrackUnit(unit)) {
        if (playlist::queue().count() >= 2) {
            seekByTracks(sign * seekUnit(unit).amount);
            return;
        }
        const int row = firstEnabledTimeUnit(seekAvailability().enabled);
        if (row >= 0) seekBy(sign * seekUnit(row).amount);
        return;
    }
    seekBy(sign * (unit >= 0 && unit < 12 ? seekUnit(unit).amount : 5));
}

}  // namespace

void seekBackward() { seekByUnit(-1); }
void seekForward() { seekByUnit(+1); }

void seekBy(double delta) {
    PlaybackEngine& e = engine();
    if (e.outputStream == 0 || e.playItemBusy || e.opening) return;
    if (dropDeadOutput()) return;
    tempo::TempoProcessor* p = activeProcessor();
    if (!p || p->getLength() <= 0) return;
    moveOrSay(p, p->getPosition() + delta);
    callHook(hooks().refreshStatusBar);
}

void seekTo(double t) {
    tempo::TempoProcessor* p = activeProcessor();
    if (!p) return;
    if (p->getLength() > 0) moveOrSay(p, t);
    else p->setPosition(0);
    callHook(hooks().refreshStatusBar);
}

void seekByTracks(int n) {
    const playlist::Playlist& q = playlist::queue();
    if (engine().playItemBusy) return;
    const int target = playlist::chooseByTracks(q.count(), q.currentIndex, n);
    if (target >= 0) playItem(target, true);
}

void nextChapter() {
    tempo::TempoProcessor* p = activeProcessor();
    if (!p || engine().chapters.empty()) return;
    followChapterJump(p, tags::nextChapter(engine().chapters, p->getPosition()));
}

void previousChapter() {
    tempo::TempoProcessor* p = activeProcessor();
    if (!p || engine().chapters.empty()) return;
    followChapterJump(p, tags::previousChapter(engine().chapters, p->getPosition()));
}

void jumpToTimeText(const std::string& text) {
    const auto t = parseTimeText(text);
    if (t && *t >= 0) seekTo(*t);
}

void setVolume(float v) {
    auto& s = storage::settings();
    float& volume = s.playback.volume;
    volume = std::clamp(v, 0.0f, s.playback.allowAmplify ? 4.0f : 1.0f);
    applyVolume();
    if (s.speech.volume) {
        char text[64];
        std::snprintf(text, sizeof text, tr("Volume %d%%").c_str(), static_cast<int>(std::lround(volume * 100)));
        speech::speak(text, true);
    }
    callHook(hooks().refreshStatusBar);
}

void volumeUp() {
    const auto& p = storage::settings().playback;
    setVolume(p.volume + p.volumeStep);
}

void volumeDown() {
    const auto& p = storage::settings().playback;
    setVolume(p.volume - p.volumeStep);
}

void toggleMute() {
    PlaybackEngine& e = engine();
    e.muted = !e.muted;
    applyVolume();
    speech::speak(tr(e.muted ? "Muted" : "Unmuted"), true);
    callHook(hooks().refreshStatusBar);
}

void cycleRepeat() {
    int& mode = storage::settings().playback.repeatMode;
    mode = (mode + 1) % 3;
    static const char* const kTexts[] = {"Repeat off", "Repeat track", "Repeat all"};
    speech::speak(tr(kTexts[mode]), true);
    callHook(hooks().saveSettings);
}

void toggleShuffle() {
    bool& shuffle = storage::settings().playback.shuffle;
    shuffle = !shuffle;
    speech::speak(tr(shuffle ? "Shuffle on" : "Shuffle off"), true);
    callHook(hooks().setShuffleCheck, shuffle);
    callHook(hooks().saveSettings);
}

void cycleSeekUnit(int dir) {
    int& current = storage::settings().movement.currentSeek;
    current = engine::cycleSeekUnit(current, dir, seekAvailability());
    speakSeekUnit();
}

void speakSeekUnit() { speech::speak(tr(seekUnit(storage::settings().movement.currentSeek).label), true); }

void speakElapsed() {
    if (tempo::TempoProcessor* p = activeProcessor()) speakTime(p->getPosition());
}

void speakRemaining() {
    if (tempo::TempoProcessor* p = activeProcessor()) speakTime(std::max(0.0, p->getLength() - p->getPosition()));
}

void speakTotal() {
    if (tempo::TempoProcessor* p = activeProcessor()) speakTime(p->getLength());
}

}  // namespace engine
