#include "effects/impulse_response_file.h"

#include "audio/audio.h"

#include <array>
#include <cmath>

namespace effects {

namespace {

// The decoding stream, freed on every way out.
struct DecodeStream {
    audio::Handle handle;
    ~DecodeStream() {
        if (handle != 0) audio::streamFree(handle);
    }
};

// A stream may end a little short of its declared length (codec priming); more than this is a
// damaged file.
constexpr int kShortfallFrames = 4096;
constexpr int kIdleReads = 64;

}  // namespace

IrLoadResult readImpulseResponse(const std::string& path, ImpulseResponse& ir) {
    DecodeStream stream{audio::streamCreateFile(path, audio::kDecode)};
    if (stream.handle == 0) return IrLoadResult::kUnreadable;
    audio::ChannelInfo info;
    if (!audio::channelGetInfo(stream.handle, info) || info.channels <= 0 || info.freq <= 0)
        return IrLoadResult::kUnreadable;
    const std::int64_t bytes = audio::channelGetLength(stream.handle);
    if (bytes < 0) return IrLoadResult::kUnreadable;
    if (bytes > kMaxImpulseResponseBytes) return IrLoadResult::kTooLarge;
    const std::int64_t declared = bytes / (static_cast<std::int64_t>(info.channels) * 4);
    if (declared <= 0) return IrLoadResult::kEmpty;

    ImpulseResponse read;
    read.rate = info.freq;
    read.left.reserve(static_cast<std::size_t>(declared));
    read.right.reserve(static_cast<std::size_t>(declared));
    constexpr int kChunk = 4096;
    std::array<float, kChunk * 8> chunk{};
    const int chans = info.channels;
    const int perChunk = static_cast<int>(chunk.size()) / chans;
    int idle = 0;
    while (static_cast<std::int64_t>(read.left.size()) < declared) {
        const int got = audio::channelGetData(stream.handle, chunk.data(), perChunk);
        if (got < 0) break;
        // A file's decoding stream has data until its end; a run of empty reads is an end too.
        if (got == 0) {
            if (++idle > kIdleReads) break;
            continue;
        }
        idle = 0;
        for (int n = 0; n < got && static_cast<std::int64_t>(read.left.size()) < declared; ++n) {
            const float l = chunk[static_cast<std::size_t>(n) * chans];
            const float r = chans > 1 ? chunk[static_cast<std::size_t>(n) * chans + 1] : l;
            if (!std::isfinite(l) || !std::isfinite(r)) return IrLoadResult::kNotFinite;
            read.left.push_back(l);
            read.right.push_back(r);
        }
    }
    if (read.left.empty()) return IrLoadResult::kEmpty;
    if (static_cast<std::int64_t>(read.left.size()) + kShortfallFrames < declared) return IrLoadResult::kTruncated;
    ir = std::move(read);
    return IrLoadResult::kOk;
}

}  // namespace effects
