/*
 * Asks the audio layer for the block of each tag type, from the first type through kChapters, and
 * stores it by type.
 */
#include "engine/tags/stream_tags.h"

namespace tags {

TagSet readTagSet(audio::Handle stream) {
    TagSet set;
    if (stream == 0) return set;
    for (int t = 0; t <= static_cast<int>(audio::TagType::kChapters); ++t) {
        const auto type = static_cast<audio::TagType>(t);
        set.set(type, audio::channelGetTags(stream, type));
    }
    return set;
}

}  // namespace tags
