// The line reader against a reference model: the input is a byte stream
// delivered in chunks whose sizes are drawn from the input's first byte.
// Each chunk is appended to a buffer and lines are cut from its front the
// way a connection does, so every way of splitting a stream is tried.

#include "Chunks.h"
#include "FuzzCheck.h"
#include "net/LineReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using vexmoor::net::kMaxLineLength;
using vexmoor::net::LineScan;
using vexmoor::net::scanLine;

namespace {

// What reading the whole stream must give: the lines in order, then either
// the over-long error, or the end with a partial line (dropped) or without.
struct Outcome {
    std::vector<std::string> lines;
    bool tooLong = false;
    std::string partial;  // bytes after the last LF, when not too long
};

// The line rules, written plainly: split at LF, drop one CR right before
// it, and fail when a line's LF lies past the limit or when more than the
// limit is left without one.
Outcome reference(std::string_view stream)
{
    Outcome out;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = start;
        while (lf < stream.size() && stream[lf] != '\n')
            ++lf;
        const std::size_t length = lf - start;
        if (lf == stream.size()) {
            if (length > kMaxLineLength)
                out.tooLong = true;
            else
                out.partial = std::string(stream.substr(start));
            return out;
        }
        if (length > kMaxLineLength) {
            out.tooLong = true;
            return out;
        }
        std::string line(stream.substr(start, length));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.lines.push_back(line);
        start = lf + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Chunks chunks(data[0]);
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const Outcome expected = reference(stream);

    std::string buffer;
    std::vector<std::string> lines;
    bool tooLong = false;
    std::size_t fed = 0;
    while (fed < stream.size() && !tooLong) {
        const std::size_t n = std::min(chunks.next(), stream.size() - fed);
        buffer.append(stream.substr(fed, n));
        fed += n;
        for (;;) {
            const LineScan scan = scanLine(buffer);
            if (scan.status == LineScan::Status::NeedMore) {
                FUZZ_CHECK(scan.consumed == 0);
                break;
            }
            if (scan.status == LineScan::Status::TooLong) {
                FUZZ_CHECK(scan.consumed == 0);  // nothing is taken
                tooLong = true;
                break;
            }
            FUZZ_CHECK(scan.consumed >= scan.text.size() + 1 && scan.consumed <= scan.text.size() + 2);
            FUZZ_CHECK(buffer[scan.consumed - 1] == '\n');
            FUZZ_CHECK(scan.text.find('\n') == std::string::npos);
            lines.push_back(scan.text);
            buffer.erase(0, scan.consumed);
        }
    }

    FUZZ_CHECK(tooLong == expected.tooLong);
    FUZZ_CHECK(lines == expected.lines);
    if (!tooLong)
        FUZZ_CHECK(buffer == expected.partial);
    return 0;
}
