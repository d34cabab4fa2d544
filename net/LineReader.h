#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexmoor::net {

// Every line on the wire ends so, the game's and the side chat's alike.
inline constexpr std::string_view kLineEnd = "\r\n";

inline constexpr std::size_t kMaxLineLength = 16384;
inline constexpr const char* kMaxLineLengthExceeded = "Max line length exceeded.";

// One line cut from the front of an input buffer. Pure: the caller removes
// `consumed` bytes when a line was found.
struct LineScan {
    enum class Status { Line, NeedMore, TooLong };
    Status status = Status::NeedMore;
    std::string text;           // without the LF and one CR right before it
    std::size_t consumed = 0;   // bytes of the line including its LF
};

LineScan scanLine(std::string_view buffer, std::size_t maxLength = kMaxLineLength);

}  // namespace vexmoor::net
