// Recording through the real program: R while a chirp plays with echo on and tempo +50, the
// file compared with what the disk device received; the volume and mute leave the file's
// level alone; the encoders' real refusals fall back to WAV; a full disk ends the recording
// with a file that still decodes.
#include "app_session.h"

#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "recording/recorder.h"
#include "storage/settings.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace apptest {
namespace {

// Environment variable holding the child's output folder; the child test skips unless it is set,
// and FullDiskEndsTheRecording passes it in through runTestAsUnprivileged.
constexpr const char* kChildResult = "VIREON_TEST_RECORDING_RESULT";

// Opens at the end to learn the size, then reads whole floats; a missing file gives an empty
// vector, and trailing bytes short of a float are ignored (10 bytes give 2 floats).
std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<float> out(in ? static_cast<std::size_t>(in.tellg()) / sizeof(float) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    return out;
}

// The recording decoded by the ffmpeg tool to interleaved float stereo at 44.1 kHz.
std::vector<float> decode(const std::string& file, const std::string& scratch) {
    // A failed conversion gives an empty vector, which the callers' size checks then reject.
    if (!testsupport::ffmpeg({"-i", file, "-f", "f32le", "-ac", "2", "-ar", "44100", scratch})) return {};
    return readFloats(scratch);
}

// The frame of `device` where `recorded` starts: the best normalised correlation of the
// recording's first 2048 left-channel samples.
long align(const std::vector<float>& device, const std::vector<float>& recorded, float gain) {
    constexpr std::size_t kWindow = 2048;
    const std::size_t deviceFrames = device.size() / 2;
    std::size_t start = 0;  // skip the recording's silent lead-in, if any
    while (start * 2 < recorded.size() && std::fabs(recorded[start * 2]) < 0.01f) ++start;
    // Not enough recording after the lead-in, or a device stream shorter than one window, gives
    // -1, which the test's ASSERT_GE rejects.
    if ((start + kWindow) * 2 > recorded.size() || deviceFrames < kWindow) return -1;
    double best = -2;
    long bestAt = -1;
    // Slides the window over every device frame, comparing left channels only (the even indices of
    // the interleaved data); the gain undoes the device's volume scaling.
    for (std::size_t at = 0; at + kWindow <= deviceFrames; ++at) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            const double x = recorded[(start + i) * 2], y = device[(at + i) * 2] * gain;
            xy += x * y, xx += x * x, yy += y * y;
        }
        // Normalised correlation in -1..1; an all-silent window scores 0, and starting best at -2
        // makes sure the first window is always taken.
        const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        // The match is shifted back by the skipped lead-in, so the result is the device frame that
        // lines up with recorded frame 0; it may be negative.
        if (c > best) best = c, bestAt = static_cast<long>(at) - static_cast<long>(start);
    }
    return bestAt;
}

// Result of compare; maxDifference starts at 1 so an empty Comparison fails the lossless check.
struct Comparison {
    double maxDifference = 1;
    double correlation = 0;
    std::size_t frames = 0;
};

// Pairs each recorded sample with the device sample 2*at further on; with at = -3 the first 6
// recorded samples have no partner and are skipped, and the loop stops where the device stream
// ends.
Comparison compare(const std::vector<float>& device, const std::vector<float>& recorded, long at, float gain) {
    Comparison c;
    double xy = 0, xx = 0, yy = 0;
    c.maxDifference = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const long d = at * 2 + static_cast<long>(i);
        if (d < 0) continue;
        if (static_cast<std::size_t>(d) >= device.size()) break;
        const double x = recorded[i], y = device[static_cast<std::size_t>(d)] * gain;
        c.maxDifference = std::max(c.maxDifference, std::fabs(x - y));
        xy += x * y, xx += x * x, yy += y * y;
        ++c.frames;
    }
    // Overlapping samples are counted, and each stereo frame holds two of them.
    c.frames /= 2;
    c.correlation = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    return c;
}

// Root mean square over all interleaved samples of both channels; an empty vector gives 0.
double rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return v.empty() ? 0 : std::sqrt(sum / v.size());
}

