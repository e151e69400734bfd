/*
 * Encodes interleaved float samples into a file through FFmpeg. open() picks a muxer and codec,
 * configures the codec, builds a resampler from float at the input rate to the codec's format and
 * rate, an audio FIFO and a write-only AVIO context over the descriptor, then writes the header.
 * write() passes samples through convert() into the FIFO, and encodeFifo() cuts it into
 * codec-sized frames that send() encodes and muxes. finish() flushes the resampler, the FIFO and
 * the encoder, then writes the trailer; write errors are kept in File so the trailer can still be
 * written.
 */
#include "audio/encoder_sink.h"

#include "audio/ffmpeg_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio::detail {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// LAME's highest sample rate.
constexpr int kMp3MaxRate = 48000;

struct Choice {
    const char* muxer;
    const AVCodec* codec;
};

// Named external encoders come first, then whatever FFmpeg has for the codec id; a null codec
// makes open() fail with kErrCodec. For WAV, 32 bits means float, 24 means 24-bit integer, and any
// other value means 16-bit.
Choice choose(const EncoderOptions& o) {
    switch (o.kind) {
        case EncoderKind::kMp3: {
            const AVCodec* c = avcodec_find_encoder_by_name("libmp3lame");
            return {"mp3", c ? c : avcodec_find_encoder(AV_CODEC_ID_MP3)};
        }
        case EncoderKind::kOgg: {
            const AVCodec* c = avcodec_find_encoder_by_name("libvorbis");
            return {"ogg", c ? c : avcodec_find_encoder(AV_CODEC_ID_VORBIS)};
        }
        case EncoderKind::kFlac: return {"flac", avcodec_find_encoder(AV_CODEC_ID_FLAC)};
        case EncoderKind::kWav:
        default: {
            const AVCodecID id = o.bitsPerSample == 32   ? AV_CODEC_ID_PCM_F32LE
                                 : o.bitsPerSample == 24 ? AV_CODEC_ID_PCM_S24LE
                                                         : AV_CODEC_ID_PCM_S16LE;
            return {"wav", avcodec_find_encoder(id)};
        }
    }
}

// The codec's own sample format closest to what we have (float first, then 16-bit for FLAC
// and PCM 16, which is what a 16-bit recording means).
AVSampleFormat pickFormat(const AVCodec* codec, const EncoderOptions& o) {
    const AVSampleFormat* f = codec->sample_fmts;
    // A codec that lists no formats is given float; one that offers none of the preferred formats
    // gets its first.
    if (!f) return AV_SAMPLE_FMT_FLT;
    std::vector<AVSampleFormat> offered;
    for (; *f != AV_SAMPLE_FMT_NONE; ++f) offered.push_back(*f);
    auto has = [&](AVSampleFormat x) { return std::find(offered.begin(), offered.end(), x) != offered.end(); };
    if (o.kind == EncoderKind::kFlac && has(AV_SAMPLE_FMT_S16)) return AV_SAMPLE_FMT_S16;
    for (AVSampleFormat x : {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
        if (has(x)) return x;
    return offered.front();
}

// pwrite at File::offset keeps the AVIO position apart from the descriptor's own, so seekFile only
// moves the offset. An error is latched: later calls return it without writing, and a zero-byte
// write counts as ENOSPC.
int writeFile(void* opaque, std::uint8_t* data, int size) {
    auto* f = static_cast<EncoderSink::File*>(opaque);
    if (f->error) return AVERROR(f->error);
    const std::int64_t before = f->offset;
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(f->fd, data + done, static_cast<std::size_t>(size - done), f->offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            f->error = n < 0 ? errno : ENOSPC;
            // No torn packet at the end: the file ends where the last whole write ended.
            if (::ftruncate(f->fd, before) != 0) {
            }
            return AVERROR(f->error);
        }
        done += static_cast<int>(n);
    }
    f->offset += size;
    return size;
}

std::int64_t seekFile(void* opaque, std::int64_t offset, int whence) {
    auto* f = static_cast<EncoderSink::File*>(opaque);
    struct stat st {};
    switch (whence & ~AVSEEK_FORCE) {
        // A size query reports the file's current size from fstat.
        case AVSEEK_SIZE: return ::fstat(f->fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
        case SEEK_SET: f->offset = offset; break;
        case SEEK_CUR: f->offset += offset; break;
        case SEEK_END:
            if (::fstat(f->fd, &st) != 0) return AVERROR(errno);
            f->offset = st.st_size + offset;
            break;
        default: return AVERROR(EINVAL);
    }
    return f->offset;
}

}  // namespace

std::unique_ptr<EncoderSink> EncoderSink::open(int fd, const EncoderOptions& options, int rate, int channels,
                                               int& error) {
    routeFfmpegLog();
    // Each failure return destroys s, whose destructor closes fd; finish() does nothing there
    // because no header was written.
    std::unique_ptr<EncoderSink> s(new EncoderSink);
    s->file_.fd = fd;
    s->inputRate_ = rate;
    const Choice choice = choose(options);
    if (!choice.codec) return error = kErrCodec, nullptr;
    if (avformat_alloc_output_context2(&s->format_, nullptr, choice.muxer, nullptr) < 0 || !s->format_)
        return error = kErrFormat, nullptr;
    AVStream* stream = avformat_new_stream(s->format_, nullptr);
    s->codec_ = avcodec_alloc_context3(choice.codec);
    if (!stream || !s->codec_) return error = kErrMem, nullptr;
    AVCodecContext* c = s->codec_;
    // MP3 is capped at 48,000 Hz: a 96,000 Hz input is encoded at 48,000, and the resampler does
    // the conversion.
    const int codecRate = options.kind == EncoderKind::kMp3 ? std::min(rate, kMp3MaxRate) : rate;
    c->sample_rate = codecRate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->sample_fmt = pickFormat(choice.codec, options);
    c->time_base = AVRational{1, codecRate};
    if (options.kind == EncoderKind::kMp3 || options.kind == EncoderKind::kOgg)
        c->bit_rate = static_cast<std::int64_t>(std::clamp(options.bitrateKbps, 32, 500)) * 1000;
    if (options.kind == EncoderKind::kFlac) c->compression_level = std::clamp(options.quality, 0, 12);
    if (options.kind == EncoderKind::kWav && options.bitsPerSample == 24) c->bits_per_raw_sample = 24;
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (s->format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, choice.codec, nullptr) < 0) return error = kErrCodec, nullptr;
    if (avcodec_parameters_from_context(stream->codecpar, c) < 0) return error = kErrCodec, nullptr;
    stream->time_base = c->time_base;
    // Codecs with variable or no fixed frame size get 1024-sample frames.
    s->frameSize_ = (choice.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0 ? 1024 : c->frame_size;

    AVChannelLayout layout {};
    av_channel_layout_default(&layout, channels);
    const int r = swr_alloc_set_opts2(&s->swr_, &c->ch_layout, c->sample_fmt, codecRate, &layout, AV_SAMPLE_FMT_FLT,
                                      rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || swr_init(s->swr_) < 0) return error = kErrMem, nullptr;

    // The FIFO starts at four frames and grows as writes need.
    s->fifo_ = av_audio_fifo_alloc(c->sample_fmt, channels, s->frameSize_ * 4);
    s->frame_ = av_frame_alloc();
    s->packet_ = av_packet_alloc();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer) s->io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, &s->file_, nullptr, writeFile, seekFile);
    if (!s->io_) av_free(buffer);
    if (!s->fifo_ || !s->frame_ || !s->packet_ || !s->io_) return error = kErrMem, nullptr;
    s->format_->pb = s->io_;
    // With custom I/O, freeing the format context leaves pb alone; the destructor clears pb and
    // frees io_ itself.
    s->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(s->format_, nullptr) < 0) return error = kErrFileOpen, nullptr;
    s->headerWritten_ = true;
    error = kOk;
    return s;
}

