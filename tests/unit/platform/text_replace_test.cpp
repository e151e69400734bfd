// Replacing every occurrence: left to right, never inside what a replacement put in.
#include "platform/text_replace.h"

#include <gtest/gtest.h>

namespace {

TEST(TextReplace, EveryOccurrenceOnceLeftToRight) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* out;
    };
    const Case cases[] = {
        {"a &amp; b &amp; c", "&amp;", "&", "a & b & c"},
        {"&amp;amp;", "&amp;", "&", "&amp;"},  // what was put in is not searched again
        {"aaa", "aa", "b", "ba"},              // occurrences do not overlap
        {"x", "x", "xx", "xx"},                // a replacement containing `from` ends
        {"</p></p>", "</p>", "\n\n", "\n\n\n\n"},
        {"abc", "", "-", "abc"},               // an empty `from` replaces nothing
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        textreplace::replaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.out) << c.text << " / " << c.from;
    }
}

}  // namespace
