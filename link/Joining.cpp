/*
 * Joins a partner's game: hosting is shut down, the address asked for, the old link taken down and
 * a blocking connect made. Once connected, a receive thread pumps the link. That thread must have
 * ended before Client is released, which fixes the order of the teardown calls.
 */
#include "link/GameLinkImpl.h"
#include "link/HostFile.h"

namespace vexmoor::link {

void GameLink::Impl::SpeedButton2Click()
{
    FHosting = false;
    IdTCPServer1.deactivate();
    window.setListenChecked(false);
    outbox.discard();
    if (auto address = readHostFile(config.hostFile))
        HostAddress = *address;

    const auto answer = window.askAddress(HostAddress);
    if (!answer)
        return;
    HostAddress = *answer;
    // An empty answer keeps the previous clientHost, but is still written to the host file.
    if (!HostAddress.empty()) {
        clientHost = HostAddress;
        clientPort = config.connectPort;
    }
    writeHostFile(config.hostFile, HostAddress);

    // In the window the dialog's focus change has ended an open link by
    // now; end it here too, so the new connect starts from a closed client.
    disconnectClient();
    // disconnectClient() has woken the thread, so this join can finish; release() must come after
    // it, as the thread uses the connection until then.
    endReceiveThread();
    Client.release();
    if (auto error = Client.connect(clientHost, clientPort)) {
        window.showMessage(">>>kon niet verbinden: " + *error);
        return;
    }
    ClientConnected();
}

void GameLink::Impl::ClientConnected()
{
    window.setStatus("Verbonden met: " + clientHost);
    window.playLinkSound("connect");
    window.setListenChecked(false);
    outbox.discard();
    receiveThread = std::make_unique<TOntvangThread>(Client, outbox, ui, window);
}

void GameLink::Impl::ClientDisconnected()
{
    window.setStatus("Luisteren...");
    window.playLinkSound("disconnect");
}

void GameLink::Impl::disconnectClient()
{
    // Read first: after disconnect() the link no longer counts as open, and its effects would be
    // skipped.
    const bool wasOpen = Client.connected();
    Client.disconnect();
    if (wasOpen)
        ClientDisconnected();
}

void GameLink::Impl::endReceiveThread()
{
    if (receiveThread) {
        receiveThread->WaitFor();
        receiveThread.reset();
    }
}

}  // namespace vexmoor::link
