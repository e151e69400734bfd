/*
 * Decodes one audio stream of a file or URL through FFmpeg into interleaved float frames. open()
 * builds the demuxer and decoder, picks the best audio stream and discards the rest. read() serves
 * frames from pending_ and, when it runs dry, calls decodeMore(), which pulls packets, feeds the
 * decoder and passes each decoded frame through takeFrame() and convert(). seek() jumps back by a
 * codec-specific preroll, flushes the decoder and resampler, and sets discardUntil_ so that
 * takeFrame() drops audio before the target. The decoding state (pending_, draining_, ended_,
 * position_, discardUntil_) is shared by these methods and reset together by seek().
 */
#include "audio/ffmpeg_decoder.h"

#include "audio/audio.h"
#include "audio/config.h"
#include "audio/ffmpeg_errors.h"
#include "audio/ffmpeg_log.h"
#include "audio/net_deadline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace audio::detail {
namespace {

// A run of undecodable packets this long ends the stream instead of spinning on garbage.
constexpr int kMaxConsecutiveDecodeErrors = 200;

// One second in microseconds, the unit of max_analyze_duration: the most a network stream is
// analysed when its header left its parameters unknown.
constexpr std::int64_t kNetAnalyzeMicros = 1000000;

// True when any stream is audio with a known codec, a positive rate and a positive channel count,
// which is enough for stream selection and decoder setup without reading packets.
bool streamParametersKnown(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id != AV_CODEC_ID_NONE && p->sample_rate > 0 &&
            p->ch_layout.nb_channels > 0)
            return true;
    }
    return false;
}

// Anything containing "://" is passed to FFmpeg unchanged; everything else gets the "file:" prefix
// in open().
bool isUrl(const std::string& s) { return s.find("://") != std::string::npos; }

// The highest rate the layer decodes at. Tempo streams (SoundTouch) take no more; sources above
// it (DSD, which decodes to 352.8 kHz and up, and 384 kHz PCM) are halved until they fit, which
// keeps whole-number ratios and everything audible.
constexpr int kMaxDecodeRate = 192000;

// Halves with rounding up until the rate is at most kMaxDecodeRate. 384000 becomes 192000, 352800
// becomes 176400, and 2822400 goes to 1411200, 705600, 352800, then 176400. Rates at or below
// 192000 come back unchanged.
int decodeRateFor(int sourceRate) {
    int rate = sourceRate;
    while (rate > kMaxDecodeRate) rate = (rate + 1) / 2;
    return rate;
}

// The caller frees the returned dictionary, as open() does right after avformat_open_input.
AVDictionary* openOptions(const DecoderOptions& options) {
    if (options.network) return networkOptions(options.timeoutMs);
    // A media file may name other resources (playlists, concat lists): keep them local.
    AVDictionary* dict = nullptr;
    av_dict_set(&dict, "protocol_whitelist", "file,crypto,data", 0);
    return dict;
}

}  // namespace

// FFmpeg takes these time-outs in microseconds, so the milliseconds are scaled by 1000 in 64-bit
// arithmetic: 5000 ms gives "5000000". With icy set to 1, the server is asked for in-stream
// metadata. The whitelist limits the stream, and anything it refers to, to HTTP(S) and its
// transports.
AVDictionary* networkOptions(int timeoutMs) {
    AVDictionary* dict = nullptr;
    const std::string micros = std::to_string(static_cast<long long>(timeoutMs) * 1000);
    av_dict_set(&dict, "timeout", micros.c_str(), 0);
    av_dict_set(&dict, "rw_timeout", micros.c_str(), 0);
    av_dict_set(&dict, "user_agent", userAgent().c_str(), 0);
    av_dict_set(&dict, "icy", "1", 0);
    av_dict_set(&dict, "protocol_whitelist", "http,https,tcp,tls,crypto,httpproxy", 0);
    return dict;
}

