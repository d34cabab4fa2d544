#pragma once

#include <optional>
#include <string>

namespace vexmoor::link {

// The address entered last. Failures are ignored on purpose: nothing, or
// nothing changed, is all the caller needs to know.
// The first line (up to CR or LF); nothing for a missing or empty file.
std::optional<std::string> readHostFile(const std::string& path);
// The text alone, without a line break.
void writeHostFile(const std::string& path, const std::string& address);

}  // namespace vexmoor::link
