// Vireon's audio layer: decoding sources, the output device, tempo streams, syncs, DSP hooks
// and encoders, behind one handle-and-error-code interface. No Qt here.
//
// Contract, shared by every function below:
//  - Handles are 32-bit; 0 means failure, and lastError() (per calling thread) tells why.
//  - Every stream carries 32-bit float samples. Byte positions and lengths count bytes of float
//    samples at the stream's own rate and channel count (4 bytes per sample per channel).
//  - A source stream only decodes (it is pulled through getData or by a tempo stream); an
//    output stream plays on the device. A tempo stream made with kFreeSource frees its source.
//  - Position and length of a tempo stream are in the SOURCE's bytes/time: the media position
//    of what is being heard now, not of what was decoded ahead into the playback buffer.
//  - Calls are made from one control thread; the layer's threads call back into the caller
//    only through syncs, DSPs and user-stream procedures (see the thread model below).
//
// Thread model: every thread that runs in or for the layer, what it may call, what it holds.
//  - Control thread (the UI thread): makes every call below, except where a role says
//    otherwise. It may hold locks of its own while calling: streamFree does not wait for a
//    procedure under way, so a procedure that takes such a lock cannot deadlock it. A call
//    that needs a stream's pipeline (a seek, a stop, tags, setting or removing a DSP, pulling
//    a decoding stream) waits at most for one refill step of the update thread, never for a
//    whole refill.
//  - Update thread (one, the layer's): every update period, or at once after a play or a
//    move, tops up each playing stream's buffer, one step of 1024 frames at a time: source,
//    tempo, rate, DSPs, volume, encoders. For a step it holds that stream's pipeline lock (a
//    tempo stream's, then its source's for each pull). User-stream and DSP procedures run
//    here, holding it: they must not call streamFree, channelSetPosition, channelStop or
//    channelRemoveDsp on their own stream, and may pull another decoding stream with
//    channelGetData. It also queues end syncs, and logs the underruns the device counted.
//    It never waits for another thread to end and never destroys a stream or an encoder.
//  - Device callback (SDL's audio thread), or the no-sound thread of device 0: mixes the
//    playback buffers and counts underruns. Real time: it takes no lock, allocates nothing
//    and calls nothing outside the layer.
//  - Sync dispatcher (one): calls sync procedures one at a time, in the order the events
//    happened, holding no lock of the layer. A procedure should only hand the event on (post
//    it to the UI); a slow one delays the syncs after it, never the sound.
//  - URL readers (one per URL stream): read and decode ahead into the stream's own buffer,
//    and queue the stream's meta and download syncs. They call nothing outside the layer.
//  - Encoder writers (one per encoder): encode what the update thread queued and write the
//    file; encodeStop waits for its file to be complete.
//  - Disposal thread (one): destroys streams and encoders, whichever thread lets go of one
//    last; URL readers and encoder writers are joined here, decoders and files closed here.
//    free() waits until it has destroyed everything.
//  - Workers (threads of the caller): may call connectUrl and lastError only, and may let go
//    of a connection anywhere.
// Locks, outermost first: a stream's pipeline (a tempo stream's before its source's; held for
// one refill step or one control call); then, each held briefly, the layer's tables, a
// stream's encoder list before the encoders' queues, the sync lists, the sync and disposal
// queues, a URL stream's buffer; the program log is the innermost (FFmpeg's log lines and the
// underrun count are written through its open file). Sync procedures run, and threads are
// joined, with none of these held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace audio {

using Handle = std::uint32_t;

// Error codes; the numbers are the ones user-visible texts are mapped from.
enum Error : int {
    kOk = 0,
    kErrMem = 1,        // out of memory
    kErrFileOpen = 2,   // the file or URL could not be opened / connected
    kErrDriver = 3,     // no usable output driver
    kErrHandle = 5,     // invalid handle
    kErrFormat = 6,     // unsupported sample format
    kErrPosition = 7,   // invalid position, or one a download has not reached yet
    kErrInit = 8,       // init() has not been called
    kErrStart = 9,      // the device could not be started
    kErrSsl = 10,       // SSL/HTTPS not supported
    kErrAlready = 14,   // already initialised
    kErrIllParam = 20,  // an illegal parameter
    kErrNo3D = 21,
    kErrDevice = 23,    // illegal device number
    kErrNoNet = 32,     // no internet connection
    kErrNotAvail = 37,  // not available (e.g. no length)
    kErrTimeout = 40,   // connection timed out
    kErrFileForm = 41,  // unsupported file format
    kErrCodec = 44,     // codec not available
    kErrEnded = 45,     // the channel has ended
    kErrBusy = 46,
    kErrProtocol = 48,  // unsupported protocol
    kErrDenied = 49,    // access denied (HTTP 4xx/5xx)
    kErrUnknown = -1,
};

