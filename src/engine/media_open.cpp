/*
 * Opens files and URLs into the engine's source and output streams and tears them down again. Each
 * open tears down the previous item first. It then creates a decode-only source and wraps it in an
 * output stream made by a tempo processor: files use the configured algorithm with a SoundTouch
 * fallback, and URLs always use SoundTouch. Rate, the effect chain and the audio backend are
 * applied, then playback starts and chapters load. A failed open frees what it made, shows a
 * message unless told to stay quiet, and ends in notOpened. Sync callbacks only post messages to
 * the main window.
 */
#include "engine/media_open.h"

#include "effects/dsp_chain.h"
#include "engine/audio_backend.h"
#include "engine/playback_engine.h"
#include "engine/tags/chapters.h"
#include "engine/tags/stream_tags.h"
#include "engine/tags/tag_lookup.h"
#include "platform/localization.h"
#include "platform/path_text.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "storage/database.h"
#include "storage/settings.h"
#include "tempo/signalsmith_processor.h"
#include "tempo/soundtouch_processor.h"
#include "tempo/speedy_processor.h"

#include <array>
#include <atomic>
#include <memory>

namespace engine {
namespace {

using i18n::tr;

// Compared with the lower-cased extension, dot included.
constexpr std::array<const char*, 15> kVideoExtensions = {
    ".mkv", ".avi", ".mov", ".webm", ".flv", ".ts", ".m2ts", ".vob",
    ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};

// Only with sinc interpolation enabled does a MIDI file go through the MIDI call; otherwise it
// opens like any other file.
bool isMidiPath(const std::string& path) {
    const std::string ext = pathtext::asciiLower(pathtext::fileExtension(path));
    return ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi";
}

// The tear-down every open starts with: end sync, effect chain, output, then source.
void tearDown(PlaybackEngine& e) {
    if (e.mode == kModeVideo) hooks().closeVideo();
    audioBackend().watchEnd(nullptr);
    // The effect chain is removed while the output handle is still valid.
    if (e.outputStream != 0) {
        effects::removeEffectChain(e.outputStream);
        audio::channelStop(e.outputStream);
    }
    if (e.tagStream != 0) {
        // The syncs are removed from the tag stream before the processor is released, because that
        // release may free the stream they sit on.
        if (e.metaSync != 0) audio::channelRemoveSync(e.tagStream, e.metaSync);
        if (e.downloadSync != 0) audio::channelRemoveSync(e.tagStream, e.downloadSync);
    }
    e.metaSync = 0;
    e.downloadSync = 0;
    // Freeing through the processor frees the output (and with SoundTouch its source).
    tempo::releaseTempoProcessor();
    e.outputStream = 0;
    // With SoundTouch sourceStream is 0, since the processor owns the source, so the source is not
    // freed a second time here.
    if (e.sourceStream != 0) audio::streamFree(e.sourceStream);
    e.sourceStream = 0;
    e.tagStream = 0;
    e.chapters.clear();
}

void readChapters(PlaybackEngine& e) { e.chapters = tags::chaptersFromTags(tags::readTagSet(e.tagStream)); }

// The chapters of what was just opened: a supplied list, else those of the stream.
void loadChapters(PlaybackEngine& e) {
    if (e.chaptersSupplied) {
        // A supplied list is used once; clearing the flag makes the next open read the stream's
        // own chapters.
        e.chaptersSupplied = false;
        e.chapters = std::move(e.suppliedChapters);
        e.suppliedChapters.clear();
        return;
    }
    readChapters(e);
}

std::string streamTitleOf(audio::Handle stream) { return tags::streamTitle(tags::readTagSet(stream)); }

void applyRate(PlaybackEngine& e, float rate) {
    // The rate scales the source frequency: 1.5 on a 44100 Hz source sets 66150. A rate of 1
    // leaves the attribute alone.
    if (rate != 1.0f) audio::channelSetAttribute(e.outputStream, audio::Attrib::kFreq, rate * e.sourceRate);
}

void readSourceInfo(PlaybackEngine& e, audio::Handle source) {
    audio::ChannelInfo info;
    // Falls back to 44100 when the info query fails or reports 0 Hz. The bitrate is truncated to
    // an integer and is 0 when unknown.
    e.sourceRate = audio::channelGetInfo(source, info) && info.freq > 0 ? float(info.freq) : 44100.0f;
    e.tagStream = source;
    float kbps = 0;
    e.bitrate = audio::channelGetAttribute(source, audio::Attrib::kBitrate, kbps) ? int(kbps) : 0;
}

// The options of each algorithm, taken by the processor when it creates its stream.
void configureTempoKinds() {
    const auto& s = storage::settings();
    const auto& st = s.soundTouch;
    tempo::setSoundTouchOptions({st.antiAliasFilter, st.aaFilterLength, st.quickAlgorithm, st.sequenceMs,
                                 st.seekWindowMs, st.overlapMs, st.preventClick});
    tempo::setSpeedyOptions({s.speedy.nonlinearSpeedup});
    tempo::setSignalsmithOptions({s.signalsmith.preset, s.signalsmith.tonalityLimit});
}

// Makes the output stream with the algorithm `kind`; 0 on failure.
audio::Handle createTempoStream(int kind, audio::Handle source, float rate) {
    const auto& p = storage::settings().playback;
    // The old processor is released before another is selected. Options are pushed before
    // createStream, because the processor reads them when it creates the stream.
    tempo::releaseTempoProcessor();
    tempo::selectTempoAlgorithm(kind);
    configureTempoKinds();
    tempo::TempoProcessor* proc = tempo::currentTempoProcessor();
    proc->setTempo(p.tempo);
    proc->setPitch(p.pitch);
    return proc->createStream(source, rate);
}

void finishOpen(PlaybackEngine& e) {
    e.mode = kModeAudio;
    e.videoActive = false;
    e.opening = false;
    hooks().refreshWindowTitle();
    hooks().refreshStatusBar();
}

std::string shortenedUrl(const std::string& url) {
    // A 150-character URL becomes its first 100 characters plus "...", 103 in all.
    return url.size() > 100 ? url.substr(0, 100) + "..." : url;
}

}  // namespace

bool isVideoPlayerExtension(const std::string& path) {
    const std::string ext = pathtext::asciiLower(pathtext::fileExtension(path));
    for (const char* v : kVideoExtensions)
        if (ext == v) return true;
    return false;
}

std::string fileErrorReason(int code) {
    switch (code) {
    case audio::kErrMem: return tr("Out of memory.");
    case audio::kErrFileOpen: return tr("Could not open the file.");
    case audio::kErrFormat: return tr("Unsupported sample format.");
    case audio::kErrNo3D: return tr("3D sound is not available.");
    case audio::kErrFileForm: return tr("Unsupported file format.");
    case audio::kErrCodec: return tr("Required codec is not available.");
    // Codes without a specific text share one generic reason.
    default: return tr("Unknown error.");
    }
}

std::string urlErrorReason(int code) {
    switch (code) {
    case audio::kErrFileOpen: return tr("Could not connect to URL.");
    case audio::kErrFormat: return tr("Unsupported sample format.");
    case audio::kErrSsl: return tr("SSL/HTTPS not supported.");
    case audio::kErrNoNet: return tr("No internet connection.");
    case audio::kErrTimeout: return tr("Connection timed out.");
    case audio::kErrFileForm: return tr("Unsupported stream format. Check bass_aac.dll is in lib folder.");
    case audio::kErrCodec: return tr("Required codec is not available.");
    default: return tr("Could not open stream.");
    }
}

std::string cannotPlayFileText(const std::string& path, int code) {
    return tr("Cannot play file:") + "\n" + std::string(pathtext::fileName(path)) + "\n\n" + fileErrorReason(code);
}

std::string cannotPlayUrlText(const std::string& url, int code) {
    return tr("Cannot play URL:") + "\n" + shortenedUrl(url) + "\n\n" + tr("Error: ") + urlErrorReason(code) +
           " (" + tr("code ") + std::to_string(code) + ")";
}

void releaseCurrentStream() {
    PlaybackEngine& e = engine();
    tearDown(e);
    // The live flag and the bitrate are cleared here because tearDown leaves them set.
    e.isLive = false;
    e.bitrate = 0;
}

namespace {

// The refresh every failed or cancelled open ends with: what was loaded before is gone, and the
// caption and the status bar must not go on showing it.
OpenResult notOpened(PlaybackEngine& e, OpenResult result) {
    e.opening = false;
    e.connecting.clear();
    hooks().refreshWindowTitle();
    hooks().refreshStatusBar();
    return result;
}

}  // namespace

OpenResult openMedia(const std::string& path, bool quietFailures) {
    PlaybackEngine& e = engine();
    // The branches are checked in order: URLs, paths the video hook plays, then other video
    // extensions, which get a warning because no player handles them.
    if (pathtext::isUrl(path)) return openUrl(path, false);
    if (hooks().playsVideo(path))
        return hooks().openVideo(path) ? OpenResult::kOpened : OpenResult::kFailed;
    if (isVideoPlayerExtension(path)) {
        std::string text = tr("Cannot play video file:") + "\n" + std::string(pathtext::fileName(path)) + "\n\n" +
                           tr("The video playback engine could not be loaded. Please reinstall Vireon.");
        const std::string detail = hooks().videoLoadError();
        if (!detail.empty()) text += "\n\n(Technical detail: " + detail + ")";
        ui::messageBox(text, ui::Icon::kWarning);
        return OpenResult::kFailed;
    }
    const auto& s = storage::settings();
    e.opening = true;
    e.isLive = false;
    // The old item is torn down before the new source exists, so a failed open leaves nothing
    // loaded.
    tearDown(e);

    audio::Handle source = 0;
    if (isMidiPath(path) && s.midi.sincInterp) {
        source = audio::midiStreamCreateFile(path, audio::kDecode | audio::kMidiSinc);
        if (source != 0 && e.soundFont != 0) audio::midiStreamSetFont(source, e.soundFont);
    } else {
        source = audio::streamCreateFile(path, audio::kDecode);
    }
    if (source == 0) {
        // The error code is taken at once, before any later call can replace it.
        const int code = audio::lastError();
        e.opening = false;
        if (!quietFailures) ui::messageBox(cannotPlayFileText(path, code), ui::Icon::kError);
        return notOpened(e, OpenResult::kFailed);
    }
    readSourceInfo(e, source);

    const int algorithm = s.advanced.tempoAlgorithm;
    e.outputStream = createTempoStream(algorithm, source, e.sourceRate);
    // A failed non-SoundTouch stream is retried once with SoundTouch on the same source.
    if (e.outputStream == 0 && algorithm != tempo::kSoundTouch)
        e.outputStream = createTempoStream(tempo::kSoundTouch, source, e.sourceRate);
    if (e.outputStream == 0) {
        tempo::releaseTempoProcessor();
        audio::streamFree(source);
        e.tagStream = 0;
        e.opening = false;
        if (!quietFailures) ui::messageBox(tr("Failed to create tempo stream."), ui::Icon::kError);
        return notOpened(e, OpenResult::kFailed);
    }
    tempo::TempoProcessor* proc = tempo::currentTempoProcessor();
    // With SoundTouch the processor owns the source, so the engine keeps no separate source handle
    // to free.
    e.sourceStream = proc->kind() == tempo::kSoundTouch ? 0 : source;
    applyRate(e, s.playback.rate);
    effects::applyEffectChain(e.outputStream);
    attachBackend(audioBackend());

    const double resume = hooks().getResumePosition(path);
    // The resume position is applied before play starts, so playback begins there.
    if (resume > 0) proc->setPosition(resume);
    audio::channelPlay(e.outputStream, false);
    loadChapters(e);
    finishOpen(e);
    return OpenResult::kOpened;
}

// `url` is a copy: the wait below runs the event loop, which may change the queue it came from.
OpenResult openUrl(std::string url, bool quiet) {
    PlaybackEngine& e = engine();
    // The scheme check ignores case; any other scheme is refused before anything is torn down.
    if (!pathtext::startsWithNoCase(url, "http://") && !pathtext::startsWithNoCase(url, "https://")) {
        ui::messageBox(tr("Only http:// and https:// URLs are supported."), ui::Icon::kWarning);
        return OpenResult::kFailed;
    }
    if (hooks().playsVideo(url))
        return hooks().openVideo(url) ? OpenResult::kOpened : OpenResult::kFailed;
    e.opening = true;
    tearDown(e);

    // Connecting can take as long as the server makes it: it runs off the UI thread, touching
    // nothing of the audio layer's streams. When the user cancels, the worker is told to stop
    // and whatever it still connects is dropped where it is, never handed back.
    struct Attempt {
        audio::UrlConnection connection;
        int code = audio::kOk;
        std::atomic<bool> cancel {false};
    };
    auto attempt = std::make_shared<Attempt>();
    // The worker holds its own shared pointer and its own copy of the URL, so it stays valid when
    // a cancelled open returns while it still runs.
    auto work = [attempt, url] {
        constexpr std::uint32_t flags = audio::kStatusTags | audio::kDecode;
        attempt->connection = audio::connectUrl(url, flags, &attempt->cancel);
        // A second try with kBlockStream runs only if the first failed and no cancel was asked.
        if (!attempt->connection && !attempt->cancel)
            attempt->connection = audio::connectUrl(url, flags | audio::kBlockStream, &attempt->cancel);
        attempt->code = audio::lastError();
    };
    e.connecting = url;
    hooks().refreshWindowTitle();
    hooks().refreshStatusBar();
    bool finished = true;
    // Without waitForWork the connection runs inline and cannot be cancelled.
    if (hooks().waitForWork) {
        finished = hooks().waitForWork(work, [attempt] { attempt->cancel = true; }, tr("Connecting"));
    } else {
        work();
    }
    e.connecting.clear();
    // A cancelled attempt keeps its connection inside the shared Attempt, which is dropped with
    // the worker's copy.
    if (!finished) return notOpened(e, OpenResult::kCancelled);
    const bool connected = attempt->connection != nullptr;
    const audio::Handle source = connected ? audio::streamCreateUrl(std::move(attempt->connection)) : 0;
    if (source == 0) {
        // The code comes from stream creation when a connection was made, else from the code the
        // worker recorded.
        const int code = connected ? audio::lastError() : attempt->code;
        e.opening = false;
        if (!quiet) ui::messageBox(cannotPlayUrlText(url, code), ui::Icon::kError);
        return notOpened(e, OpenResult::kFailed);
    }
    readSourceInfo(e, source);
    e.metaSync = audio::channelSetSync(source, audio::kSyncMeta, [](audio::Handle, audio::Handle) {
        ui::postToMainWindow(ui::kMsgStreamMeta, 0, 0);
    });

    const auto& p = storage::settings().playback;
    tempo::releaseTempoProcessor();
    tempo::selectTempoAlgorithm(tempo::kSoundTouch);
    configureTempoKinds();
    tempo::TempoProcessor* proc = tempo::currentTempoProcessor();
    const std::int64_t length = audio::channelGetLength(source);
    // A length of 0 or less counts as live. A live stream keeps its default tempo and rate, while
    // pitch still applies.
    e.isLive = length <= 0;
    if (!e.isLive) proc->setTempo(p.tempo);
    proc->setPitch(p.pitch);
    // While creating, the source's syncs stay with the source; SoundTouch takes ownership.
    e.sourceStream = source;
    e.outputStream = proc->createStream(source, e.sourceRate);
    if (e.outputStream == 0) {
        audio::channelRemoveSync(source, e.metaSync);
        e.metaSync = 0;
        tempo::releaseTempoProcessor();
        audio::streamFree(source);
        // The source is freed here and its handle cleared.
        e.sourceStream = 0;
        e.tagStream = 0;
        e.opening = false;
        if (!quiet) ui::messageBox(tr("Failed to create tempo stream for URL."), ui::Icon::kError);
        return notOpened(e, OpenResult::kFailed);
    }
    // The output stream succeeded, so the source handle is dropped from the engine; the processor
    // now frees it.
    e.sourceStream = 0;
    if (!e.isLive) applyRate(e, p.rate);
    audio::channelSetAttribute(e.outputStream, audio::Attrib::kBuffer, 1.0f);
    effects::applyEffectChain(e.outputStream);
    attachBackend(audioBackend());
    // Chapters and the one-shot download sync are set up only for streams with a known length.
    if (!e.isLive) {
        loadChapters(e);
        e.downloadSync = audio::channelSetSync(e.tagStream, audio::kSyncDownload | audio::kSyncOnce,
                                               [](audio::Handle, audio::Handle) {
                                                   ui::postToMainWindow(ui::kMsgDownloadDoneReload, 0, 0);
                                               });
    }
    audio::channelPlay(e.outputStream, false);
    finishOpen(e);
    // The title on air when the stream was tuned in came with the opening, before the metadata
    // sync existed, so no message 1027 reports it: keep it in the song history here.
    const std::string title = streamTitleOf(e.tagStream);
    if (!title.empty()) db::AddSongTitle(title);
    return OpenResult::kOpened;
}

void onStreamEnded() {
    // Parked at the end by a seek and not played on since: the end belongs to the playing
    // before the seek. Playing on from the end clears the mark and ends the item then.
    if (engine().parkedAtEnd && !backend().playing()) return;
    const auto& p = storage::settings().playback;
    // With auto-advance off and repeat mode 0, the flag is 1, so the next item loads paused; any
    // other combination sends 0.
    const std::intptr_t loadPaused = (!p.autoAdvance && p.repeatMode == 0) ? 1 : 0;
    ui::postToMainWindow(ui::kMsgCommand, 204, loadPaused);
}

void onStreamMetadata() {
    PlaybackEngine& e = engine();
    // The title is read from the tag stream, or from the output when no tag stream is set.
    const audio::Handle stream = e.tagStream != 0 ? e.tagStream : e.outputStream;
    const std::string title = stream != 0 ? streamTitleOf(stream) : std::string();
    if (!title.empty()) {
        db::AddSongTitle(title);
        if (storage::settings().speech.trackChange) speech::speak(title, true);
    }
    hooks().refreshWindowTitle();
}

void setChapters(std::vector<tags::Chapter> chapters) {
    PlaybackEngine& e = engine();
    // An empty list leaves the flag false, so the next open reads the stream's own chapters.
    e.chaptersSupplied = !chapters.empty();
    e.suppliedChapters = std::move(chapters);
}

void onDownloadDone() {
    PlaybackEngine& e = engine();
    // Chapters are read again only when none are known yet, so a supplied list or one read earlier
    // is kept.
    if (e.chapters.empty() && e.tagStream != 0) readChapters(e);
}

}  // namespace engine
