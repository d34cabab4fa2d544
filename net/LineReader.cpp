/*
 * Cuts one line off the front of a buffer it leaves unchanged, telling an unfinished line from one
 * that is too long.
 */
#include "net/LineReader.h"

namespace vexmoor::net {

LineScan scanLine(std::string_view buffer, std::size_t maxLength)
{
    LineScan scan;
    const std::size_t lf = buffer.find('\n');
    if (lf == std::string_view::npos) {
        if (buffer.size() > maxLength)
            scan.status = LineScan::Status::TooLong;
        return scan;
    }
    // A CR counts towards the limit: with maxLength 4, "abcd" plus CR LF has lf 5 and is refused.
    if (lf > maxLength) {
        scan.status = LineScan::Status::TooLong;
        return scan;
    }
    std::string_view text = buffer.substr(0, lf);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    scan.status = LineScan::Status::Line;
    scan.text = std::string(text);
    scan.consumed = lf + 1;
    return scan;
}

}  // namespace vexmoor::net
