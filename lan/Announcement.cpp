/*
 * Keeps no record of what was announced: each update() publishes or withdraws, and the Discovery
 * is left to notice a repeat.
 */
#include "lan/Announcement.h"

namespace vexmoor::lan {

Announcement::Announcement(Discovery& discovery, std::string owner)
    : discovery_(discovery), owner_(std::move(owner))
{
}

void Announcement::update(bool listening, std::uint16_t port, bool playing)
{
    if (listening)
        discovery_.publish(owner_, port, playing);
    else
        discovery_.withdraw();
}

}  // namespace vexmoor::lan
