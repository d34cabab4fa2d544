/*
 * Turns an endpoint into user-facing text by passing its address through the game's formatter.
 */
#include "chat/PeerAddress.h"
#include "game/AddressText.h"

namespace vexmoor::chat {

QString dottedAddress(const Endpoint& address)
{
    return QString::fromStdString(game::dottedAddress(addressText(address).toStdString()));
}

}  // namespace vexmoor::chat
