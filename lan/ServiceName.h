#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexmoor::lan {

// The line protocol's version, announced so that a later copy can tell.
inline constexpr const char* kProtocolVersion = "1";

// The user's full name (the first field of the password entry's comment),
// else the login, else `unnamed`.
std::string ownerName(const std::string& unnamed);

// The TXT strings of an announcement: v=1 and state=free or state=playing.
std::vector<std::string> txtRecords(bool playing);

// Whether TXT strings say state=playing.
bool txtSaysPlaying(const std::vector<std::string>& txt);

}  // namespace vexmoor::lan
