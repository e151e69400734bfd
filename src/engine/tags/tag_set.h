// The tag blocks of one stream, by type, as the audio layer hands them out. The readers of this
// folder work on a TagSet only, so they are used the same way on a live stream (stream_tags.h
// fills one) and on blocks built by hand.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio.h"

namespace tags {

class TagSet {
public:
    void set(audio::TagType type, audio::TagBlock block);
    const audio::TagBlock& block(audio::TagType type) const;
    bool has(audio::TagType type) const { return block(type).present; }

    // Shorthands for building sets in code.
    void setRaw(audio::TagType type, std::string raw);
    void setEntries(audio::TagType type, std::vector<std::string> entries);

private:
    static constexpr std::size_t kTypes = static_cast<std::size_t>(audio::TagType::kChapters) + 1;
    std::array<audio::TagBlock, kTypes> blocks_{};
};

}  // namespace tags
