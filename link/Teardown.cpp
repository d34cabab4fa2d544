/*
 * Four ways of winding the link down, each combining some of the same steps: disconnecting the
 * client, stopping the server and ending the receive thread.
 */
#include "link/GameLinkImpl.h"

namespace vexmoor::link {

void GameLink::Impl::Disconnect1Click()
{
    window.setSideChatActive(true);
    window.setStatus("Luisteren...");
    if (!FHosting)
        disconnectClient();
    IdTCPServer1.deactivate();
    // deactivate() has waited for the partner's thread, so its serve has returned before the
    // outbox is emptied.
    outbox.discard();
}

void GameLink::Impl::Exit1Click()
{
    window.setSideChatActive(false);
    if (!FHosting)
        disconnectClient();
    IdTCPServer1.deactivate();
    if (receiveThread && receiveThread->running())
        disconnectClient();
    endReceiveThread();
}

void GameLink::Impl::FormDeactivate()
{
    if (!IdTCPServer1.active())
        disconnectClient();
    IdTCPServer1.deactivate();
}

void GameLink::Impl::shutdown()
{
    Client.disconnect();
    endReceiveThread();
    Client.release();
    IdTCPServer1.deactivate();
}

}  // namespace vexmoor::link
