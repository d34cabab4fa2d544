#pragma once

#include <string>

namespace vexmoor::net {

// The system's words for an errno value ("Connection refused"), as the user
// reads them in a message box or the chat panel. Safe on any thread.
std::string systemErrorText(int error);

}  // namespace vexmoor::net
