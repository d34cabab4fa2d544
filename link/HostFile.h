#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vexmoor::link {

// The longest address the address dialog takes, in characters; the host
// file is read no further than such an address can reach.
inline constexpr std::size_t kMaxAddressLength = 255;

// The address entered last. Failures are ignored on purpose: nothing, or
// nothing changed, is all the caller needs to know.
// The first line (up to CR or LF), at most kMaxAddressLength characters;
// nothing for a missing or empty file, or for anything at the path that is
// no regular file (a folder, a FIFO, a device), which is never waited on.
std::optional<std::string> readHostFile(const std::string& path);
// The text alone, without a line break, replacing the old file whole or
// not at all. False when the file was not written.
bool writeHostFile(const std::string& path, const std::string& address);

}  // namespace vexmoor::link