// Error code of the last failed call made on this thread (kOk after a successful one).
int lastError();

// ---------------------------------------------------------------------------------------------
// Set-up

enum class Config {
    kBufferMs,        // playback buffer length, ms (100-5000, default 500)
    kUpdatePeriodMs,  // how often the update thread refills buffers, ms (5-500, default 100)
    kVolumeCurveLog,  // 1 = volume attributes follow a logarithmic curve
    kNetTimeoutMs,    // connect timeout for URLs, ms
    kNetBufferMs,     // network buffer, ms
    kNetPrebufferPct, // percent of the network buffer filled before a URL stream starts
    kMidiVoices,      // FluidSynth polyphony limit
};
void setConfig(Config option, int value);
int getConfig(Config option);
void setUserAgent(const std::string& agent);

enum DeviceFlags : std::uint32_t { kDeviceEnabled = 1, kDeviceDefault = 2 };
struct DeviceInfo {
    std::string name;  // as the output backend names it (UTF-8)
    std::uint32_t flags = 0;
};
// Device numbers: 0 = the no-sound device, 1..n = the backend's devices in its order.
// Returns false past the last device.
bool getDeviceInfo(int device, DeviceInfo& info);

// Opens the output on `device` (-1 = the default device, 0 = no sound) at `rate` Hz,
// 32-bit float stereo. Streams are made after init() (kErrInit before). Fails with kErrAlready when already open, kErrDevice for an unknown
// number, kErrDriver/kErrStart when the backend refuses.
bool init(int device, int rate);
// Closes the device and frees every stream. Safe to call when not initialised.
bool free();
int currentDevice();  // -1 before init

// ---------------------------------------------------------------------------------------------
// Streams

enum StreamFlags : std::uint32_t {
    kDecode = 0x200000,       // a source stream: never plays by itself
    kStatusTags = 0x800000,   // URL: deliver HTTP/ICY header tags
    kBlockStream = 0x100000,  // URL: stream block by block, no seeking
    kFreeSource = 0x10000,    // tempo stream: free the source with it
    kMidiSinc = 0x800000,     // MIDI: best interpolation
};

// A decoding source from a file (any format FFmpeg reads; MIDI goes through FluidSynth).
Handle streamCreateFile(const std::string& path, std::uint32_t flags);
// A decoding source from an http(s) URL, with ICY metadata.
Handle streamCreateUrl(const std::string& url, std::uint32_t flags);

// Connecting to a URL takes as long as the server makes it, so it can be done in two steps:
// connectUrl, on any thread, connects and probes without touching the layer's streams (null on
// failure, lastError() of that thread tells why); streamCreateUrl, on the control thread, makes
// the stream from the connection. While `cancel` (when given) is set, the connection attempt
// stops at once. A connection that is dropped instead is closed on the disposal thread (on the
// thread that lets go of it when the layer is not initialised).
namespace detail { class UrlSource; }
struct UrlConnectionClose {
    void operator()(detail::UrlSource* source) const;
};
using UrlConnection = std::unique_ptr<detail::UrlSource, UrlConnectionClose>;
UrlConnection connectUrl(const std::string& url, std::uint32_t flags, const std::atomic<bool>* cancel = nullptr);
Handle streamCreateUrl(UrlConnection connection);
// A MIDI source through FluidSynth with the default sound font (see midiFontInit).
Handle midiStreamCreateFile(const std::string& path, std::uint32_t flags);

