// What a relay (or anything in its place) answers the handshake: read in
// reads of every size, the answer and the bytes after "ok\n" are those of the
// whole read at once, the answer never changes once known, and the reader
// keeps no more than its bound of a line.

#include "Chunks.h"
#include "FuzzCheck.h"
#include "relay/Handshake.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using vexmoor::relay::Answer;
using vexmoor::relay::AnswerReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Chunks chunks(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The model: the first line, if it comes within the bound.
    Answer expected = Answer::Waiting;
    std::string rest;
    const auto end = bytes.find('\n');
    if (end != std::string_view::npos && end <= AnswerReader::kMaxLine) {
        const std::string_view line = bytes.substr(0, end);
        expected = line == "ok"              ? Answer::Ok
                   : line == "bad handshake" ? Answer::BadHandshake
                   : line == "impatient"     ? Answer::Impatient
                                             : Answer::Garbled;
        if (expected == Answer::Ok)
            rest = bytes.substr(end + 1);
    } else if (std::min(end, bytes.size()) > AnswerReader::kMaxLine) {
        expected = Answer::Garbled;
    }

    AnswerReader reader;
    Answer seen = Answer::Waiting;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t piece = std::min(chunks.next(), bytes.size() - at);
        const Answer now = reader.feed(bytes.substr(at, piece));
        FUZZ_CHECK(seen == Answer::Waiting || now == seen);
        seen = now;
        at += piece;
    }
    FUZZ_CHECK(reader.answer() == expected);
    FUZZ_CHECK(reader.takeRest() == rest);
    return 0;
}