// Every failure returns null with `error` set. The half-built decoder is then released by its
// destructor, which frees whatever was allocated so far.
std::unique_ptr<FfmpegDecoder> FfmpegDecoder::open(const std::string& location,
                                                   const DecoderOptions& options, int& error) {
    routeFfmpegLog();
    std::unique_ptr<FfmpegDecoder> d(new FfmpegDecoder);
    d->format_ = avformat_alloc_context();
    if (!d->format_) return error = kErrMem, nullptr;
    // With a deadline, blocking FFmpeg calls poll NetDeadline::interrupt so they can give up
    // early, and probing reads at most 256 KiB.
    if (options.deadline) {
        d->format_->interrupt_callback.callback = &NetDeadline::interrupt;
        d->format_->interrupt_callback.opaque = options.deadline;
        d->format_->probesize = 256 * 1024;
    }
    // Local paths go through the file protocol explicitly, so a name with a colon is never
    // taken for a protocol.
    const std::string target = (options.network || isUrl(location)) ? location : "file:" + location;
    // A caller-supplied I/O context is read instead of FFmpeg opening the target itself.
    if (options.io) d->format_->pb = options.io;
    AVDictionary* dict = openOptions(options);
    // avformat_open_input takes the options it recognizes out of dict and leaves the rest, so dict
    // is freed on both outcomes.
    int r = avformat_open_input(&d->format_, target.c_str(), nullptr, &dict);
    av_dict_free(&dict);
    // Lets each failure below tell whether our own deadline ran out or the error is a real one.
    auto expired = [&] { return options.deadline && options.deadline->expired(); };
    if (r < 0) {
        d->format_ = nullptr;  // freed by avformat_open_input on failure
        error = openErrorCode(r, options.network, expired());
        return nullptr;
    }
    // A network stream whose header already told what it holds is not probed further: on a
    // radio stream that would wait for seconds of audio the server sends in real time.
    if (!options.network || !streamParametersKnown(d->format_)) {
        if (options.network) d->format_->max_analyze_duration = kNetAnalyzeMicros;
        r = avformat_find_stream_info(d->format_, nullptr);
        // A failed stream-info pass is only fatal when the deadline ran out. Otherwise whatever
        // was found is kept, and stream selection below decides.
        if (r < 0 && expired()) return error = kErrTimeout, nullptr;
    }

    const AVCodec* codec = nullptr;
    // Also returns the decoder for the chosen stream; codec stays null when FFmpeg has none for
    // it.
    const int index = av_find_best_stream(d->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0) {
        // A missing decoder gives kErrCodec. Otherwise an expired deadline gives kErrTimeout, and
        // anything else (no audio stream at all) gives kErrFileForm.
        error = index == AVERROR_DECODER_NOT_FOUND ? kErrCodec
                : expired()                        ? kErrTimeout
                                                   : kErrFileForm;
        return nullptr;
    }
    d->stream_ = d->format_->streams[index];
    const AVCodecParameters* par = d->stream_->codecpar;
    // Without a rate or channel count, frames cannot be produced. The file is blamed when a
    // decoder exists, and the codec when none does.
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) {
        error = codec ? kErrFileForm : kErrCodec;
        return nullptr;
    }
    if (!codec) return error = kErrCodec, nullptr;
    // Lets the demuxer drop the other streams' packets; decodeMore still checks the stream index
    // of each packet.
    for (unsigned i = 0; i < d->format_->nb_streams; ++i)
        if (static_cast<int>(i) != index) d->format_->streams[i]->discard = AVDISCARD_ALL;

    d->codec_ = avcodec_alloc_context3(codec);
    if (!d->codec_) return error = kErrMem, nullptr;
    if (avcodec_parameters_to_context(d->codec_, par) < 0 ||
        avcodec_open2(d->codec_, codec, nullptr) < 0) {
        error = kErrCodec;
        return nullptr;
    }
    d->frame_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->frame_ || !d->packet_) return error = kErrMem, nullptr;
    // The output rate can be lower than the source rate (see decodeRateFor), and convert()
    // resamples whenever the two differ. The channel count is kept as the source's.
    d->rate_ = decodeRateFor(par->sample_rate);
    d->channels_ = par->ch_layout.nb_channels;
    // takeFrame subtracts startPts_ from timestamps and seek adds it back, so positions count from
    // the stream's first sample. A stream without a start time starts at 0.
    d->startPts_ = d->stream_->start_time != AV_NOPTS_VALUE ? d->stream_->start_time : 0;
    error = kOk;
    return d;
}