using MidiFont = std::uint32_t;
MidiFont midiFontInit(const std::string& path);  // 0 on failure
bool midiFontFree(MidiFont font);
// Makes `font` the font of `stream` (0 = the default font of every later MIDI stream).
bool midiStreamSetFont(Handle stream, MidiFont font);

// A stream fed by a procedure: it is called on the layer's thread to fill `frames` frames of
// interleaved float; it returns how many frames it wrote, or -1 when the stream has ended.
using StreamProc = std::function<int(float* buffer, int frames)>;
Handle streamCreateUser(int rate, int channels, std::uint32_t flags, StreamProc proc);

// A tempo stream over a decoding source: tempo (percent), pitch (semitones) and rate
// (the tempo frequency attribute) applied by SoundTouch. The source must have been made with
// kDecode (else kErrIllParam).
Handle tempoCreate(Handle source, std::uint32_t flags);

// Frees the stream (and the source of a kFreeSource tempo stream) and ends its encoders. It
// does not wait for a stream or DSP procedure that is running at that moment (so a procedure
// that takes the caller's lock cannot deadlock it); no call of either starts after it returns,
// however many times the puller would have called within one step. The encoders complete
// their files on their writer threads; the stream is destroyed on the disposal thread.
bool streamFree(Handle stream);

// ---------------------------------------------------------------------------------------------
// Transport

enum class Active { kStopped = 0, kPlaying = 1, kStalled = 2, kPaused = 3 };

bool channelPlay(Handle stream, bool restart);
bool channelPause(Handle stream);
bool channelStop(Handle stream);
Active channelIsActive(Handle stream);

// setPosition: drop what is buffered. A playing stream always drops its buffered audio when
// moved, and a tempo stream always empties SoundTouch, so moves behave alike with or without.
// Moving a user stream only drops what is buffered and restarts its position count there.
constexpr std::uint32_t kPosFlush = 0x1000000;
// -1 when the stream has no fixed length (a live stream) or on error.
std::int64_t channelGetLength(Handle stream);
std::int64_t channelGetPosition(Handle stream);
bool channelSetPosition(Handle stream, std::int64_t bytes, std::uint32_t flags);
double channelBytes2Seconds(Handle stream, std::int64_t bytes);
std::int64_t channelSeconds2Bytes(Handle stream, double seconds);

// ---------------------------------------------------------------------------------------------
// Attributes and information

enum class Attrib {
    kFreq = 1,           // playback sample rate (a variable-ratio resampler)
    kVol = 2,            // 0..1 (or more)
    kBitrate = 12,       // read-only, kbps
    kBuffer = 13,        // playback buffer length in seconds (0 = none)
    kTempo = 0x10000,    // percent
    kTempoPitch = 0x10001,   // semitones
    kTempoFreq = 0x10002,    // Hz
    kTempoUseAAFilter = 0x10010,
    kTempoAAFilterLength = 0x10011,
    kTempoUseQuickAlgo = 0x10012,
    kTempoSequenceMs = 0x10013,
    kTempoSeekWindowMs = 0x10014,
    kTempoOverlapMs = 0x10015,
    kTempoPreventClick = 0x10016,
    kVbr = 0x100,        // read-only: 1 when the source has a variable bitrate
};
bool channelSetAttribute(Handle stream, Attrib attrib, float value);
bool channelGetAttribute(Handle stream, Attrib attrib, float& value);

enum class ChannelType { kUnknown, kFile, kUrl, kMidi, kUser, kTempo };
struct ChannelInfo {
    int freq = 0;
    int channels = 0;
    ChannelType type = ChannelType::kUnknown;
    std::string codec;     // FFmpeg's codec name ("flac", "mp3", ...) or "midi"
    std::string container; // FFmpeg's format name
};
bool channelGetInfo(Handle stream, ChannelInfo& info);

