/*
 * Carries out the transport commands on the shared backend and engine state, then has hooks
 * refresh the window title and status bar. Position reads and seeks go through positionedBackend,
 * so they return 0 or do nothing while the item cannot be positioned. Seeks pass through
 * moveWithinItem, which keeps a target at or past the end from running the item's end and records
 * parkedAtEnd. Volume and mute changes go through applyVolume.
 */
#include "engine/transport.h"

#include "effects/dsp_chain.h"
#include "engine/media_open.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/seek_units.h"
#include "engine/tags/chapter_navigation.h"
#include "engine/time_text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "storage/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

using i18n::tr;

// Play, pause and stop change what both the title and the status bar show, so they refresh both.
// Seeks and volume changes refresh only the status bar.
void refreshBoth() {
    hooks().refreshWindowTitle();
    hooks().refreshStatusBar();
}

// The item's player when positions can be read and set now, else nullptr.
PlaybackBackend* positionedBackend() {
    PlaybackBackend& b = backend();
    return b.positioned() ? &b : nullptr;
}

// Moves to `t` within the item. A target at or past the end stops there, paused: reaching the
// end through a seek must not run the end of the item, which would start the next one.
SeekOutcome moveWithinItem(PlaybackBackend& b, double t) {
    const double length = b.length();
    // If the length is unknown or the target is before the end, this is an ordinary clamped seek.
    // Example: with length 300, a target of -20 seeks to 0.
    if (length <= 0 || t < length) {
        const SeekOutcome outcome = b.seek(std::min(length, std::max(0.0, t)));
        if (outcome == SeekOutcome::kDone) engine().parkedAtEnd = false;
        return outcome;
    }
    // Pausing first keeps playback from running into the end. If the seek is refused, a playing
    // item is resumed so the key leaves it as it was. Example: with length 300, a target of 320
    // pauses, seeks to 300 and sets parkedAtEnd.
    const bool wasPlaying = b.playing();
    if (wasPlaying) b.pause();
    const SeekOutcome outcome = b.seek(length);
    if (outcome == SeekOutcome::kDone) engine().parkedAtEnd = true;
    else if (wasPlaying) b.play();
    return outcome;
}

// A seek the item refused is said, so that a key that did nothing is never silent. A place
// the download has not reached yet is told apart from a stream that cannot seek at all.
void moveOrSay(PlaybackBackend& b, double t) {
    const SeekOutcome outcome = moveWithinItem(b, t);
    if (outcome == SeekOutcome::kDone) return;
    speech::speak(tr(outcome == SeekOutcome::kNotReachedYet ? "Not downloaded that far yet" : "Cannot seek in this stream"), true);
}

void followChapterJump(PlaybackBackend& b, const tags::ChapterJump& jump) {
    using Kind = tags::ChapterJump::Kind;
    // kStart rewinds silently, while kBeginning rewinds and says "Beginning". The seek outcomes
    // are not checked here.
    switch (jump.kind) {
    case Kind::kNone: return;
    case Kind::kChapter:
        b.seek(jump.seconds);
        speech::speak(tags::chapterAnnouncement(engine().chapters, jump.index, tr("Chapter ")), true);
        return;
    case Kind::kStart: b.seek(0); return;
    case Kind::kBeginning:
        b.seek(0);
        speech::speak(tr("Beginning"), true);
        return;
    }
}

void applyVolume() {
    PlaybackEngine& e = engine();
    const float volume = storage::settings().playback.volume;
    // The effects chain is told before the backend. Both get the stored volume plus the mute flag,
    // so muting leaves the saved volume as it was.
    effects::volumeStateChanged(volume, e.muted);
    backend().setVolume(volume, e.muted);
}

void speakTime(double seconds) { speech::speak(formatDuration(seconds), true); }

}  // namespace

double currentPosition() {
    const PlaybackBackend* b = positionedBackend();
    return b ? b->position() : 0.0;
}

double currentLength() {
    const PlaybackBackend* b = positionedBackend();
    return b ? b->length() : 0.0;
}

bool isPlaying() { return backend().playing(); }

bool isPaused() {
    const PlaybackEngine& e = engine();
    // This needs an output stream, so a stopped or never-started item is not paused.
    return e.outputStream != 0 && audio::channelIsActive(e.outputStream) == audio::Active::kPaused;
}

float effectiveVolume() { return engine().muted ? 0.0f : storage::settings().playback.volume; }

void playCommand() {
    PlaybackBackend& b = backend();
    if (b.loaded()) {
        // If the item is already playing and positioned, it restarts from 0. A paused or stopped
        // item resumes where it is.
        if (b.playing() && b.positioned()) b.seek(0);
        engine().parkedAtEnd = false;
        b.play();
    }
    refreshBoth();
}

