/*
 * LineReader keeps one 64 KiB buffer in which pos_ and end_ bound the unread bytes. next scans for
 * a CR or LF and calls fill to read the following chunk when a line runs past the buffer, so one
 * line may span several reads. Once a read returns nothing, eof_ stays set.
 */
#include "playlist/line_reader.h"

namespace playlist {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

LineReader::LineReader(std::istream& in, std::size_t maxLineBytes)
    : in_(in), maxLine_(maxLineBytes), buffer_(kChunk) {}

bool LineReader::fill() {
    if (eof_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    if (end_ == 0) eof_ = true;
    return end_ > 0;
}

bool LineReader::next(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    bool any = false;
    for (;;) {
        if (pos_ >= end_ && !fill()) break;
        any = true;
        const char* start = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* p = start;
        while (p < stop && *p != '\n' && *p != '\r') ++p;
        if (!overlong) {
            const auto take = static_cast<std::size_t>(p - start);
            // Example with a limit of 4: "abcdef" overflows, so the line is cleared and the rest
            // up to its end is skipped rather than stored.
            if (line.size() + take > maxLine_) {
                overlong = true;
                line.clear();
            } else {
                line.append(start, take);
            }
        }
        pos_ += static_cast<std::size_t>(p - start);
        if (p < stop) {
            ++pos_;  // the line end itself; a CR LF pair gives an empty line, skipped by callers
            break;
        }
    }
    if (!any) return false;
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    return true;
}

}  // namespace playlist
