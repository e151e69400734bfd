// Splits a byte stream into lines at CR and LF (so CR LF, LF and CR-only files all work),
// reading in fixed-size chunks so that memory stays bounded whatever the input. A line is cut
// at its first NUL byte; a line longer than the limit is reported as overlong with its text
// dropped.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace playlist {

class LineReader {
public:
    LineReader(std::istream& in, std::size_t maxLineBytes);

    // Next line without its end; false at the end of input. Empty lines are returned too.
    bool next(std::string& line, bool& overlong);

private:
    bool fill();

    std::istream& in_;
    std::size_t maxLine_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

}  // namespace playlist