void pauseCommand() {
    PlaybackEngine& e = engine();
    PlaybackBackend& b = backend();
    if (!b.loaded()) return;
    if (e.isLive) {
        speech::speak(tr("Cannot pause live stream"), true);
        return;
    }
    // A failed pause returns early only when dropIfLost reports the stream gone. Otherwise the
    // rewind and refresh still run.
    if (!b.pause() && b.dropIfLost()) return;
    const int rewindMs = storage::settings().playback.rewindOnPauseMs;
    // Example: with rewindOnPauseMs 2000, a pause at 10.5 s seeks to 8.5 s, and a pause at 1.0 s
    // clamps to 0. This is skipped while an item is opening or being played.
    if (rewindMs > 0 && !e.playItemBusy && !e.opening && b.positioned()) {
        const double length = b.length();
        if (length > 0) b.seek(std::min(length, std::max(0.0, b.position() - rewindMs / 1000.0)));
    }
    refreshBoth();
}

void playPauseCommand() {
    PlaybackBackend& b = backend();
    if (!b.loaded()) {
        playCommand();
        return;
    }
    if (b.playing()) {
        // A live stream cannot pause, so toggling it stops it, which releases the stream.
        if (engine().isLive) stopPlayback();
        else pauseCommand();
        return;
    }
    engine().parkedAtEnd = false;
    b.play();
    refreshBoth();
}

void stopPlayback() {
    PlaybackBackend& b = backend();
    // A finite item is stopped and rewound so the next play starts from 0.
    if (engine().isLive) {
        releaseCurrentStream();
    } else if (b.loaded()) {
        b.stop();
        if (b.positioned()) b.seek(0);
    }
    refreshBoth();
}

void seekBy(double delta) {
    const PlaybackEngine& e = engine();
    PlaybackBackend& b = backend();
    // Example: at 100 s, a delta of -150 targets -50, which moveWithinItem clamps to 0.
    if (!b.loaded() || e.playItemBusy || e.opening) return;
    if (b.dropIfLost()) return;
    if (!b.positioned() || b.length() <= 0) return;
    moveOrSay(b, b.position() + delta);
    hooks().refreshStatusBar();
}

void seekTo(double t) {
    PlaybackBackend* b = positionedBackend();
    if (!b) return;
    if (b->length() > 0) moveOrSay(*b, t);
    else b->seek(0);
    hooks().refreshStatusBar();
}

void nextChapter() {
    PlaybackBackend* b = positionedBackend();
    if (!b || engine().chapters.empty()) return;
    followChapterJump(*b, tags::nextChapter(engine().chapters, b->position()));
}

void previousChapter() {
    PlaybackBackend* b = positionedBackend();
    if (!b || engine().chapters.empty()) return;
    followChapterJump(*b, tags::previousChapter(engine().chapters, b->position()));
}

void jumpToTimeText(const std::string& text) {
    const auto t = parseTimeText(text);
    if (t && *t >= 0) seekTo(*t);
}

void setVolume(float v) {
    auto& s = storage::settings();
    float& volume = s.playback.volume;
    // The range is 0 to 1, or 0 to 4 with amplification. Example: 1.05 without amplification
    // stores 1.0 and says "Volume 100%".
    volume = std::clamp(v, 0.0f, s.playback.allowAmplify ? 4.0f : 1.0f);
    applyVolume();
    if (s.speech.volume) {
        char text[64];
        std::snprintf(text, sizeof text, tr("Volume %d%%").c_str(), static_cast<int>(std::lround(volume * 100)));
        speech::speak(text, true);
    }
    hooks().refreshStatusBar();
}

void setVolumeSilently(float v) {
    // Unlike setVolume, this stores `v` without clamping.
    storage::settings().playback.volume = v;
    applyVolume();
    hooks().refreshStatusBar();
}

void volumeUp() {
    const auto& p = storage::settings().playback;
    // setVolume clamps, so a step past either limit stops at that limit.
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
    hooks().refreshStatusBar();
}

void setMuted(bool muted) {
    engine().muted = muted;
    applyVolume();
    hooks().refreshStatusBar();
}

void cycleRepeat() {
    int& mode = storage::settings().playback.repeatMode;
    // The mode cycles 0, 1, 2, 0. kTexts is indexed by the new mode, so its order must match the
    // mode values.
    mode = (mode + 1) % 3;
    static const char* const kTexts[] = {"Repeat off", "Repeat track", "Repeat all"};
    speech::speak(tr(kTexts[mode]), true);
    hooks().saveSettings();
}

void toggleShuffle() {
    bool& shuffle = storage::settings().playback.shuffle;
    shuffle = !shuffle;
    speech::speak(tr(shuffle ? "Shuffle on" : "Shuffle off"), true);
    hooks().setShuffleCheck(shuffle);
    hooks().saveSettings();
}

void speakSeekUnit() { speech::speak(tr(seekUnit(storage::settings().movement.currentSeek).label), true); }

void speakElapsed() {
    if (const PlaybackBackend* b = positionedBackend()) speakTime(b->position());
}

void speakRemaining() {
    // The result is clamped at 0 so that a position past the reported length never speaks a
    // negative time.
    if (const PlaybackBackend* b = positionedBackend()) speakTime(std::max(0.0, b->length() - b->position()));
}

void speakTotal() {
    if (const PlaybackBackend* b = positionedBackend()) speakTime(b->length());
}

}  // namespace engine
