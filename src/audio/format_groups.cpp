// Which format groups this build decodes.
#include "audio/audio.h"
#include "audio/fluid_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <initializer_list>

namespace audio {
namespace {

bool decoders(std::initializer_list<AVCodecID> ids) {
    for (AVCodecID id : ids)
        if (!avcodec_find_decoder(id)) return false;
    return true;
}

bool demuxer(const char* name) { return av_find_input_format(name) != nullptr; }

}  // namespace

bool formatGroupAvailable(const std::string& group) {
    if (group == "flac") return decoders({AV_CODEC_ID_FLAC}) && demuxer("flac");
    if (group == "opus") return decoders({AV_CODEC_ID_OPUS}) && demuxer("ogg");
    if (group == "wma") return decoders({AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2}) && demuxer("asf");
    if (group == "wavpack") return decoders({AV_CODEC_ID_WAVPACK}) && demuxer("wv");
    if (group == "ape") return decoders({AV_CODEC_ID_APE}) && demuxer("ape");
    if (group == "alac") return decoders({AV_CODEC_ID_ALAC}) && demuxer("mp4");
    if (group == "midi") return detail::fluidLibrary() != nullptr;  // loads it
    // Audio CDs need libavdevice's libcdio input, which the layer does not link.
    if (group == "cd") return false;
    if (group == "dsd") return decoders({AV_CODEC_ID_DSD_LSBF, AV_CODEC_ID_DSD_MSBF}) && demuxer("dsf");
    if (group == "hls") return demuxer("hls");
    if (group == "mix") return true;  // the layer mixes every playing stream itself
    if (group == "aac") return decoders({AV_CODEC_ID_AAC}) && demuxer("aac") && demuxer("mp4");
    return false;
}

}  // namespace audio
