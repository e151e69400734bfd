/*
 * Finds chapter jumps by comparing a position with chapter starts, with a half-second margin for
 * Next and a three-second window for Previous.
 */
#include "engine/tags/chapter_navigation.h"

namespace tags {

namespace {
constexpr double kNextMargin = 0.5;
constexpr double kRestartWindow = 3.0;
}  // namespace

int chapterAt(const std::vector<Chapter>& chapters, double position) {
    int found = -1;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Every chapter is scanned and the last one that qualifies is kept, so with starts in
        // rising order this is the chapter playing; an empty list gives -1.
        if (chapters[i].start <= position) found = static_cast<int>(i);
    }
    return found;
}

ChapterJump nextChapter(const std::vector<Chapter>& chapters, double position) {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // Example: with starts 0, 60 and 120 and position 60.2, 60 is not past 60.7, so 120 is
        // chosen; when no start lies past the margin the result is kNone.
        if (chapters[i].start > position + kNextMargin) {
            return {ChapterJump::Kind::kChapter, chapters[i].start, static_cast<int>(i)};
        }
    }
    return {};
}

ChapterJump previousChapter(const std::vector<Chapter>& chapters, double position) {
    if (chapters.empty()) return {};
    const int k = chapterAt(chapters, position);
    if (k < 0) return {ChapterJump::Kind::kStart, 0.0, -1};
    const double start = chapters[static_cast<std::size_t>(k)].start;
    // Example: in a chapter starting at 60, position 65 goes back to 60, while 62 goes to the
    // chapter before; within 3 seconds of the first chapter the result is kBeginning.
    if (position - start > kRestartWindow) return {ChapterJump::Kind::kChapter, start, k};
    if (k > 0) {
        return {ChapterJump::Kind::kChapter, chapters[static_cast<std::size_t>(k - 1)].start, k - 1};
    }
    return {ChapterJump::Kind::kBeginning, 0.0, -1};
}

std::string chapterAnnouncement(const std::vector<Chapter>& chapters, int index,
                                const std::string& prefix) {
    // An index out of range gives an empty string.
    if (index < 0 || index >= static_cast<int>(chapters.size())) return {};
    std::string text = prefix + std::to_string(index + 1);
    const std::string& title = chapters[static_cast<std::size_t>(index)].title;
    if (!title.empty()) text += ": " + title;
    return text;
}

}  // namespace tags