class AppRecording : public AppSession {
protected:
    // A rising stereo chirp (left and right a little apart), 4 s at 0.4.
    std::string makeChirp(const std::string& name, int channels = 2) {
        // Frequency 200+800t, so the left channel rises from 200 Hz to 3400 Hz over the 4 s, and
        // the right runs 50 Hz above it.
        const std::string path = dir.file(name);
        const std::string expr = channels == 2 ? "0.4*sin(2*PI*(200+400*t)*t)|0.4*sin(2*PI*(250+400*t)*t)"
                                               : "0.4*sin(2*PI*(200+400*t)*t)";
        // ffmpeg's -ac gives the single expression the requested channel count when more than one
        // channel is asked for.
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "aevalsrc='" + expr + "':s=44100:d=4", "-ac",
                                         std::to_string(channels), path}));
        return path;
    }

    // Each run starts as a first start: no settings, queue or recordings of the run before;
    // the generated sources stay.
    void freshUserFolder() {
        // Only top-level .wav files are kept; the recordings folder is removed whole, WAV takes
        // included, since a directory's name has no .wav extension.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() != ".wav") fs::remove_all(e.path());
    }

    std::vector<std::string> recordings() const {
        std::vector<std::string> out;
        if (!fs::exists(dir.file("recordings"))) return out;
        // Sorted so the order does not depend on how the directory is listed.
        for (const auto& e : fs::directory_iterator(dir.file("recordings"))) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Starts the program on `media`, records from about 0.3 s into it until it ends, then stops.
    void recordWhilePlaying(const std::string& media, const std::function<void()>& beforeRecording = {}) {
        ASSERT_TRUE(start({media}));
        // Waiting past 0.3 s of playback makes sure the program plays before R is pressed; 15 s
        // covers a slow start.
        ASSERT_TRUE(waitUntil([] { return engine::isPlaying() && engine::currentPosition() > 0.3; }, 15));
        // The hook runs before R, so a mute covers the whole recording.
        if (beforeRecording) beforeRecording();
        press(Qt::Key_R);
        ASSERT_TRUE(waitForSaid("Recording started"));
        EXPECT_TRUE(recording::isRecording());
        EXPECT_TRUE(waitUntil([&] { return statusShows("REC"); })) << "REC in the status bar";
        // At tempo +50 the 4 s chirp ends after about 2.7 s; 20 s leaves room for a slow run.
        ASSERT_TRUE(waitUntil([] { return !engine::isPlaying(); }, 20));
        press(Qt::Key_R);
        ASSERT_TRUE(waitForSaid("Recording stopped"));
        EXPECT_FALSE(recording::isRecording());
        EXPECT_TRUE(waitUntil([&] { return !statusShows("REC"); }));
    }

    bool statusShows(const QString& word) const {
        for (const QLabel* label : window->statusBar()->findChildren<QLabel*>())
            if (label->text().split(' ').contains(word) || label->text().contains(" " + word)) return true;
        return false;
    }
};

