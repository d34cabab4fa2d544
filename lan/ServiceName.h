#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexmoor::lan {

// The line protocol's version, announced so that a later copy can tell.
inline constexpr const char* kProtocolVersion = "1";

// "anna op keuken-pc": who plays, on which host.
std::string instanceName(const std::string& owner, const std::string& host);

// The user's full name (the first field of the password entry's comment),
// else the login, else "speler".
std::string ownerName();

// The TXT strings of an announcement: v=1 and state=free or state=playing.
std::vector<std::string> txtRecords(bool playing);

// Whether TXT strings say state=playing.
bool txtSaysPlaying(const std::vector<std::string>& txt);

}  // namespace vexmoor::lan
