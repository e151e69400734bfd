// A chapter mark: where it starts in the item and what it is called.
#pragma once

#include <string>

namespace tags {

struct Chapter {
    double start = 0.0;  // seconds from the start of the item
    std::string title;   // UTF-8

    bool operator==(const Chapter&) const = default;
};

}  // namespace tags