// Tag blocks by type. Raw blocks hold the bytes as found in the file; lists hold
// "key=value" entries with the key spelled as the format spells it.
enum class TagType {
    kId3,       // the 128-byte ID3v1 block at the end of a file (raw)
    kId3v2,     // the whole ID3v2 block at the start of a file, header included (raw)
    kOgg,       // Vorbis comments (list)
    kApe,       // APE tags (list)
    kMp4,       // MP4 atoms (list)
    kWma,       // ASF/WMA attributes (list)
    kRiffInfo,  // RIFF INFO chunk (list)
    kHttp,      // HTTP response headers of a URL stream (list, "Name: value")
    kIcy,       // ICY response headers (list, "icy-name:...")
    kMeta,      // the latest ICY stream metadata block ("StreamTitle='...';")
    kChapters,  // chapters the container declares (list, "start_seconds=title", seconds with
                // three decimals and a dot)
};
struct TagBlock {
    bool present = false;
    std::string raw;                  // for raw types
    std::vector<std::string> entries; // for list types
};
TagBlock channelGetTags(Handle stream, TagType type);

// Pulls up to `frames` frames of decoded float from a decoding stream; returns the frames
// written, 0 when nothing is available yet, -1 at the end (kErrEnded) or on error.
int channelGetData(Handle stream, float* buffer, int frames);

// ---------------------------------------------------------------------------------------------
// Syncs

enum SyncType : std::uint32_t {
    kSyncEnd = 2,
    kSyncMeta = 4,
    kSyncDownload = 7,
    kSyncOnce = 0x80000000,
};
using SyncProc = std::function<void(Handle sync, Handle channel)>;
// Called on the layer's thread: kSyncEnd when the stream has played to its end (what is
// heard, not what was decoded); kSyncMeta when an internet stream's title changes;
// kSyncDownload when a non-live URL has been read completely.
Handle channelSetSync(Handle stream, std::uint32_t type, SyncProc proc);
bool channelRemoveSync(Handle stream, Handle sync);

// ---------------------------------------------------------------------------------------------
// DSP: a procedure edits the stream's float buffer in place, on the layer's thread, before the
// data reaches the device. Higher priority runs first (equal priorities in the order set).
// On a playing stream the buffer is at the output rate given to init() (after the kFreq rate
// stage), with the stream's own channel count; the volume attribute applies after the DSPs.
// On a decoding stream DSPs run inside channelGetData, at the stream's rate.
// channelRemoveDsp waits for a refill step in progress, so the procedure is not running once
// it returns.

using DspProc = std::function<void(float* buffer, int frames, int channels)>;
Handle channelSetDsp(Handle stream, DspProc proc, int priority);
bool channelRemoveDsp(Handle stream, Handle dsp);

// ---------------------------------------------------------------------------------------------
// Encoders: receive what the stream plays (after every DSP and the volume attribute, or, with
// a tap priority, at that place of the DSP chain: after the DSPs of a higher priority, before
// those of a lower one and before the volume attribute), at the output rate with the stream's
// channel count, on a writer thread of their own. Only playing streams take encoders
// (kErrIllParam otherwise); an encoder ends with its stream and completes its file then.
// Float samples become 16-bit with clamping; MP3 above 48 kHz is resampled to 48 kHz.

enum class EncoderKind { kWav, kMp3, kOgg, kFlac };
struct EncoderOptions {
    EncoderKind kind = EncoderKind::kWav;
    int bitrateKbps = 192;   // MP3 (constant), OGG
    int quality = 5;         // OGG/FLAC quality or compression level
    int bitsPerSample = 16;  // WAV: 16, 24 or 32 (float)
    std::optional<int> tapPriority;
    // Called once, on the writer thread, when the file cannot be written any more (a full
    // disk); the file is then completed with what reached it.
    std::function<void()> onWriteFailed;
};
// Creates (or truncates) `path`.
Handle encodeStart(Handle stream, const std::string& path, const EncoderOptions& options);
// Writes to the open file `fd`, which the encoder takes over (closed also on failure).
Handle encodeStartFd(Handle stream, int fd, const EncoderOptions& options);
bool encodeStop(Handle encoder);
bool encodeIsActive(Handle encoder);

// ---------------------------------------------------------------------------------------------
// Format groups and whether this build decodes them (FFmpeg decoders/demuxers present,
// FluidSynth for "midi"). Groups: "flac", "opus", "wma", "wavpack", "ape", "alac", "midi",
// "cd", "dsd", "hls", "mix", "aac". "cd" is false: audio CDs would need libavdevice.
bool formatGroupAvailable(const std::string& group);

}  // namespace audio
