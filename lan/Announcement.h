#pragma once

#include "lan/Discovery.h"

#include <cstdint>
#include <string>

namespace vexmoor::lan {

// This copy on the local network: announced while its game server listens,
// saying whether a partner plays with it, and withdrawn otherwise.
class Announcement {
public:
    Announcement(Discovery& discovery, std::string owner);

    // Another name from the next update on; a copy announced is announced
    // again under it.
    void setOwner(std::string owner) { owner_ = std::move(owner); }

    // Brought up to date after everything that may have changed it.
    void update(bool listening, std::uint16_t port, bool playing);

private:
    Discovery& discovery_;
    std::string owner_;
};

}  // namespace vexmoor::lan