EncoderSink::~EncoderSink() {
    finish();
    // finish() comes first, so a sink destroyed without it still gets its trailer before the
    // contexts are freed.
    swr_free(&swr_);
    if (fifo_) av_audio_fifo_free(fifo_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    if (format_) {
        format_->pb = nullptr;
        avformat_free_context(format_);
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (file_.fd >= 0) ::close(file_.fd);
}

std::string EncoderSink::errorText() const { return file_.error ? std::strerror(file_.error) : ""; }

bool EncoderSink::write(const float* samples, int frames) {
    // After a failure or finish every write is refused.
    if (finished_ || failed_) return false;
    if (!convert(samples, frames) || !encodeFifo(false)) failed_ = true;
    return !failed_;
}

// Through the resampler into the FIFO; null `samples` drains what the resampler holds.
bool EncoderSink::convert(const float* samples, int frames) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
    // The resampler's bound on output for `frames` input plus what it holds; zero means nothing to
    // convert.
    const int room = swr_get_out_samples(swr_, frames);
    if (room < 0) return false;
    av_frame_unref(frame_);
    frame_->nb_samples = room;
    frame_->format = codec_->sample_fmt;
    av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    if (room == 0) return true;
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    // Null input asks the resampler for what it still holds.
    const int got = swr_convert(swr_, frame_->extended_data, room, samples ? &in : nullptr, frames);
    if (got < 0) return false;
    return av_audio_fifo_write(fifo_, reinterpret_cast<void**>(frame_->extended_data), got) >= got;
}

bool EncoderSink::encodeFifo(bool all) {
    // Only whole frames, unless `all`: with 2,500 samples queued and frames of 1,152, two full
    // frames go, then with `all` a last one of 196.
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (all && av_audio_fifo_size(fifo_) > 0)) {
        const int n = std::min(frameSize_, av_audio_fifo_size(fifo_));
        av_frame_unref(frame_);
        frame_->nb_samples = n;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (av_frame_get_buffer(frame_, 0) < 0) return false;
        if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->extended_data), n) < n) return false;
        // pts counts samples, matching the codec's time base of 1/rate.
        frame_->pts = pts_;
        pts_ += n;
        if (!send(frame_)) return false;
    }
    return true;
}

bool EncoderSink::send(AVFrame* frame) {
    if (avcodec_send_frame(codec_, frame) < 0) return false;
    while (true) {
        const int r = avcodec_receive_packet(codec_, packet_);
        // EAGAIN means the encoder wants more input and EOF follows a flush; both end the loop
        // successfully.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The muxer may have set its own stream time base when it wrote the header.
        av_packet_rescale_ts(packet_, codec_->time_base, format_->streams[0]->time_base);
        packet_->stream_index = 0;
        const int w = av_interleaved_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (w < 0) return false;
    }
}

bool EncoderSink::finish() {
    // Runs once, and never after an open that failed before the header.
    if (finished_ || !headerWritten_) return false;
    finished_ = true;
    bool good = !failed_;
    if (good) {
        // What the resampler still holds, then the FIFO's partial frame, then the encoder's.
        good = convert(nullptr, 0) && encodeFifo(true) && send(nullptr);
    }
    if (file_.error) {
        // The file is full: complete its headers over what is there; writing new data fails
        // again and leaves nothing torn behind.
        io_->error = 0;
        file_.error = 0;
        good = false;
    }
    good = av_write_trailer(format_) == 0 && good;
    // Pushes the buffered trailer bytes through writeFile before the descriptor is closed.
    avio_flush(io_);
    return good;
}

}  // namespace audio::detail
