/*
 * Records the engine's output stream, one recording at a time, with all state in a single static
 * State. start picks the folder and file name, creates the file without overwriting and attaches
 * an encoder, retrying as WAV when the chosen encoder refuses the stream. Each start bumps a
 * generation number that the write-failure callback carries back in a main-window message, so
 * onWriteFailed stops only the recording that failed.
 */
#include "recording/recorder.h"

#include "audio/audio.h"
#include "effects/dsp_chain.h"
#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "recording/recording_file.h"
#include "recording/recording_name.h"
#include "storage/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace recording {
namespace {

struct State {
    bool recording = false;
    audio::Handle encoder = 0;
    std::intptr_t generation = 0;  // which recording a writer's failure message is about
};

State& state() {
    static State s;
    return s;
}

// Indexed by the settings format 1 to 3; entry 0 is never read, because WAV gets no fallback.
const char* const kFallbackTexts[] = {nullptr, "MP3 encoding failed.\nFalling back to WAV format.",
                                      "OGG encoding failed.\nFalling back to WAV format.",
                                      "FLAC encoding failed.\nFalling back to WAV format."};

// Maps the stored format number to an encoder; any number other than 1, 2 or 3 records WAV.
audio::EncoderKind kindOf(int format) {
    switch (format) {
        case 1: return audio::EncoderKind::kMp3;
        case 2: return audio::EncoderKind::kOgg;
        case 3: return audio::EncoderKind::kFlac;
        default: return audio::EncoderKind::kWav;
    }
}

// Prefers the folder from the settings, then the music folder, then the current directory when
// neither is known.
std::string recordingFolder() {
    const std::string& chosen = storage::settings().recording.path;
    if (!chosen.empty()) return chosen;
    const std::string music = paths::musicDir();
    return music.empty() ? "." : music;
}

void refreshStatus() { engine::hooks().refreshStatusBar(); }

// Makes the file and starts the encoder on it; 0 on failure, with the made file removed again.
// `error` is the audio layer's code of the failure (kErrFileOpen when no file could be made).
audio::Handle startEncoder(const std::string& folder, const std::string& fileName, audio::EncoderKind kind,
                           bool& fileMade, int& error) {
    const CreatedFile file = createRecordingFile(folder, fileName);
    // fileMade lets start tell a file that could not be made apart from an encoder that refused
    // the stream.
    fileMade = file.fd >= 0;
    if (!fileMade) {
        logger::log("REC", "Cannot create a file in " + folder + ": " + std::strerror(file.error));
        error = audio::kErrFileOpen;
        return 0;
    }
    audio::EncoderOptions options;
    options.kind = kind;
    options.bitrateKbps = storage::settings().recording.bitrate;
    options.tapPriority = effects::kVolumeStagePriority + 1;
    // The callback captures the generation of this start, so a late failure from an older writer
    // is ignored by onWriteFailed; it only posts a message and stops nothing itself.
    options.onWriteFailed = [generation = state().generation] {
        ui::postToMainWindow(ui::kMsgRecordingFailed, generation, 0);
    };
    const audio::Handle encoder = audio::encodeStartFd(engine::engine().outputStream, file.fd, options);
    if (encoder == 0) {
        error = audio::lastError();
        ::unlink(file.path.c_str());
        return 0;
    }
    logger::log("REC", "Recording to " + file.path);
    return encoder;
}

// The translated pattern must take exactly one int conversion; snprintf cuts any result longer
// than 511 bytes.
std::string withNumber(const std::string& pattern, int number) {
    char text[512];
    std::snprintf(text, sizeof text, pattern.c_str(), number);
    return text;
}

void start() {
    State& s = state();
    const audio::Handle output = engine::engine().outputStream;
    if (output == 0) {
        speech::speak(i18n::tr("Nothing to record"));
        return;
    }
    const std::string folder = recordingFolder();
    // One level, as a folder picked in the options is; an existing folder is fine.
    ::mkdir(folder.c_str(), 0755);
    audio::ChannelInfo info;
    if (!audio::channelGetInfo(output, info)) {
        speech::speak(i18n::tr("Cannot get stream info"));
        return;
    }
    const auto& settings = storage::settings().recording;
    const int format = settings.format >= 0 && settings.format <= 3 ? settings.format : 0;
    const std::string name = recordingFileName(settings.templateText, format, std::time(nullptr));
    // Bumped before the encoder starts so that its callback captures this recording's number; the
    // WAV retry reuses the same number.
    ++s.generation;
    bool fileMade = false;
    int error = audio::kOk;
    audio::Handle encoder = startEncoder(folder, name, kindOf(format), fileMade, error);
    // An encoder that refuses the stream (LAME and more than two channels, Vorbis and a
    // bitrate too high for one channel) falls back to WAV; a file that cannot be made does not.
    if (encoder == 0 && fileMade && format != 0) {
        ui::messageBox(i18n::tr(kFallbackTexts[format]), ui::Icon::kWarning);
        // The fallback keeps the name and swaps the extension, so "show.mp3" becomes "show.wav";
        // the file is created anew, so a taken name still gets a numbered variant.
        const std::string wavName = name.substr(0, name.rfind('.')) + formatExtension(0);
        encoder = startEncoder(folder, wavName, audio::EncoderKind::kWav, fileMade, error);
    }
    if (encoder == 0) {
        ui::messageBox(withNumber(i18n::tr("Failed to start recording (error %d)"), error), ui::Icon::kError);
        return;
    }
    s.encoder = encoder;
    s.recording = true;
    speech::speak(i18n::tr("Recording started"));
    refreshStatus();
}

void stop() {
    State& s = state();
    // Clears the flag and speaks even when no encoder is set; callers reach stop only while the
    // flag is set.
    if (s.encoder != 0) audio::encodeStop(s.encoder);
    s.encoder = 0;
    s.recording = false;
    speech::speak(i18n::tr("Recording stopped"));
    refreshStatus();
}

}  // namespace

bool isRecording() { return state().recording; }

void toggleRecording() {
    if (state().recording) stop();
    else start();
}

void stopRecording() {
    if (state().recording) stop();
}

void onWriteFailed(std::intptr_t generation) {
    // A message about an earlier generation, or one arriving after a manual stop, does nothing.
    if (state().recording && generation == state().generation) stop();
}

}  // namespace recording
