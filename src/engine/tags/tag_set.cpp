/*
 * Stores one TagBlock per audio tag type in a fixed array indexed by the type's value.
 */
#include "engine/tags/tag_set.h"

#include <utility>

namespace tags {

namespace {
// Returned by block() for out-of-range types, so callers always get a reference.
const audio::TagBlock kAbsent{};
}

void TagSet::set(audio::TagType type, audio::TagBlock block) {
    const auto i = static_cast<std::size_t>(type);
    if (i < kTypes) blocks_[i] = std::move(block);
}

const audio::TagBlock& TagSet::block(audio::TagType type) const {
    const auto i = static_cast<std::size_t>(type);
    return i < kTypes ? blocks_[i] : kAbsent;
}

void TagSet::setRaw(audio::TagType type, std::string raw) {
    audio::TagBlock b;
    b.present = true;
    b.raw = std::move(raw);
    set(type, std::move(b));
}

void TagSet::setEntries(audio::TagType type, std::vector<std::string> entries) {
    audio::TagBlock b;
    b.present = true;
    b.entries = std::move(entries);
    set(type, std::move(b));
}

}  // namespace tags
