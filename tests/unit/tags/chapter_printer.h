// Readable chapters in test failure messages.
#pragma once

#include <ostream>

#include "engine/tags/chapter.h"

namespace tags {

inline void PrintTo(const Chapter& c, std::ostream* os) { *os << "{" << c.start << ", \"" << c.title << "\"}"; }

}  // namespace tags
