#include "chat/PeerAddress.h"
#include "game/AddressText.h"

namespace vexmoor::chat {

QString dottedAddress(const QHostAddress& address)
{
    return QString::fromStdString(game::dottedAddress(address.toString().toStdString()));
}

}  // namespace vexmoor::chat