// Each of these free calls accepts a null pointer, so a decoder left half-built by open() is torn
// down by the same code. format_ is null when avformat_open_input failed.
FfmpegDecoder::~FfmpegDecoder() {
    swr_free(&swr_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    if (format_) avformat_close_input(&format_);
}

// Prefers the stream's duration, rescaled from its time base to output frames, then the
// container's duration in AV_TIME_BASE microseconds; -1 when neither is known. For example, 10 s
// (10000000 µs) at a rate_ of 44100 gives 441000 frames.
std::int64_t FfmpegDecoder::lengthFrames() const {
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
        return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate_});
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate_});
    return -1;
}

std::string FfmpegDecoder::codecName() const { return avcodec_get_name(stream_->codecpar->codec_id); }

std::string FfmpegDecoder::containerName() const {
    return format_->iformat ? format_->iformat->name : "";
}

// Uses the stream's bitrate first and the container's as fallback, in kbps: 320000 bit/s gives
// 320.0, and the result is 0 when neither is known.
float FfmpegDecoder::bitrateKbps() const {
    std::int64_t bits = stream_->codecpar->bit_rate;
    if (bits <= 0) bits = format_->bit_rate;
    return bits > 0 ? static_cast<float>(bits) / 1000.0f : 0.0f;
}

// Copies from pending_ at pendingAt_ until `frames` are filled, refilling through decodeMore()
// when pending_ is used up. The count can be short at the end of the stream. position_ advances by
// exactly the frames handed out.
int FfmpegDecoder::read(float* out, int frames) {
    int got = 0;
    while (got < frames) {
        const std::size_t available = (pending_.size() - pendingAt_) / channels_;
        if (available > 0) {
            const std::size_t n = std::min<std::size_t>(available, frames - got);
            std::memcpy(out + static_cast<std::size_t>(got) * channels_,
                        pending_.data() + pendingAt_, n * channels_ * sizeof(float));
            pendingAt_ += n * channels_;
            got += static_cast<int>(n);
            continue;
        }
        // Emptying the buffer first lets decodeMore append the next frame from index 0.
        pending_.clear();
        pendingAt_ = 0;
        if (ended_ || !decodeMore()) break;
    }
    position_ += got;
    // A call that copied anything returns its count, even when the stream has just ended; only the
    // next call returns -1.
    if (got == 0 && ended_) return -1;
    return got;
}

