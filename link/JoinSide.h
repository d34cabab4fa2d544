#pragma once

#include "game/Feedback.h"
#include "link/LinkWindow.h"
#include "link/ReceiveThread.h"
#include "link/Outbox.h"
#include "link/TcpClient.h"
#include "link/UiQueue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexmoor::link {

// The joining side: the game client and the receive thread that pumps it.
// Held together, so the client is released only after its thread has
// ended. Every call is made on the UI thread.
class JoinSide {
public:
    JoinSide(LinkWindow& window, game::Feedback& feedback, UiQueue& ui, Outbox& outbox, std::uint16_t connectPort,
             std::string hostFile);
    ~JoinSide() { close(); }
    JoinSide(const JoinSide&) = delete;
    JoinSide& operator=(const JoinSide&) = delete;

    // Asks for the address (remembered in the host file) and connects.
    void join();
    // Ends the link from this side; ClientDisconnected runs when it was
    // open. The receive thread ends by itself.
    void disconnect();
    // Disconnects without a word, waits for the receive thread and
    // releases the client: nothing of the link is left.
    void close();

    bool connected() const { return Client.connected(); }
    bool receiving() const { return receiveThread && receiveThread->running(); }
    const std::string& host() const { return clientHost; }  // the one connected to last, as typed
    std::string rememberedAddress() const;  // from the host file; empty when none
    std::shared_ptr<const HandOff> handOff() const { return receiveThread ? receiveThread->handOff() : nullptr; }

private:
    void ClientConnected();
    void ClientDisconnected();

    LinkWindow& window_;
    game::Feedback& feedback_;
    UiQueue& ui_;
    Outbox& outbox_;
    const std::uint16_t connectPort_;
    const std::string hostFile_;
    std::string HostAddress;
    std::string clientHost = "127.0.0.1";  // as typed, with its port if any

    TcpClient Client;
    std::unique_ptr<ReceiveThread> receiveThread;
};

}  // namespace vexmoor::link
