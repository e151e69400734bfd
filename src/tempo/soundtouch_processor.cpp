/*
 * Wraps the audio layer's tempo stream. createStream builds it over the source, then applies the
 * stored options and the current tempo, pitch and rate. Each setter stores its value and passes it
 * on only while a stream exists, so values set earlier still reach the stream at creation. Length,
 * position and seeking are asked of the output stream itself, in the seconds the layer reports for
 * it.
 */
#include "tempo/soundtouch_processor.h"

namespace tempo {
namespace {

SoundTouchOptions options;

}  // namespace

void setSoundTouchOptions(const SoundTouchOptions& o) { options = o; }

audio::Handle SoundTouchProcessor::createStream(audio::Handle source, float sourceRate) {
    source_ = source;
    sourceRate_ = sourceRate;
    output_ = audio::tempoCreate(source, audio::kFreeSource);
    if (output_ == 0) return 0;
    using audio::Attrib;
    // Booleans go to the layer as 1 or 0 and integers as floats, since every attribute is a float.
    audio::channelSetAttribute(output_, Attrib::kTempoUseAAFilter, options.antiAliasFilter ? 1.0f : 0.0f);
    audio::channelSetAttribute(output_, Attrib::kTempoAAFilterLength, float(options.aaFilterLength));
    audio::channelSetAttribute(output_, Attrib::kTempoUseQuickAlgo, options.quickAlgorithm ? 1.0f : 0.0f);
    audio::channelSetAttribute(output_, Attrib::kTempoSequenceMs, float(options.sequenceMs));
    audio::channelSetAttribute(output_, Attrib::kTempoSeekWindowMs, float(options.seekWindowMs));
    audio::channelSetAttribute(output_, Attrib::kTempoOverlapMs, float(options.overlapMs));
    audio::channelSetAttribute(output_, Attrib::kTempoPreventClick, options.preventClick ? 1.0f : 0.0f);
    audio::channelSetAttribute(output_, Attrib::kTempo, tempo_);
    audio::channelSetAttribute(output_, Attrib::kTempoPitch, pitch_);
    // The layer takes a frequency, so rate becomes a sample rate: 1.25 at 44100 gives 55125.
    audio::channelSetAttribute(output_, Attrib::kTempoFreq, rate_ * sourceRate_);
    return output_;
}

void SoundTouchProcessor::freeStream() {
    // Only the output is freed; source_ is just forgotten here.
    if (output_ != 0) audio::streamFree(output_);
    output_ = 0;
    source_ = 0;
}

void SoundTouchProcessor::setTempo(float percent) {
    tempo_ = percent;
    if (output_ != 0) audio::channelSetAttribute(output_, audio::Attrib::kTempo, tempo_);
}

void SoundTouchProcessor::setPitch(float semitones) {
    pitch_ = semitones;
    if (output_ != 0) audio::channelSetAttribute(output_, audio::Attrib::kTempoPitch, pitch_);
}

void SoundTouchProcessor::setRate(float factor) {
    rate_ = factor;
    if (output_ != 0) audio::channelSetAttribute(output_, audio::Attrib::kTempoFreq, rate_ * sourceRate_);
}

double SoundTouchProcessor::getLength() const {
    if (output_ == 0) return 0.0;
    const std::int64_t bytes = audio::channelGetLength(output_);
    return bytes < 0 ? 0.0 : audio::channelBytes2Seconds(output_, bytes);
}

double SoundTouchProcessor::getPosition() const {
    if (output_ == 0) return 0.0;
    const std::int64_t bytes = audio::channelGetPosition(output_);
    return bytes < 0 ? 0.0 : audio::channelBytes2Seconds(output_, bytes);
}

bool SoundTouchProcessor::setPosition(double seconds) {
    if (output_ == 0) return false;
    // Seconds are converted with the output's own format, and kPosFlush drops what the stream had
    // buffered.
    return audio::channelSetPosition(output_, audio::channelSeconds2Bytes(output_, seconds), audio::kPosFlush);
}

}  // namespace tempo