TEST_F(AppRecording, TheFileHoldsWhatReachesTheVolumeStage) {
    // format is the Recording Format setting with the extension it gives (0 WAV, 1 MP3, 2 OGG, 3
    // FLAC); lossless picks the per-sample check instead of the correlation check.
    struct Case {
        const char* what;
        int format;
        const char* extension;
        float volume;  // the Volume setting, 0..1
        bool mute;
        bool lossless;
    };
    // The order matters: the first WAV case at full volume sets fullLevel, which the muted case
    // compares against later.
    const Case cases[] = {
        {"WAV", 0, ".wav", 1.0f, false, true},
        {"FLAC", 3, ".flac", 1.0f, false, true},
        {"MP3", 1, ".mp3", 1.0f, false, false},
        {"OGG", 2, ".ogg", 1.0f, false, false},
        {"WAV at volume 50 %", 0, ".wav", 0.5f, false, true},
        {"WAV muted", 0, ".wav", 1.0f, true, true},
    };
    const std::string chirp = makeChirp("chirp.wav");
    double fullLevel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshUserFolder();
        // Volume is written as a percentage (0.5 becomes 50); echo and tempo are on so that the
        // file must carry their effect exactly as the device does.
        writeSettings("[Playback]\nTempo=50\nVolume=" + std::to_string(int(c.volume * 100)) +
                      "\n[DSPEffects]\nEcho=1\n[DSPParams]\nEchoDelay=120\nEchoFeedback=30\nEchoMix=40\n"
                      "[Recording]\nFormat=" +
                      std::to_string(c.format) + "\n");
        // Makes the program read the settings file just written.
        storage::resetSettingsForTests();
        recordWhilePlaying(chirp, [&] {
            if (c.mute) engine::toggleMute();
        });
        quit();

        const auto files = recordings();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(fs::path(files[0]).extension().string(), c.extension);
        const std::vector<float> recorded = decode(files[0], dir.file("decoded.f32"));
        fs::remove(dir.file("decoded.f32"));
        ASSERT_GT(recorded.size(), 44100u * 2) << "at least a second was recorded";
        // The stream the disk device received during this run, as interleaved float stereo.
        const std::vector<float> device = readFloats(dir.file("out.raw"));

        if (c.mute) {
            float peak = 0;
            // The first second (44100 frames, two samples each) is skipped, because sound reached
            // the device before the mute.
            for (std::size_t i = 44100 * 2; i < device.size(); ++i) peak = std::max(peak, std::fabs(device[i]));
            EXPECT_LT(peak, 1e-4) << "the device hears nothing once muted";
            // The recording is taken ahead of mute, so its level must be within 10 % of the
            // unmuted WAV's.
            EXPECT_NEAR(rms(recorded), fullLevel, fullLevel * 0.1) << "the file is as loud as unmuted";
            continue;
        }
        // The volume stage scales by the square of the volume: undo it to compare.
        const float gain = 1.0f / (c.volume * c.volume);
        // With volume 0.5 the gain is 4, so the device's quieter samples are scaled back to the
        // file's level.
        const long at = align(device, recorded, gain);
        ASSERT_GE(at, 0);
        const Comparison cmp = compare(device, recorded, at, gain);
        // More than one second of recording must overlap the device stream.
        EXPECT_GT(cmp.frames, 44100u);
        if (c.lossless) {
            // One 16-bit quantisation step, 1/32768, plus a little for float rounding.
            EXPECT_LE(cmp.maxDifference, 1.0 / 32768 + 1e-6) << "within one 16-bit step";
        } else {
            // Lossy encoders change single samples, so only the shape is compared.
            EXPECT_GE(cmp.correlation, 0.95);
        }
        if (c.format == 0 && c.volume == 1.0f) fullLevel = rms(recorded);
    }
}

