// Reads every tag block of a live stream of the audio layer into a TagSet.
#pragma once

#include "audio/audio.h"
#include "engine/tags/tag_set.h"

namespace tags {

// The blocks of `stream` by type; an empty set for handle 0.
TagSet readTagSet(audio::Handle stream);

}  // namespace tags
