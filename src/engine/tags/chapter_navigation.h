// Moving between chapters from a playback position, and the words that name a chapter.
#pragma once

#include <string>
#include <vector>

#include "engine/tags/chapter.h"

namespace tags {

struct ChapterJump {
    enum class Kind {
        kNone,       // nothing to do
        kChapter,    // seek to `seconds` and announce chapter `index`
        kStart,      // seek to 0 and say nothing (the position lies before the first chapter)
        kBeginning,  // seek to 0 and say "Beginning"
    } kind = Kind::kNone;
    double seconds = 0.0;
    int index = -1;
};

// Next: the first chapter starting more than half a second after `position` (so a press right
// after a chapter start goes on to the following one).
ChapterJump nextChapter(const std::vector<Chapter>& chapters, double position);

// Previous: back to the start of the current chapter when more than 3 seconds into it, else to
// the chapter before it, else to the beginning.
ChapterJump previousChapter(const std::vector<Chapter>& chapters, double position);

// Index of the chapter playing at `position` (the last one starting at or before it), or -1.
int chapterAt(const std::vector<Chapter>& chapters, double position);

// "<prefix><n>" or "<prefix><n>: <title>", n counted from 1; `prefix` is the translated
// "Chapter ".
std::string chapterAnnouncement(const std::vector<Chapter>& chapters, int index,
                                const std::string& prefix);

}  // namespace tags