// LAME takes at most two channels and Vorbis no 320 kbps for one: each says so, then records
// the same name as WAV.
TEST_F(AppRecording, RefusedEncodersFallBackToWav) {
    struct Case {
        const char* what;
        int channels;
        int format;
        const char* warning;
    };
    // The exact texts of the warning boxes, including the line break.
    const Case cases[] = {
        {"MP3 of six channels", 6, 1, "MP3 encoding failed.\nFalling back to WAV format."},
        {"OGG at 320 kbps of one channel", 1, 2, "OGG encoding failed.\nFalling back to WAV format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshUserFolder();
        // Each case must see only its own boxes.
        messageBoxes.clear();
        // A name per channel count keeps the sources apart; being .wav, they survive
        // freshUserFolder.
        const std::string media = makeChirp("source" + std::to_string(c.channels) + ".wav", c.channels);
        // Template=take names the file; its extension follows the format actually used.
        writeSettings("[Recording]\nFormat=" + std::to_string(c.format) + "\nBitrate=320\nTemplate=take\n");
        storage::resetSettingsForTests();
        // Every message box is logged and escaped, so the warning does not stop the recording.
        closeEveryMessageBox();
        recordWhilePlaying(media);
        quit();
        EXPECT_EQ(messageBoxes, std::vector<std::string>{c.warning});
        const auto files = recordings();
        ASSERT_EQ(files.size(), 1u) << "no empty file of the refused format is left";
        EXPECT_EQ(fs::path(files[0]).filename().string(), "take.wav");
        const std::vector<float> recorded = decode(files[0], dir.file("decoded.f32"));
        EXPECT_GT(rms(recorded), 0.1);
    }
}

TEST_F(AppRecording, NothingLoadedOrNoFolderLeavesTheFlagClear) {
    // No media, so R has nothing to record.
    ASSERT_TRUE(start({}));
    press(Qt::Key_R);
    ASSERT_TRUE(waitForSaid("Nothing to record"));
    EXPECT_FALSE(recording::isRecording());
    quit();

    const std::string media = makeChirp("chirp.wav");
    // Two missing folder levels, and MP3 format, so a fallback warning would show up if a failure
    // to make the file went through the encoder fallback.
    writeSettings("[Recording]\nPath=" + dir.file("missing/deeper") + "\nFormat=1\n");
    storage::resetSettingsForTests();
    closeEveryMessageBox();
    ASSERT_TRUE(start({media}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }, 15));
    press(Qt::Key_R);
    ASSERT_TRUE(waitUntil([&] { return !messageBoxes.empty(); }));
    // One box: no fallback warning for a file that cannot be made.
    EXPECT_EQ(messageBoxes, std::vector<std::string>{"Failed to start recording (error 2)"});
    EXPECT_FALSE(recording::isRecording());
    // Starting a recording does not create the missing folders.
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

// Run in a child process: files may grow to 300 KB there, so the WAV recording fills its
// "disk" after about a second and a half.
TEST_F(AppRecording, ChildRecordsUntilTheDiskIsFull) {
    const char* result = std::getenv(kChildResult);
    // Skipped when run on its own; only the parent test runs it, with the variable set.
    if (!result) GTEST_SKIP() << "run by FullDiskEndsTheRecording";
    const std::string chirp = makeChirp("chirp.wav");
    // The disk audio device writes to /dev/null rather than a file, so only the recording grows
    // toward the limit.
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process, so the recorder sees the full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit of 307,200 bytes; 16-bit stereo at 44.1 kHz would take 176,400 bytes a
    // second, filling it in under two seconds.
    const rlimit limit {300 * 1024, 300 * 1024};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // No Format is written, so the default is used; the file ends up as full.wav.
    writeSettings("[Recording]\nPath=" + std::string(result) + "\nTemplate=full\n");
    ASSERT_TRUE(start({chirp}));
    ASSERT_TRUE(waitUntil([] { return engine::isPlaying(); }, 15));
    press(Qt::Key_R);
    ASSERT_TRUE(waitForSaid("Recording started"));
    // Stopped by the write error, not by a key press; 15 s allows for a slow run.
    ASSERT_TRUE(waitForSaid("Recording stopped", 15)) << "the full disk ended the recording";
    EXPECT_FALSE(recording::isRecording());
    EXPECT_TRUE(engine::isPlaying()) << "playback goes on";
}

TEST_F(AppRecording, FullDiskEndsTheRecording) {
    const std::string out = dir.file("out");
    fs::create_directory(out);
    // Opened to all users so the child, running as nobody, can reach and write the out folder.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(out, fs::perms::all);
    const int status = runTestAsUnprivileged("AppRecording.ChildRecordsUntilTheDiskIsFull",
                                             {std::string(kChildResult) + "=" + out});
    // 0 means the child's test passed; -1 or 126/127 mean it could not be started or timed out.
    EXPECT_EQ(status, 0) << "the child's own output above tells what failed";
    ASSERT_TRUE(fs::exists(out + "/full.wav"));
    // The limit held: the file never grew past 300 KB.
    EXPECT_LE(fs::file_size(out + "/full.wav"), 300u * 1024);
    const std::vector<float> recorded = decode(out + "/full.wav", dir.file("decoded.f32"));
    // Over one second of stereo decodes, so the header still matches the data that fit.
    EXPECT_GT(recorded.size(), 44100u * 2) << "decodable up to the last frame that fit";
    EXPECT_GT(rms(recorded), 0.1);
}

}  // namespace
}  // namespace apptest
