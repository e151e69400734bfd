// Replacing every occurrence of one text in another, left to right. What a replacement puts in
// is not searched again, so "&amp;amp;" with "&amp;" replaced by "&" becomes "&amp;".
#pragma once

#include <string>
#include <string_view>

namespace textreplace {

// Nothing is replaced when `from` is empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

}  // namespace textreplace