// Runs the demuxer and decoder until one frame lands in pending_ or the stream ends.
// Returns false once the stream has ended.
bool FfmpegDecoder::decodeMore() {
    // Follows FFmpeg's send/receive model. The loop tries to receive a frame first. On EAGAIN the
    // decoder needs input, so one packet is read and sent. Once input ends, a null packet drains
    // the decoder until it reports EOF.
    while (!ended_) {
        const int r = avcodec_receive_frame(codec_, frame_);
        // A good frame resets the error run. A frame lying wholly before a seek target leaves
        // pending_ empty, so the loop keeps decoding.
        if (r == 0) {
            decodeErrors_ = 0;
            takeFrame();
            av_frame_unref(frame_);
            if (!pending_.empty()) return true;
            continue;
        }
        if (r == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        // Other receive errors are counted. With a limit of 200, the 201st error in a row ends the
        // stream.
        if (r != AVERROR(EAGAIN)) {
            if (++decodeErrors_ > kMaxConsecutiveDecodeErrors) ended_ = true;
            continue;
        }
        // EAGAIN while draining means the decoder holds nothing more.
        if (draining_) {
            ended_ = true;
            break;
        }
        const int rr = av_read_frame(format_, packet_);
        if (rr < 0) {
            // EAGAIN from the demuxer means no packet is ready yet, so the loop simply tries
            // again.
            if (rr == AVERROR(EAGAIN)) continue;
            // End of file, a cut-off file, a closed live connection (EIO) or a time-out: the
            // stream ends after what the decoder still holds.
            if (rr != AVERROR_EOF) readError_ = rr;
            draining_ = true;
            // The null packet switches the decoder to draining, so it gives up the frames it still
            // buffers.
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        // Packets of other streams are only unreferenced. A packet the decoder rejects with
        // anything but EAGAIN counts towards the error run. Either way the packet is released and
        // not resent.
        if (packet_->stream_index == stream_->index) {
            const int s = avcodec_send_packet(codec_, packet_);
            if (s < 0 && s != AVERROR(EAGAIN) && ++decodeErrors_ > kMaxConsecutiveDecodeErrors)
                ended_ = true;
        }
        av_packet_unref(packet_);
    }
    return false;
}

// Appends the decoded frame to pending_, dropping what lies before a seek target.
void FfmpegDecoder::takeFrame() {
    // Only the first frame that is usable after a seek is examined. discardUntil_ is cleared once
    // a frame reaches or passes the target, or when it carries no timestamp.
    int skip = 0;
    if (discardUntil_ >= 0) {
        const std::int64_t ts = frame_->best_effort_timestamp != AV_NOPTS_VALUE
                                    ? frame_->best_effort_timestamp
                                    : frame_->pts;
        if (ts != AV_NOPTS_VALUE) {
            // Worked example at 44100 Hz, time base 1/44100, startPts_ 0 and target 10000. A
            // 1152-sample frame at ts 9216 spans 9216 to 10368, so skip is 784 and its last 368
            // samples are kept. A frame ending at or before 10000 is dropped whole.
            const std::int64_t start =
                av_rescale_q(ts - startPts_, stream_->time_base, AVRational{1, rate_});
            const std::int64_t end =
                start + av_rescale(frame_->nb_samples, rate_, frame_->sample_rate > 0 ? frame_->sample_rate : rate_);
            if (end <= discardUntil_) return;
            if (start < discardUntil_) skip = static_cast<int>(discardUntil_ - start);
            else position_ = start;  // the demuxer landed past the target
        }
        discardUntil_ = -1;
    }
    convert(frame_, skip);
}

// Appends the frame's samples after the first `skip` output frames to pending_, as interleaved
// float at rate_. Float or planar float input at the same rate and channel count is copied or
// interleaved directly. Everything else goes through a swr context that is cached by input format,
// rate and channel count, and rebuilt when any of them changes. Returns false when the resampler
// cannot be set up or fails.
bool FfmpegDecoder::convert(const AVFrame* frame, int skip) {
    const int inChannels = frame->ch_layout.nb_channels;
    const int count = frame->nb_samples - skip;
    // A skip covering the whole frame adds nothing and is not an error.
    if (count <= 0) return true;
    const std::size_t base = pending_.size();
    if (frame->sample_rate == rate_ && inChannels == channels_) {
        if (frame->format == AV_SAMPLE_FMT_FLT) {
            const float* in = reinterpret_cast<const float*>(frame->data[0]) + skip * channels_;
            pending_.insert(pending_.end(), in, in + static_cast<std::size_t>(count) * channels_);
            return true;
        }
        if (frame->format == AV_SAMPLE_FMT_FLTP) {
            pending_.resize(base + static_cast<std::size_t>(count) * channels_);
            float* out = pending_.data() + base;
            // Channel c of input sample i goes to out[i * channels_ + c], so with 2 channels the
            // order is L0 R0 L1 R1.
            for (int c = 0; c < channels_; ++c) {
                const float* in = reinterpret_cast<const float*>(frame->extended_data[c]) + skip;
                for (int i = 0; i < count; ++i) out[i * channels_ + c] = in[i];
            }
            return true;
        }
    }
    if (!swr_ || swrInFormat_ != frame->format || swrInRate_ != frame->sample_rate ||
        swrInChannels_ != inChannels) {
        swr_free(&swr_);
        AVChannelLayout in {}, out {};
        // Frames without a channel order get the default layout for their channel count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, inChannels);
        else av_channel_layout_copy(&in, &frame->ch_layout);
        av_channel_layout_default(&out, channels_);
        // With equal counts the input layout is reused for the output, so swr converts only format
        // and rate without remixing.
        if (inChannels == channels_) av_channel_layout_copy(&out, &in);
        const int r = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, rate_, &in,
                                          static_cast<AVSampleFormat>(frame->format),
                                          frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrInFormat_ = frame->format;
        swrInRate_ = frame->sample_rate;
        swrInChannels_ = inChannels;
    }
    // An upper bound for this input plus what swr still holds; the buffer is sized to it and
    // trimmed to what was actually made.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0) return false;
    pending_.resize(base + static_cast<std::size_t>(room) * channels_);
    auto* outPtr = reinterpret_cast<std::uint8_t*>(pending_.data() + base);
    const int made = swr_convert(swr_, &outPtr, room,
                                 const_cast<const std::uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    // Here skip counts output frames and is removed by shifting the kept samples to the start of
    // this frame's slot: with 1024 made and a skip of 300, 724 are kept. When swr fails (made <
    // 0), nothing is kept and false is returned.
    const int keep = std::max(0, made - skip);
    if (keep > 0 && skip > 0)
        std::memmove(pending_.data() + base, pending_.data() + base + skip * channels_,
                     static_cast<std::size_t>(keep) * channels_ * sizeof(float));
    pending_.resize(base + static_cast<std::size_t>(keep) * channels_);
    return made >= 0;
}

// Frames to decode before a seek target so that the decoder's state (overlapping transforms,
// MP3's bit reservoir) is complete when the target comes: the first frames decoded after a
// jump come out silent or wrong.
std::int64_t FfmpegDecoder::prerollFrames() const {
    const AVCodecParameters* p = stream_->codecpar;
    std::int64_t frames = p->seek_preroll;
    switch (p->codec_id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3: frames = std::max<std::int64_t>(frames, 4 * 1152); break;
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_VORBIS:
        case AV_CODEC_ID_WMAV1:
        case AV_CODEC_ID_WMAV2:
        case AV_CODEC_ID_WMAPRO: frames = std::max<std::int64_t>(frames, 4096); break;
        default: break;
    }
    return frames;
}

// Seeks the demuxer to a point at or before the target minus the preroll, then lets takeFrame drop
// everything decoded before `frame`. For an MP3 target of 100000 the seek goes to 95392, rescaled
// to the stream time base and shifted by startPts_. Targets inside the preroll seek to 0.
bool FfmpegDecoder::seek(std::int64_t frame) {
    const std::int64_t from = std::max<std::int64_t>(0, frame - prerollFrames());
    const std::int64_t ts =
        av_rescale_q(from, AVRational{1, rate_}, stream_->time_base) + startPts_;
    int r = av_seek_frame(format_, stream_->index, ts, AVSEEK_FLAG_BACKWARD);
    // If the backward seek fails, avformat_seek_file accepts any timestamp up to ts.
    if (r < 0) r = avformat_seek_file(format_, stream_->index, INT64_MIN, ts, ts, 0);
    // On failure no state of this decoder is reset, so reading goes on from the old position.
    if (r < 0) return false;
    // Flushing drops the decoder's frames from before the jump, and freeing swr discards its
    // delayed samples; convert() builds a new resampler on the next frame.
    avcodec_flush_buffers(codec_);
    swr_free(&swr_);
    pending_.clear();
    pendingAt_ = 0;
    draining_ = false;
    ended_ = false;
    readError_ = 0;
    decodeErrors_ = 0;
    // position_ is set to the target at once, before the preroll has been decoded and dropped.
    discardUntil_ = frame;
    position_ = frame;
    return true;
}

}  // namespace audio::detail
