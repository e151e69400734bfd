#include "audio/encoder_sink.h"

#include "audio/ffmpeg_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace audio::detail {
namespace {

struct Choice {
    const char* muxer;
    const AVCodec* codec;
};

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
    if (!f) return AV_SAMPLE_FMT_FLT;
    std::vector<AVSampleFormat> offered;
    for (; *f != AV_SAMPLE_FMT_NONE; ++f) offered.push_back(*f);
    auto has = [&](AVSampleFormat x) { return std::find(offered.begin(), offered.end(), x) != offered.end(); };
    if (o.kind == EncoderKind::kFlac && has(AV_SAMPLE_FMT_S16)) return AV_SAMPLE_FMT_S16;
    for (AVSampleFormat x : {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
        if (has(x)) return x;
    return offered.front();
}

}  // namespace

std::unique_ptr<EncoderSink> EncoderSink::open(const std::string& path, const EncoderOptions& options, int rate,
                                               int channels, int& error) {
    routeFfmpegLog();
    const Choice choice = choose(options);
    if (!choice.codec) return error = kErrCodec, nullptr;
    std::unique_ptr<EncoderSink> s(new EncoderSink);
    s->channels_ = channels;
    if (avformat_alloc_output_context2(&s->format_, nullptr, choice.muxer, nullptr) < 0 || !s->format_)
        return error = kErrFormat, nullptr;
    AVStream* stream = avformat_new_stream(s->format_, nullptr);
    s->codec_ = avcodec_alloc_context3(choice.codec);
    if (!stream || !s->codec_) return error = kErrMem, nullptr;
    AVCodecContext* c = s->codec_;
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->sample_fmt = pickFormat(choice.codec, options);
    c->time_base = AVRational{1, rate};
    if (options.kind == EncoderKind::kMp3 || options.kind == EncoderKind::kOgg)
        c->bit_rate = static_cast<std::int64_t>(std::clamp(options.bitrateKbps, 32, 500)) * 1000;
    if (options.kind == EncoderKind::kFlac) c->compression_level = std::clamp(options.quality, 0, 12);
    if (options.kind == EncoderKind::kWav && options.bitsPerSample == 24) c->bits_per_raw_sample = 24;
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (s->format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, choice.codec, nullptr) < 0) return error = kErrCodec, nullptr;
    if (avcodec_parameters_from_context(stream->codecpar, c) < 0) return error = kErrCodec, nullptr;
    stream->time_base = c->time_base;
    s->frameSize_ = (choice.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0 ? 1024 : c->frame_size;

    AVChannelLayout layout {};
    av_channel_layout_default(&layout, channels);
    const int r = swr_alloc_set_opts2(&s->swr_, &c->ch_layout, c->sample_fmt, rate, &layout, AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || swr_init(s->swr_) < 0) return error = kErrMem, nullptr;

    s->frame_ = av_frame_alloc();
    s->packet_ = av_packet_alloc();
    if (!s->frame_ || !s->packet_) return error = kErrMem, nullptr;
    // The file is created by the muxer through FFmpeg's file protocol.
    if (avio_open(&s->format_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE) < 0) return error = kErrFileOpen, nullptr;
    if (avformat_write_header(s->format_, nullptr) < 0) return error = kErrFileOpen, nullptr;
    s->headerWritten_ = true;
    error = kOk;
    return s;
}

EncoderSink::~EncoderSink() {
    finish();
    swr_free(&swr_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
    }
}

bool EncoderSink::write(const float* samples, int frames) {
    if (finished_) return false;
    held_.insert(held_.end(), samples, samples + static_cast<std::size_t>(frames) * channels_);
    return encodeHeld(false);
}

bool EncoderSink::encodeHeld(bool all) {
    std::size_t at = 0;
    const std::size_t total = held_.size() / channels_;
    while (total - at >= static_cast<std::size_t>(frameSize_) || (all && at < total)) {
        const int n = static_cast<int>(std::min<std::size_t>(frameSize_, total - at));
        av_frame_unref(frame_);
        frame_->nb_samples = n;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (av_frame_get_buffer(frame_, 0) < 0) return false;
        const auto* in = reinterpret_cast<const std::uint8_t*>(held_.data() + at * channels_);
        if (swr_convert(swr_, frame_->extended_data, n, &in, n) < 0) return false;
        frame_->pts = pts_;
        pts_ += n;
        if (!send(frame_)) return false;
        at += static_cast<std::size_t>(n);
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(at * channels_));
    return true;
}

bool EncoderSink::send(AVFrame* frame) {
    if (avcodec_send_frame(codec_, frame) < 0) return false;
    while (true) {
        const int r = avcodec_receive_packet(codec_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(packet_, codec_->time_base, format_->streams[0]->time_base);
        packet_->stream_index = 0;
        const int w = av_interleaved_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (w < 0) return false;
    }
}

bool EncoderSink::finish() {
    if (finished_ || !headerWritten_) return false;
    finished_ = true;
    bool good = encodeHeld(true);
    good = send(nullptr) && good;
    good = av_write_trailer(format_) == 0 && good;
    return good;
}

}  // namespace audio::detail
