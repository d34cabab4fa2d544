#pragma once

#include <QString>

#include "chat/Endpoint.h"

namespace vexmoor::chat {

// A client's address as the user knows it: an IPv4 client of a dual-stack
// listener shows as ::ffff:a.b.c.d, which is shown dotted as a.b.c.d.
QString dottedAddress(const Endpoint& address);

}  // namespace vexmoor::chat
